// Well-known folders and directories on Linux. Each folder comes from a setting (an environment
// variable) with a default under the user's data directory.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

std::optional<std::string> environment_path(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

// The directory the defaults lie in: $HOME/.local/share/kelvo, or /tmp/kelvo-<uid> without HOME.
std::string default_base() {
  if (std::optional<std::string> home = environment_path("HOME")) {
    return join_path(*home, ".local/share/kelvo");
  }
  return "/tmp/kelvo-" + std::to_string(::getuid());
}

std::optional<std::string> application_folder() {
  if (std::optional<std::string> dir = environment_path("KELVO_APPLICATION_DIR")) return dir;
  std::array<char, 4096> buffer{};
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return std::nullopt;
  std::string exe(buffer.data(), static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

}  // namespace

std::optional<std::string> host::folder(Folder folder) {
  switch (folder) {
    case Folder::CommonAppData:
      if (auto dir = environment_path("KELVO_COMMON_APPDATA")) return dir;
      return join_path(default_base(), "ProgramData");
    case Folder::Windows:
      if (auto dir = environment_path("KELVO_WINDOWS_DIR")) return dir;
      return join_path(default_base(), "Windows");
    case Folder::System: {
      if (auto dir = environment_path("KELVO_SYSTEM_DIR")) return dir;
      // Below the Windows folder, also when that is set in process.
      std::string windows;
      if (!well_known_folder(Folder::Windows, windows)) return std::nullopt;
      return join_path(windows, "System32");
    }
    case Folder::DriveDRoot:
      if (auto dir = environment_path("KELVO_DRIVE_D")) return dir;
      return join_path(default_base(), "D");
    case Folder::Application:
      return application_folder();
  }
  return std::nullopt;
}

namespace {

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A default access list of rwx for owner, group and others: files and folders made inside are
// readable and writable by every user whatever their creator's umask (the inheritable part of
// opening a folder to users). Layout of the kernel's POSIX access-list attribute.
bool set_inheritable_access(int fd) {
  struct Entry {
    uint16_t tag;
    uint16_t perm;
    uint32_t id;
  };
  struct AccessList {
    uint32_t version;
    Entry entries[3];
  };
  static_assert(sizeof(AccessList) == 28);
  constexpr uint32_t undefined_id = 0xffffffffu;
  const AccessList list{2,
                        {{0x01, 7, undefined_id},    // owner
                         {0x04, 7, undefined_id},    // owning group
                         {0x20, 7, undefined_id}}};  // others
  return ::fsetxattr(fd, "system.posix_acl_default", &list, sizeof(list), 0) == 0;
}

}  // namespace

std::string join_path(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

bool create_directory(const std::string& path) {
  if (path.empty()) return false;
  // Missing parents are made as well: the stand-in folders need not exist beforehand.
  for (std::size_t pos = path.find('/', 1); pos != std::string::npos;
       pos = path.find('/', pos + 1)) {
    std::string parent = path.substr(0, pos);
    if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && is_directory(path);
}

bool open_folder_to_users(const std::string& path) {
  // The folder itself, never what a symbolic link in its place points to.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  // World-writable with the sticky bit, as /tmp: every user creates, reads and writes files,
  // but only a file's owner may delete or rename it, so no user can swap the shared file for
  // a link or a file of their own. Already open (perhaps by another user, the owner): done.
  constexpr mode_t shared_mode = S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;
  if (ok && (st.st_mode & 07777) != shared_mode) ok = ::fchmod(fd, shared_mode) == 0;
  // The inheritable part is best effort: a file system without access lists keeps the mode bits.
  if (ok) set_inheritable_access(fd);
  ::close(fd);
  return ok;
}

}  // namespace kelvo::platform
