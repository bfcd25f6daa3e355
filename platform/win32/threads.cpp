// The thread-local slot with its thread-exit hook, and the critical section, on Windows.
//
// A thread's end reaches the slots' hooks in one of two ways: the DLL's entry point calls
// run_thread_exit_hooks at thread detach; a program that links the library statically has no
// such entry point, so the image's own thread-exit callback (in its TLS directory) does it.
#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>

#include "platform/platform.h"

namespace kelvo::platform {
namespace {

constexpr std::size_t max_slots = 16;

struct Slot {
  std::atomic<bool> used{false};
  DWORD index = TLS_OUT_OF_INDEXES;
  void (*on_exit)(void* value) = nullptr;
};
std::mutex slots_mutex;
std::array<Slot, max_slots> slots;
std::atomic<bool> entry_point_delivers{false};

}  // namespace

uint32_t tls_alloc(void (*on_exit)(void* value)) {
  if (take_fault(Fault::TlsAlloc)) return tls_none;
  std::lock_guard lock(slots_mutex);
  for (Slot& slot : slots) {
    if (slot.used) continue;
    const DWORD index = ::TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) {
      set_last_error(::GetLastError());
      return tls_none;
    }
    slot.index = index;
    slot.on_exit = on_exit;
    slot.used.store(true, std::memory_order_release);
    return index;
  }
  set_last_error(ERROR_NO_SYSTEM_RESOURCES);
  return tls_none;
}

void* tls_get(uint32_t slot) { return slot == tls_none ? nullptr : ::TlsGetValue(slot); }

void tls_set(uint32_t slot, void* value) {
  if (slot != tls_none) ::TlsSetValue(slot, value);
}

void tls_free(uint32_t index) {
  std::lock_guard lock(slots_mutex);
  for (Slot& slot : slots) {
    if (!slot.used || slot.index != index) continue;
    slot.used.store(false, std::memory_order_release);
    slot.on_exit = nullptr;
    ::TlsFree(index);
    slot.index = TLS_OUT_OF_INDEXES;
  }
}

void deliver_thread_exits_from_entry_point() { entry_point_delivers.store(true); }

void run_thread_exit_hooks() {
  std::array<std::pair<DWORD, void (*)(void*)>, max_slots> hooks{};
  std::size_t count = 0;
  {
    std::lock_guard lock(slots_mutex);
    for (const Slot& slot : slots) {
      if (slot.used && slot.on_exit != nullptr) hooks[count++] = {slot.index, slot.on_exit};
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (void* value = ::TlsGetValue(hooks[i].first)) hooks[i].second(value);
  }
}

// ---------------------------------------------------------------------------------------------
struct CriticalSection::Impl {
  CRITICAL_SECTION section;
};

CriticalSection::CriticalSection() : impl_(std::make_unique<Impl>()) {
  ::InitializeCriticalSection(&impl_->section);
}
CriticalSection::~CriticalSection() { ::DeleteCriticalSection(&impl_->section); }
void CriticalSection::enter() { ::EnterCriticalSection(&impl_->section); }
void CriticalSection::leave() { ::LeaveCriticalSection(&impl_->section); }

}  // namespace kelvo::platform

// The image's thread-exit callback, for programs that link the library statically.
namespace {
void NTAPI thread_exit_callback(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_DETACH && !kelvo::platform::entry_point_delivers.load())
    kelvo::platform::run_thread_exit_hooks();
}
}  // namespace
extern "C" __attribute__((section(".CRT$XLB"), used))
const PIMAGE_TLS_CALLBACK kelvo_thread_exit_callback = thread_exit_callback;
