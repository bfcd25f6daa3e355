#include "programs/channel_io.h"

#include <cstring>

#include "core/bus.h"
#include "core/memory.h"
#include "core/process.h"

namespace kelvo::programs {

channel_bus::channel_bus(uint16_t space, uint32_t base)
    : space_(space), base_(base), one_transfer_(core::process().platform_nt) {
  if (space_ == core::window_space_code()) {
    space_ = core::cnc_window_space;
    base_ += core::cnc_window_base;
  }
}

uint16_t channel_bus::word(uint32_t offset) const {
  return core::bus_read_word(space_, base_ + offset);
}

uint32_t channel_bus::long_at(uint32_t offset) const {
  return core::bus_read_long(space_, base_ + offset);
}

void channel_bus::set_word(uint32_t offset, uint16_t v) const {
  core::bus_write_word(space_, base_ + offset, v);
}

void channel_bus::set_long(uint32_t offset, uint32_t v) const {
  core::bus_write_long(space_, base_ + offset, v);
}

void channel_bus::read(uint32_t offset, uint8_t* data, uint32_t n) const {
  if (one_transfer_) return core::bus_read_block(space_, base_ + offset, data, n);
  core::bus_read_aligned(space_, base_ + offset, data, n);
}

void channel_bus::write(uint32_t offset, const uint8_t* data, uint32_t n) const {
  if (one_transfer_) return core::bus_write_block(space_, base_ + offset, data, n);
  uint32_t at = base_ + offset;
  auto put = [&](uint32_t width) {
    uint32_t v = 0;
    std::memcpy(&v, data, width);  // the bus takes values in the PC's byte order
    if (width == 1) core::bus_write_byte(space_, at, static_cast<uint8_t>(v));
    if (width == 2) core::bus_write_word(space_, at, static_cast<uint16_t>(v));
    if (width == 4) core::bus_write_long(space_, at, v);
    data += width;
    at += width;
    n -= width;
  };
  if (n >= 1 && (at & 1) != 0) put(1);
  if (n >= 2 && (at & 2) != 0) put(2);
  while (n >= 4) put(4);
  if (n >= 2) put(2);
  if (n >= 1) put(1);
}

}  // namespace kelvo::programs
