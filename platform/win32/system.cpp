// Version, identity, local time, the real clock, the heap and message boxes on Windows.
#include <windows.h>

#include <string>

#include "platform/host.h"

namespace kelvo::platform {

OsVersion host::os_version() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  OsVersion v;
  if (::GetVersionExA(&info)) {
    v.major = info.dwMajorVersion;
    v.minor = info.dwMinorVersion;
    v.platform_id = info.dwPlatformId;
  }
  return v;
}

// The module that holds this code: the DLL in the shipped library, the program when the
// library is linked statically.
uint32_t module_handle() {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&module_handle), &module);
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module));
}

uint32_t current_thread_id() { return ::GetCurrentThreadId(); }

LocalTime local_time() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

namespace {
class RealClock : public Clock {
 public:
  uint32_t tick_ms() override { return ::GetTickCount(); }
  void sleep_ms(uint32_t ms) override { ::Sleep(ms); }
  // 0 when QueryPerformanceFrequency fails: the callers fall back to GetTickCount.
  uint64_t counter_frequency() override {
    LARGE_INTEGER f{};
    if (::QueryPerformanceFrequency(&f) == 0 || f.QuadPart <= 0) return 0;
    return static_cast<uint64_t>(f.QuadPart);
  }
  uint64_t counter_ticks() override {
    LARGE_INTEGER t{};
    if (::QueryPerformanceCounter(&t) == 0) return 0;
    return static_cast<uint64_t>(t.QuadPart);
  }
};
}  // namespace

Clock& host::real_clock() {
  static RealClock real;
  return real;
}

void* host::heap_alloc_zeroed(std::size_t size) {
  void* block = ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size);
  if (block == nullptr) set_last_error(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

void host::heap_free(void* block) { ::HeapFree(::GetProcessHeap(), 0, block); }

// Error icon, no title, no owner window. Without a desktop the box returns at once.
void host::message_box(std::string_view text) {
  const std::string line(text);
  ::MessageBoxA(nullptr, line.c_str(), nullptr, MB_ICONERROR | MB_OK);
}

}  // namespace kelvo::platform
