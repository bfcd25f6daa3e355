// Named objects shared by every process on the machine: the access rule, the file mapping and
// the named mutexes, under object prefix + name.
//
// Access rule: one security descriptor, whose access list lets everyone open the block for
// reading and writing and wait on and release the mutexes, and grants no right to change their
// permissions or owner. An object another process made is opened first with just those rights,
// so that a user who did not create it gets it; only when none exists is it created.
#include <windows.h>

#include "platform/platform.h"

namespace kelvo::platform {
namespace {

// The descriptor and its access list, shared by every object the library creates.
struct Descriptor {
  SECURITY_DESCRIPTOR descriptor;
  alignas(DWORD) BYTE acl[128];
  alignas(DWORD) BYTE everyone[SECURITY_MAX_SID_SIZE];
};
Descriptor shared_descriptor;

constexpr DWORD mapping_rights = FILE_MAP_READ | FILE_MAP_WRITE;
constexpr DWORD mutex_rights = SYNCHRONIZE | MUTEX_MODIFY_STATE;
// What everyone is granted on the shared objects: the rights above (the object-specific bits
// mean the block's rights on the block and the mutex's on a mutex) and reading the descriptor.
constexpr DWORD everyone_rights = mapping_rights | mutex_rights | READ_CONTROL;

std::string object_name(const std::string& name) { return object_prefix() + name; }

bool fail_with_last_error() {
  set_last_error(::GetLastError());
  return false;
}

// The attributes to create an object with: the library's descriptor when it is ready.
SECURITY_ATTRIBUTES attributes_of(const SecurityAttributes* sa) {
  SECURITY_ATTRIBUTES out{};
  out.nLength = sizeof(out);
  out.bInheritHandle = sa != nullptr && sa->inheritable;
  if (sa != nullptr && sa->initialised && sa->dacl_set)
    out.lpSecurityDescriptor = &shared_descriptor.descriptor;
  return out;
}

class Win32Mapping : public SharedMapping {
 public:
  Win32Mapping(HANDLE mapping, std::size_t size, bool created)
      : mapping_(mapping), size_(size), created_(created) {}
  ~Win32Mapping() override {
    unmap_view();
    ::CloseHandle(mapping_);
  }
  uint8_t* view() override { return view_; }
  bool map_view() override {
    if (view_ != nullptr) return true;
    if (take_fault(Fault::MapView)) return false;
    void* p = ::MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, size_);
    if (p == nullptr) return fail_with_last_error();
    view_ = static_cast<uint8_t*>(p);
    return true;
  }
  void unmap_view() override {
    if (view_ == nullptr) return;
    ::UnmapViewOfFile(view_);
    view_ = nullptr;
  }
  bool created_new() const override { return created_; }

 private:
  HANDLE mapping_;
  std::size_t size_;
  bool created_;
  uint8_t* view_ = nullptr;
};

class Win32Mutex : public NamedMutex {
 public:
  explicit Win32Mutex(HANDLE mutex) : mutex_(mutex) {}
  ~Win32Mutex() override { ::CloseHandle(mutex_); }
  // An abandoned mutex (its holder ended holding it) passes to this waiter.
  bool wait() override {
    const DWORD rc = ::WaitForSingleObject(mutex_, INFINITE);
    if (rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED) return true;
    set_last_error(rc == WAIT_FAILED ? ::GetLastError() : ERROR_INVALID_HANDLE);
    return false;
  }
  bool release() override { return ::ReleaseMutex(mutex_) ? true : fail_with_last_error(); }

 private:
  HANDLE mutex_;
};

}  // namespace

bool init_security_descriptor(SecurityAttributes& sa) {
  if (take_fault(Fault::SecurityDescriptor)) return false;
  if (!::InitializeSecurityDescriptor(&shared_descriptor.descriptor, SECURITY_DESCRIPTOR_REVISION))
    return fail_with_last_error();
  sa.initialised = true;
  sa.dacl_set = false;
  return true;
}

bool set_security_dacl(SecurityAttributes& sa) {
  if (take_fault(Fault::SecurityDacl)) return false;
  if (!sa.initialised) {
    set_last_error(ERROR_INVALID_PARAMETER);
    return false;
  }
  DWORD sid_size = sizeof(shared_descriptor.everyone);
  PSID everyone = shared_descriptor.everyone;
  PACL acl = reinterpret_cast<PACL>(shared_descriptor.acl);
  if (!::CreateWellKnownSid(WinWorldSid, nullptr, everyone, &sid_size) ||
      !::InitializeAcl(acl, sizeof(shared_descriptor.acl), ACL_REVISION) ||
      !::AddAccessAllowedAce(acl, ACL_REVISION, everyone_rights, everyone) ||
      !::SetSecurityDescriptorDacl(&shared_descriptor.descriptor, TRUE, acl, FALSE))
    return fail_with_last_error();
  sa.dacl_set = true;
  return true;
}

std::unique_ptr<SharedMapping> create_or_open_mapping(const std::string& name, std::size_t size,
                                                      const SecurityAttributes* sa) {
  if (take_fault(Fault::CreateMapping)) return nullptr;
  const std::string object = object_name(name);
  SECURITY_ATTRIBUTES attributes = attributes_of(sa);
  // A block that disappears between the failed open and the create is simply tried again.
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (HANDLE h = ::OpenFileMappingA(mapping_rights, attributes.bInheritHandle, object.c_str()))
      return std::make_unique<Win32Mapping>(h, size, false);
    HANDLE h = ::CreateFileMappingA(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0,
                                    static_cast<DWORD>(size), object.c_str());
    if (h == nullptr) {
      if (::GetLastError() == ERROR_ACCESS_DENIED) continue;  // made meanwhile by another user
      break;
    }
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    return std::make_unique<Win32Mapping>(h, size, !existed);
  }
  fail_with_last_error();
  return nullptr;
}

// A name goes away with the last handle to its object.
void remove_mapping_name(const std::string&) {}

std::unique_ptr<NamedMutex> create_named_mutex(const std::string& name,
                                               const SecurityAttributes* sa) {
  if (take_fault(Fault::CreateMutex)) return nullptr;
  const std::string object = object_name(name);
  SECURITY_ATTRIBUTES attributes = attributes_of(sa);
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (HANDLE h = ::OpenMutexA(mutex_rights, attributes.bInheritHandle, object.c_str())) {
      if (take_fault(Fault::OpenMutex)) {
        ::CloseHandle(h);
        return nullptr;
      }
      return std::make_unique<Win32Mutex>(h);
    }
    HANDLE h = ::CreateMutexA(&attributes, FALSE, object.c_str());
    if (h != nullptr) return std::make_unique<Win32Mutex>(h);
    if (::GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  fail_with_last_error();
  return nullptr;
}

void remove_mutex_name(const std::string&) {}

}  // namespace kelvo::platform
