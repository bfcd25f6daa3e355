/*
 * Moves runs of bytes, words or longs between a caller's buffer and CNC memory, with one space
 * service call for each item. Both directions share move_items, which checks the link, then the
 * arguments, runs the loop and checks the link again, while the lambda passed in picks the service
 * for the data type. The handle forms put a handle check in front.
 */
#include "core/memory_items.h"

#include "core/connection.h"
#include "core/current.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "kelvo32.h"

namespace kelvo::core {
namespace {

constexpr uint64_t own_space_end = KV_OWN_SPACE_END;
constexpr uint64_t other_space_end = KV_SPACE_END;
constexpr int32_t max_bytes = KV_BUS_MEMORY_MAX_BYTES;

// The names the header gives applications are the values the workers take.
static_assert(bus_byte == KV_DATA_BYTE && bus_word == KV_DATA_WORD && bus_long == KV_DATA_LONG);
static_assert(cnc_window_space == KV_SPACE_WINDOW && cnc_window_base == KV_WINDOW_BASE);

// The argument checks, in their order; 0 when the request may run.
int16_t check_request(int16_t type, uint16_t space, uint32_t address, int32_t count) {
  // A negative data type is as wrong as one above 2.
  if (type < bus_byte || type > bus_long) return 4;
  // The space services make this same comparison, so the limit chosen here fits the place the
  // access will reach.
  const connection* c = current_connection();
  const bool own = c != nullptr && space == c->window_space_code;
  const uint64_t end = own ? own_space_end : other_space_end;
  // Relies on the type check above, since type is the shift count. The 64-bit size also keeps the
  // sums below from wrapping.
  const uint64_t size = uint64_t{1} << type;
  // In the CNC's own space a word at 0xffffe passes with count 1, ending exactly at 0x100000;
  // count 2 would end at 0x100002 and answers 2 below.
  if (address > end - size) return 3;
  // Must come before the cast below, which would turn a negative count into a huge one. For longs
  // the most is 0x10000 >> 2 = 0x4000 items.
  if (count <= 0 || count > (max_bytes >> type)) return 2;
  if (address + static_cast<uint64_t>(count) * size > end) return 2;
  return 0;
}

template <class Move>
int16_t move_items(int16_t type, uint16_t space, uint32_t address, int32_t count, Move move) {
  // A link code takes precedence over an argument code, and with either one no item is moved.
  int16_t rc = check_link_entry();
  if (rc != 0) return rc;
  rc = check_request(type, space, address, count);
  if (rc != 0) return rc;
  const uint32_t size = 1u << type;
  for (int32_t i = 0; i < count; ++i) move(address + static_cast<uint32_t>(i) * size, i * size);
  // The items have been moved by now, so a nonzero answer from here does not mean that the target
  // is unchanged.
  return check_link_exit(0);
}

}  // namespace

int16_t read_bus_memory_items(int16_t type, uint16_t space, uint32_t address, int32_t count,
                              void* buffer) {
  auto* out = static_cast<uint8_t*>(buffer);
  // check_request lets only types 0 to 2 reach the lambda, so its last branch means a long.
  return move_items(type, space, address, count, [&](uint32_t at, uint32_t offset) {
    if (type == bus_byte) {
      out[offset] = read_space_byte(space, at);
    } else if (type == bus_word) {
      put_field(out, offset, read_space_word(space, at));
    } else {
      put_field(out, offset, read_space_long(space, at));
    }
  });
}

int16_t write_bus_memory_items(int16_t type, uint16_t space, uint32_t address, int32_t count,
                               const void* buffer) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  return move_items(type, space, address, count, [&](uint32_t at, uint32_t offset) {
    if (type == bus_byte) {
      write_space_byte(space, at, in[offset]);
    } else if (type == bus_word) {
      write_space_word(space, at, get_field<uint16_t>(in, offset));
    } else {
      write_space_long(space, at, get_field<uint32_t>(in, offset));
    }
  });
}

int16_t read_bus_memory(uint16_t handle, int16_t type, uint16_t space, uint32_t address,
                        int32_t count, void* buffer) {
  const int16_t rc = check_handle(handle);
  return rc != 0 ? rc : read_bus_memory_items(type, space, address, count, buffer);
}

int16_t write_bus_memory(uint16_t handle, int16_t type, uint16_t space, uint32_t address,
                         int32_t count, const void* buffer) {
  const int16_t rc = check_handle(handle);
  return rc != 0 ? rc : write_bus_memory_items(type, space, address, count, buffer);
}

}  // namespace kelvo::core

#define KELVO_EXPORTS_HERE_memory_items KELVO_PP_PROBE
#include "core/call_exports.h"
#include "core/calls.def"
