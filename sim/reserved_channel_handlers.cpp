/*
 * Simulates a channel whose command block selects either identification parts or a running data
 * transfer. Read and write look up the path's two tables, act on the selection word and report
 * through finish; stop ends a transfer and reports the same way. The shared ReservedChannelCnc
 * holds the reservation, the parts, the operation data and the transfer mode between requests, and
 * its mutex is held for the whole of each request.
 */
#include "sim/reserved_channel_handlers.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kelvo::sim {
namespace {

namespace rc = reserved_channel;

// An entry with the window's space code is read through the window accessors, others through their
// bus space. The 16-bit helpers build on these byte accesses, low byte first, and so work for
// both.
uint8_t get8(const BusMemory& mem, const DirectoryEntry& e, uint32_t offset) {
  if (e.space == default_window_space_code) return mem.window8(e.address + offset);
  return mem.peek8(static_cast<uint8_t>(e.space), e.address + offset);
}
void put8(BusMemory& mem, const DirectoryEntry& e, uint32_t offset, uint8_t v) {
  if (e.space == default_window_space_code)
    mem.set_window8(e.address + offset, v);
  else
    mem.poke8(static_cast<uint8_t>(e.space), e.address + offset, v);
}
uint16_t get16(const BusMemory& mem, const DirectoryEntry& e, uint32_t offset) {
  return static_cast<uint16_t>(get8(mem, e, offset) | get8(mem, e, offset + 1) << 8);
}
void put16(BusMemory& mem, const DirectoryEntry& e, uint32_t offset, uint16_t v) {
  put8(mem, e, offset, static_cast<uint8_t>(v));
  put8(mem, e, offset + 1, static_cast<uint8_t>(v >> 8));
}

// The data area's bytes as its entry gives them: 0xffff says 64 KB.
uint32_t data_room(const DirectoryEntry& e) { return e.size == 0xffff ? rc::data_size : e.size; }

struct Tables {
  DirectoryEntry block, data;
  // The command block must have its full size because the handlers use fixed offsets in it. The
  // data area need only be present, as its size limits the copies later.
  bool ok() const { return block.present() && block.size >= rc::block_size && data.present(); }
};
Tables tables_of(const BusMemory& mem, uint16_t path) {
  return {table_entry_in(mem, path, rc::command_table), table_entry_in(mem, path, rc::data_table)};
}

// Ends a read, write or stop. The status is written last, after the data and the execution status
// it vouches for, and each call uses up one queued result.
void finish(BusMemory& mem, const DirectoryEntry& block, ReservedChannelCnc& cnc) {
  put16(mem, block, rc::exec_status, cnc.running);
  put16(mem, block, rc::status, cnc.next_result().value_or(rc::busy));
}

void lay_identification(BusMemory& mem, const DirectoryEntry& block, ReservedChannelCnc& cnc,
                        uint16_t selection) {
  for (uint32_t i = 0; i < cnc.head.size(); ++i) put16(mem, block, rc::head + 2 * i, cnc.head[i]);
  // Bits 2 to 6 stay set only for parts the CNC has, and the other bits pass unchanged: selection
  // 0x1c with parts 0x0c leaves 0x0c. The reduced word written back tells the library which parts
  // were filled in.
  const uint16_t left = static_cast<uint16_t>((selection & ~0x7c) | (selection & cnc.parts));
  for (const rc::Part& part : rc::parts)
    if ((left & part.bit) != 0)
      for (uint32_t i = 0; i < part.bytes; ++i)
        put8(mem, block, part.at + i, cnc.block[part.at + i]);
  put16(mem, block, rc::selection, left);
}

void take_identification(const BusMemory& mem, const DirectoryEntry& block, ReservedChannelCnc& cnc,
                         uint16_t selection) {
  for (const rc::Part& part : rc::parts)
    if ((selection & part.bit) != 0) {
      for (uint32_t i = 0; i < part.bytes; ++i)
        cnc.block[part.at + i] = get8(mem, block, part.at + i);
      // A part written once counts as present, so later reads deliver it.
      cnc.parts |= part.bit;
    }
}

}  // namespace

