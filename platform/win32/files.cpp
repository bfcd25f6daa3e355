// Files with byte-range locks on Windows. A lock belongs to the open handle, so it serialises
// the threads of one process as well as processes. The handle is kept in the int that File
// holds: Windows handles are 32-bit values (sign-extended in 64-bit processes).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

HANDLE handle_of(int fd) { return LongToHandle(fd); }
int fd_of(HANDLE h) { return h == INVALID_HANDLE_VALUE ? -1 : HandleToLong(h); }

OVERLAPPED at(uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

bool File::create_new(const std::string& path) {
  close();
  // CREATE_NEW refuses any existing name; a reparse point in its place is not followed.
  HANDLE h =
      ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  fd_ = fd_of(h);
  return fd_ >= 0;
}

bool File::open_existing(const std::string& path) {
  close();
  HANDLE h =
      ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // A regular disk file only: no device, pipe, folder or link in the file's place.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    ::CloseHandle(h);
    return false;
  }
  fd_ = fd_of(h);
  return true;
}

bool File::open_for_reading(const std::string& path) {
  close();
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // A disk file only: a pipe or a device in the file's place could stall the reads.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::CloseHandle(h);
    return false;
  }
  fd_ = fd_of(h);
  return true;
}

bool File::create_new_exclusive(const std::string& path) {
  close();
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  fd_ = fd_of(h);
  return fd_ >= 0;
}

void File::close() {
  if (fd_ >= 0) {
    ::CloseHandle(handle_of(fd_));
    fd_ = -1;
  }
}

bool File::read_at(uint64_t offset, void* data, std::size_t size) {
  if (take_fault(Fault::FileRead)) return false;
  if (fd_ < 0) return false;
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED ov = at(offset + done);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    if (!::ReadFile(handle_of(fd_), out + done, want, &got, &ov) || got == 0) return false;
    done += got;
  }
  return true;
}

int64_t File::read_up_to(uint64_t offset, void* data, std::size_t size) {
  if (take_fault(Fault::FileRead)) return -1;
  if (fd_ < 0) return -1;
  auto* out = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED ov = at(offset + done);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    if (!::ReadFile(handle_of(fd_), out + done, want, &got, &ov)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;  // the end of the file
    done += got;
  }
  return static_cast<int64_t>(done);
}

bool File::write_at(uint64_t offset, const void* data, std::size_t size) {
  if (take_fault(Fault::FileWrite)) return false;
  if (fd_ < 0) return false;
  const auto* in = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED ov = at(offset + done);
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    if (!::WriteFile(handle_of(fd_), in + done, want, &put, &ov) || put == 0) return false;
    done += put;
  }
  return true;
}

bool File::set_size(uint64_t size) {
  if (fd_ < 0 || size > static_cast<uint64_t>(INT64_MAX)) return false;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(handle_of(fd_), position, nullptr, FILE_BEGIN) &&
         ::SetEndOfFile(handle_of(fd_));
}

uint64_t File::size() const {
  LARGE_INTEGER size{};
  if (fd_ < 0 || !::GetFileSizeEx(handle_of(fd_), &size)) return 0;
  return static_cast<uint64_t>(size.QuadPart);
}

bool File::lock_range(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return false;
  const DWORD deadline_span = host::file_lock_wait_ms();
  const DWORD start = ::GetTickCount();
  // Real time on purpose: another process holds the file, not the CNC.
  for (;;) {
    OVERLAPPED ov = at(offset);
    if (::LockFileEx(handle_of(fd_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &ov))
      return true;
    if (::GetLastError() != ERROR_LOCK_VIOLATION) return false;
    if (::GetTickCount() - start >= deadline_span) return false;
    ::Sleep(1);
  }
}

bool File::unlock_range(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return false;
  OVERLAPPED ov = at(offset);
  return ::UnlockFileEx(handle_of(fd_), 0, static_cast<DWORD>(length),
                        static_cast<DWORD>(length >> 32), &ov) != 0;
}

}  // namespace kelvo::platform
