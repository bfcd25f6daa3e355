// The process heap, with the allocation failures that tests arm.
#include <mutex>

#include "platform/host.h"

namespace kelvo::platform {
namespace {
std::mutex heap_mutex;
int heap_fail_after = -1;  // allocations to let pass before failing; -1 = none armed
int heap_fail_count = 0;
constexpr uint32_t error_not_enough_memory = 8;
}  // namespace

void* heap_alloc_zeroed(std::size_t size) {
  {
    std::lock_guard lock(heap_mutex);
    if (heap_fail_after >= 0) {
      if (heap_fail_after == 0) {
        if (--heap_fail_count <= 0) heap_fail_after = -1;
        set_last_error(error_not_enough_memory);
        return nullptr;
      }
      --heap_fail_after;
    }
  }
  return host::heap_alloc_zeroed(size == 0 ? 1 : size);
}

void heap_free(void* block) {
  if (block != nullptr) host::heap_free(block);
}

void fail_heap_allocation(int after, int count) {
  std::lock_guard lock(heap_mutex);
  heap_fail_after = after;
  heap_fail_count = count;
}

void reset_heap_faults() {
  std::lock_guard lock(heap_mutex);
  heap_fail_after = -1;
  heap_fail_count = 0;
}

}  // namespace kelvo::platform