ReservedChannelCnc::ReservedChannelCnc() {
  constexpr std::string_view module = "SPINDLE DRIVE UNIT 2";
  // The text is copied without a terminating null.
  std::copy(module.begin(), module.end(), block.begin() + rc::part1 + 4);
  block[rc::part1] = 2;
  block[rc::part2] = 0x40;
  block[rc::part3] = 1;
  constexpr std::string_view serial = "K7-0042";
  std::copy(serial.begin(), serial.end(), block.begin() + rc::part3 + 4);
  block[rc::part4 + 1] = 0x12;
  block[rc::part5] = 7;
  operation_data.resize(256);
  // Each byte equals its index, so a value read back tells the offset it came from.
  for (size_t i = 0; i < operation_data.size(); ++i) operation_data[i] = static_cast<uint8_t>(i);
}

// An empty queue means success with 0, while a queued nullopt is used up and leaves the request
// busy. With {nullopt, 5} queued, three requests end in busy, 5 and 0.
std::optional<uint16_t> ReservedChannelCnc::next_result() {
  if (results.empty()) return uint16_t{0};
  const std::optional<uint16_t> r = results.front();
  results.pop_front();
  return r;
}

// The cnc pointer must not be null, as each handler locks its mutex, and mem must outlive the
// handlers, which keep a plain pointer to it.
std::shared_ptr<ReservedChannelCnc> install_reserved_channel_handlers(
    CncServer& server, BusMemory& mem, std::shared_ptr<ReservedChannelCnc> cnc) {
  BusMemory* m = &mem;
  // The handlers keep the CNC's state alive: the caller may drop its share.
  const std::shared_ptr<ReservedChannelCnc>& c = cnc;
  // Capturing c by value copies the shared pointer although c is a reference. A second reserve
  // before a release answers 13.
  server.on(rc::reserve, [c](const ReceivedRequest&) {
    std::lock_guard lock(c->mutex);
    if (c->reserved) return Answer::fail(13);
    c->reserved = true;
    return Answer::ok();
  });
  // Succeeds without a reservation too, so a repeated release does no harm.
  server.on(rc::release, [c](const ReceivedRequest&) {
    std::lock_guard lock(c->mutex);
    c->reserved = false;
    return Answer::ok();
  });
  server.on(rc::read, [m, c](const ReceivedRequest& r) {
    std::lock_guard lock(c->mutex);
    const Tables t = tables_of(*m, r.ring_path);
    if (!t.ok()) return Answer::fail(6);
    const uint16_t selection = get16(*m, t.block, rc::selection);
    if ((selection & rc::operation) != 0) {
      // Copies no more than the area holds: 256 bytes of data into a 100-byte area gives the first
      // 100. Bytes behind the copied ones keep their old values.
      const uint32_t n =
          std::min<uint32_t>(static_cast<uint32_t>(c->operation_data.size()), data_room(t.data));
      for (uint32_t i = 0; i < n; ++i) put8(*m, t.data, i, c->operation_data[i]);
      c->running = 1;
    } else {
      lay_identification(*m, t.block, *c, selection);
    }
    finish(*m, t.block, *c);
    return Answer::ok();
  });
  server.on(rc::write, [m, c](const ReceivedRequest& r) {
    std::lock_guard lock(c->mutex);
    const Tables t = tables_of(*m, r.ring_path);
    if (!t.ok()) return Answer::fail(6);
    const uint16_t selection = get16(*m, t.block, rc::selection);
    if ((selection & rc::operation) != 0) {
      // Only the mode is noted here; the bytes are fetched from the data area at the stop, so the
      // library can fill it in between.
      c->running = 2;
    } else {
      take_identification(*m, t.block, *c, selection);
      for (uint32_t i = 0; i < c->head.size(); ++i)
        put16(*m, t.block, rc::head + 2 * i, c->head[i]);
    }
    finish(*m, t.block, *c);
    return Answer::ok();
  });
  server.on(rc::stop, [m, c](const ReceivedRequest& r) {
    std::lock_guard lock(c->mutex);
    const Tables t = tables_of(*m, r.ring_path);
    if (!t.ok()) return Answer::fail(6);
    if (c->running == 2) {
      // Takes the whole data area, whatever part of it was filled, and replaces the earlier
      // operation data; a later read delivers these bytes.
      c->operation_data.resize(data_room(t.data));
      for (uint32_t i = 0; i < c->operation_data.size(); ++i)
        c->operation_data[i] = get8(*m, t.data, i);
    }
    // Cleared after the test for a running write, which needs the old mode, and before finish,
    // which reports the new one.
    c->running = 0;
    finish(*m, t.block, *c);
    return Answer::ok();
  });
  return cnc;
}

}  // namespace kelvo::sim
