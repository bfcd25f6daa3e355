#include <array>
#include <atomic>
#include <mutex>

#include "platform/platform.h"

namespace kelvo::platform {
namespace {

struct Armed {
  int count = 0;
  uint32_t error = 0;
};
std::mutex faults_mutex;
std::array<Armed, static_cast<std::size_t>(Fault::Count)> faults;
thread_local uint32_t thread_last_error = 0;

}  // namespace

void inject_fault(Fault fault, uint32_t error_code, int count) {
  std::lock_guard lock(faults_mutex);
  faults[static_cast<std::size_t>(fault)] = Armed{count, error_code};
}

void clear_faults() {
  std::lock_guard lock(faults_mutex);
  faults.fill(Armed{});
}

bool take_fault(Fault fault) {
  std::lock_guard lock(faults_mutex);
  Armed& armed = faults[static_cast<std::size_t>(fault)];
  if (armed.count <= 0) return false;
  --armed.count;
  thread_last_error = armed.error;
  return true;
}

uint32_t last_error() { return thread_last_error; }
void set_last_error(uint32_t code) { thread_last_error = code; }

}  // namespace kelvo::platform
