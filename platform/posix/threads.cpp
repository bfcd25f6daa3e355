// The thread-local slot with its thread-exit hook (pthread keys) and the critical section.
#include <pthread.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/platform.h"

namespace kelvo::platform {
namespace {

// Each slot has its own key and hook. pthread hands a key's destructor only the value, so every
// slot has its own trampoline that knows which hook to run.
constexpr std::size_t max_slots = 16;

struct Slot {
  std::atomic<bool> used{false};  // read without the mutex by tls_get and tls_set
  pthread_key_t key{};
  void (*on_exit)(void* value) = nullptr;
};
std::mutex slots_mutex;
std::array<Slot, max_slots> slots;

template <std::size_t I>
void exit_trampoline(void* value) {
  Slot& slot = slots[I];
  // pthread clears the value before the destructor runs; the hook reads the slot as on any
  // other thread detach, so put the value back while it runs. A hook that leaves a non-null
  // value is called again (up to the system's limit).
  pthread_setspecific(slot.key, value);
  if (slot.on_exit != nullptr) slot.on_exit(value);
}

template <std::size_t... I>
constexpr std::array<void (*)(void*), max_slots> make_trampolines(std::index_sequence<I...>) {
  return {&exit_trampoline<I>...};
}
constexpr auto trampolines = make_trampolines(std::make_index_sequence<max_slots>{});

Slot* slot_at(uint32_t index) {
  return index < max_slots && slots[index].used.load(std::memory_order_acquire) ? &slots[index]
                                                                                : nullptr;
}

}  // namespace

uint32_t tls_alloc(void (*on_exit)(void* value)) {
  if (take_fault(Fault::TlsAlloc)) return tls_none;
  std::lock_guard lock(slots_mutex);
  for (std::size_t i = 0; i < max_slots; ++i) {
    if (slots[i].used) continue;
    slots[i].on_exit = on_exit;
    int rc = pthread_key_create(&slots[i].key, trampolines[i]);
    if (rc != 0) {
      set_last_error(static_cast<uint32_t>(rc));
      return tls_none;
    }
    slots[i].used.store(true, std::memory_order_release);
    return static_cast<uint32_t>(i);
  }
  set_last_error(EAGAIN);
  return tls_none;
}

void* tls_get(uint32_t index) {
  Slot* slot = slot_at(index);
  return slot != nullptr ? pthread_getspecific(slot->key) : nullptr;
}

void tls_set(uint32_t index, void* value) {
  if (Slot* slot = slot_at(index)) pthread_setspecific(slot->key, value);
}

void tls_free(uint32_t index) {
  std::lock_guard lock(slots_mutex);
  Slot* slot = slot_at(index);
  if (slot == nullptr) return;
  slot->used.store(false, std::memory_order_release);
  pthread_key_delete(slot->key);
  slot->on_exit = nullptr;
}

// ---------------------------------------------------------------------------------------------
struct CriticalSection::Impl {
  std::recursive_mutex mutex;
};

CriticalSection::CriticalSection() : impl_(std::make_unique<Impl>()) {}
CriticalSection::~CriticalSection() = default;
void CriticalSection::enter() { impl_->mutex.lock(); }
void CriticalSection::leave() { impl_->mutex.unlock(); }

}  // namespace kelvo::platform
