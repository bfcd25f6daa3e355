// What every host's files share: the lock wait and the moves of an open file.
#include <atomic>
#include <utility>

#include "platform/host.h"

namespace kelvo::platform {
namespace {
std::atomic<uint32_t> lock_wait_ms{10000};
}  // namespace

void set_file_lock_wait_ms(uint32_t ms) { lock_wait_ms.store(ms); }
uint32_t host::file_lock_wait_ms() { return lock_wait_ms.load(); }

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

}  // namespace kelvo::platform
