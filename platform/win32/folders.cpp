// Well-known folders and directories on Windows: the shell's folder query (looked up at run
// time) for the common application-data folder, the system's own queries for the others.
#include <windows.h>
// after windows.h
#include <accctrl.h>

#include <array>
#include <optional>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

constexpr int csidl_common_appdata = 0x0023;
using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);

std::optional<std::string> common_app_data() {
  HMODULE shell = ::LoadLibraryA("Shell32.dll");
  if (shell == nullptr) return std::nullopt;
  std::optional<std::string> out;
  auto query = reinterpret_cast<GetFolderPath>(
      reinterpret_cast<void*>(::GetProcAddress(shell, "SHGetFolderPathA")));
  std::array<char, MAX_PATH> buffer{};
  // The current path of the folder, no user token.
  if (query != nullptr && query(nullptr, csidl_common_appdata, nullptr, 0, buffer.data()) == 0)
    out = std::string(buffer.data());
  ::FreeLibrary(shell);
  return out;
}

std::optional<std::string> from_query(UINT(WINAPI* query)(LPSTR, UINT)) {
  std::array<char, MAX_PATH> buffer{};
  const UINT n = query(buffer.data(), static_cast<UINT>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), n);
}

// The folder of the program that runs the library.
std::optional<std::string> application_folder() {
  std::array<char, MAX_PATH> buffer{};
  const DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return std::nullopt;
  std::string exe(buffer.data(), n);
  const std::size_t slash = exe.find_last_of("\\/");
  if (slash == std::string::npos) return std::nullopt;
  return exe.substr(0, slash);
}

bool is_directory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

template <class F>
F lookup(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

}  // namespace

std::optional<std::string> host::folder(Folder folder) {
  switch (folder) {
    case Folder::CommonAppData:
      return common_app_data();
    case Folder::Windows:
      return from_query(&::GetWindowsDirectoryA);
    case Folder::System:
      return from_query(&::GetSystemDirectoryA);
    case Folder::DriveDRoot:
      return std::string("D:\\");
    case Folder::Application:
      return application_folder();
  }
  return std::nullopt;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && !is_separator(out.back())) out += '\\';
  while (!name.empty() && is_separator(name.front())) name.remove_prefix(1);
  out += name;
  return out;
}

bool create_directory(const std::string& path) {
  if (path.empty()) return false;
  // Missing parents are made as well; a drive ("C:") or a share's root is never made.
  for (std::size_t pos = path.find_first_of("\\/", 1); pos != std::string::npos;
       pos = path.find_first_of("\\/", pos + 1)) {
    const std::string parent = path.substr(0, pos);
    if (parent.back() == ':' || is_directory(parent)) continue;
    if (!::CreateDirectoryA(parent.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  if (::CreateDirectoryA(path.c_str(), nullptr)) return true;
  return ::GetLastError() == ERROR_ALREADY_EXISTS && is_directory(path);
}

// Gives the folder an access entry that lets every user of the machine create, read and write
// files in it, inherited by what is made inside; nobody gains the right to change permissions
// or the owner. The entries the folder inherits from its parent stay (the access list is not
// protected), so administrators and the system keep their access. The security functions are
// looked up at run time; when one is missing nothing is changed.
bool open_folder_to_users(const std::string& path) {
  HMODULE advapi = ::LoadLibraryA("advapi32.dll");
  if (advapi == nullptr) return false;
  using AllocateSid = BOOL(WINAPI*)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD,
                                    DWORD, DWORD, DWORD, DWORD, PSID*);
  using AddAce = BOOL(WINAPI*)(PACL, DWORD, DWORD, DWORD, PSID);
  using InitAcl = BOOL(WINAPI*)(PACL, DWORD, DWORD);
  using SetNamedInfo =
      DWORD(WINAPI*)(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);
  auto allocate_sid = lookup<AllocateSid>(advapi, "AllocateAndInitializeSid");
  auto add_ace = lookup<AddAce>(advapi, "AddAccessAllowedAceEx");
  auto init_acl = lookup<InitAcl>(advapi, "InitializeAcl");
  auto set_info = lookup<SetNamedInfo>(advapi, "SetNamedSecurityInfoA");
  bool ok = false;
  if (allocate_sid != nullptr && add_ace != nullptr && init_acl != nullptr && set_info != nullptr) {
    SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
    PSID users = nullptr;
    if (allocate_sid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0,
                     0, 0, 0, &users)) {
      alignas(DWORD) BYTE acl_buffer[128];
      PACL acl = reinterpret_cast<PACL>(acl_buffer);
      constexpr DWORD rights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE;
      std::string name = path;
      ok = init_acl(acl, sizeof(acl_buffer), ACL_REVISION) &&
           add_ace(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, rights, users) &&
           set_info(name.data(), SE_FILE_OBJECT,
                    DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                    nullptr, acl, nullptr) == ERROR_SUCCESS;
      ::FreeSid(users);
    }
  }
  ::FreeLibrary(advapi);
  return ok;
}

}  // namespace kelvo::platform
