// The offset and pitch error tests: the NC data fixture with the option byte set and the CNC's
// offset handlers installed, the data arranged with sim::OffsetBuilder before open().
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/locks.h"
#include "core/ring_records.h"
#include "sim/offset_data.h"
#include "sim/offset_handlers.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {

class OffsetTest : public NcdataTest {
 protected:
  sim::OffsetBuilder offsets() { return sim::OffsetBuilder(cnc, 1); }

  void open_offsets() {
    params[1].push_back(option_on);
    open();
    sim::install_offset_handlers(*server, board_->node(0));
  }

  // The u32 after a request's data: the CNC address of its first value.
  static uint32_t trailing_address(const sim::ReceivedRequest& r) {
    uint32_t address = 0;
    if (r.record.size() >= 16u + r.length)
      std::memcpy(&address, r.record.data() + 12 + r.length, 4);
    return address;
  }

  // Holds the request lock on the handle's connection while `call` runs.
  template <class F>
  int16_t with_request_lock_held(F&& call) {
    with_connection(handle, [] { return core::take_lock(core::request_channel); });
    const int16_t rc = call();
    with_connection(handle, [] {
      core::give_lock(core::request_channel);
      return 0;
    });
    return rc;
  }
};

// A record buffer of `size` bytes filled with a canary, so that bytes a call must not write
// show.
constexpr uint8_t canary = 0xa5;
inline std::vector<uint8_t> canary_buffer(size_t size) {
  return std::vector<uint8_t>(size, canary);
}

template <class T>
T field(const std::vector<uint8_t>& b, size_t offset) {
  T v;
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}
template <class T>
void set_field(std::vector<uint8_t>& b, size_t offset, T v) {
  std::memcpy(b.data() + offset, &v, sizeof v);
}

}  // namespace kelvo::ncdata::test
