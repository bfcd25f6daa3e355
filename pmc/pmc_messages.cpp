// Messages between the application and the PMC's ladder program, through two rings of the PMC
// window: the PMC fills channel 32 and the library empties it; the library fills channel 48 and
// the PMC empties it. A message is a byte string the library neither frames nor reads; each
// call moves at most one.
//
// pmc_rdmsg waits for a message and pmc_crdmsg does not; pmc_wrmsg does not wait for room and
// pmc_cwrmsg does. The waits are bounded by the core's ring bound (ring_room_timeout_ms) and
// then answer 10 like the calls that do not wait.
//
// The rings of paths 1 to 4 lie in path 1's window, so the calls on those paths take path 1's
// locks 7 (channel 32) and 8 (channel 48): readers on path 1 and path 3 never take one slot at
// once. Every index and length read from the ring is checked against the ring before it is used.
#include <cstdint>

#include "core/connection.h"
#include "core/current.h"
#include "core/engines.h"
#include "core/locks.h"
#include "core/pmc_window.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "pmc/pmc_frame.h"

namespace kelvo::pmc {
namespace {

// Ring header, slot and index block fields (PMC window offsets from their start).
constexpr uint32_t header_slot_array = 0x04;
constexpr uint32_t header_buffer_size = 0x08;
constexpr uint32_t header_flags = 0x0c;
constexpr uint32_t header_doorbell = 0x14;
constexpr uint32_t header_index_block = 0x1c;
constexpr uint32_t slot_size = 8;
constexpr uint32_t slot_buffer = 0x04;
constexpr uint32_t index_pmc = 0x00;
constexpr uint32_t index_library = 0x02;
constexpr uint32_t index_reset = 0x06;

constexpr uint16_t message_lock = 7;  // channel 32
constexpr uint16_t writer_lock = 8;   // channel 48
constexpr uint32_t poll_ms = 10;
constexpr uint16_t first_own_pmc_path = 5;  // loader paths carry their own PMC

uint16_t word_at(uint32_t offset) {
  return static_cast<uint16_t>(core::read_pmc_window_sized(2, offset));
}
uint32_t long_at(uint32_t offset) { return core::read_pmc_window_long(offset); }

// The path whose locks guard the rings the current path uses: path 1 for paths 1 to 4.
uint16_t ring_lock_path() {
  const uint16_t path = core::current_connection()->current_path;
  return path < first_own_pmc_path ? uint16_t{1} : path;
}

// The rings' state as one poll reads it.
struct ring_state {
  uint16_t slots;
  uint16_t pmc;
  uint16_t library;
};

// Indexes the ring cannot hold: not below the slot count on a ring of several slots, above 1 on
// a single-slot ring (whose library index toggles).
bool indexes_valid(const ring_state& r) {
  const uint32_t limit = r.slots > 1 ? r.slots : 2;
  return r.pmc < limit && r.library < limit;
}

// The slot the library uses next: slot 0 of a single-slot ring, else the one at its index.
uint32_t current_slot(uint32_t header, const ring_state& r) {
  const uint32_t slots = long_at(header + header_slot_array);
  return r.slots > 1 ? slots + slot_size * r.library : slots;
}

// Polls `ready` every 10 ms for at most the ring bound. `ready` answers 0 to go on, 1 to poll
// again, anything else to end with it; the bound passing answers 10.
template <class Ready>
int16_t poll_ring(bool wait, Ready&& ready) {
  const uint32_t since = platform::tick_ms();
  const uint32_t bound = core::engine_config().ring_room_timeout_ms.load();
  for (;;) {
    const int16_t rc = ready();
    if (rc != 1) return rc;
    if (!wait || platform::tick_ms() - since >= bound) return 10;
    platform::sleep_ms(poll_ms);
  }
}

int16_t read_pmc_message(bool wait, int16_t* length, void* data) {
  const uint32_t header = core::pmc_ring_header_address(core::pmc_message_channel);
  if ((word_at(header + header_flags) & 1) == 0) return -3;
  if (long_at(header + header_doorbell) == 0) return -3;
  const core::path_lock lock(ring_lock_path(), message_lock);
  if (!lock.held()) return -1;

  const uint32_t index_block = long_at(header + header_index_block);
  ring_state r{};
  const int16_t waited = poll_ring(wait, [&]() -> int16_t {
    r = {word_at(header), word_at(index_block + index_pmc), word_at(index_block + index_library)};
    if (!indexes_valid(r)) return -2;
    return r.pmc == r.library ? 1 : 0;
  });
  if (waited != 0) return waited;

  const uint32_t slot = current_slot(header, r);
  const uint16_t size = word_at(slot);
  if (size > word_at(header + header_buffer_size)) return -2;

  int16_t result = 0;
  if (size > *length) {
    result = 2;  // too long for the caller: consumed, the count keeps its value
  } else {
    if (size != 0) core::copy_from_pmc_window(size, data, long_at(slot + slot_buffer));
    *length = static_cast<int16_t>(size);
    if (size == 0) result = 2;
  }
  core::advance_pmc_ring(core::pmc_message_channel);
  return result;
}

int16_t write_pmc_message(bool wait, int16_t length, const void* data) {
  const uint32_t header = core::pmc_ring_header_address(core::pmc_reset_channel);
  if ((word_at(header + header_flags) & 1) == 0) return -3;
  // Checked before a reset is acknowledged, whose writes go to the doorbell too.
  if (long_at(header + header_doorbell) == 0) return -3;
  if (const int16_t rc = core::check_pmc_ring(core::pmc_reset_channel); rc != 0) return rc;
  const core::path_lock lock(ring_lock_path(), writer_lock);
  if (!lock.held()) return -1;

  const auto size = static_cast<uint16_t>(length);
  if (size == 0 || size > word_at(header + header_buffer_size)) return 2;

  const uint32_t index_block = long_at(header + header_index_block);
  ring_state r{};
  const int16_t waited = poll_ring(wait, [&]() -> int16_t {
    if ((word_at(index_block + index_reset) & 1) != 0) return -2;
    r = {word_at(header), word_at(index_block + index_pmc), word_at(index_block + index_library)};
    if (!indexes_valid(r)) return -2;
    const bool room =
        r.slots > 1 ? (uint32_t{r.library} + 1) % r.slots != r.pmc : r.library == r.pmc;
    return room ? 0 : 1;
  });
  if (waited != 0) return waited;

  // The data and the length first: the PMC takes the slot once the index has moved.
  const uint32_t slot = current_slot(header, r);
  core::copy_to_pmc_window(size, long_at(slot + slot_buffer), data);
  core::write_pmc_window_sized(2, slot, size);
  core::advance_pmc_ring(core::pmc_reset_channel);
  return 0;
}

int16_t read_message(uint16_t handle, int16_t* length, void* data) {
  return pmc_worker(handle, [&] { return read_pmc_message(true, length, data); });
}

int16_t read_message_now(uint16_t handle, int16_t* length, void* data) {
  return pmc_worker(handle, [&] { return read_pmc_message(false, length, data); });
}

int16_t write_message_now(uint16_t handle, int16_t length, const void* data) {
  return pmc_worker(handle, [&] { return write_pmc_message(false, length, data); });
}

int16_t write_message(uint16_t handle, int16_t length, const void* data) {
  return pmc_worker(handle, [&] { return write_pmc_message(true, length, data); });
}

}  // namespace
}  // namespace kelvo::pmc

using namespace kelvo::pmc;

#define KELVO_EXPORTS_HERE_pmc_messages KELVO_PP_PROBE
#include "core/call_exports.h"
#include "pmc/calls.def"
