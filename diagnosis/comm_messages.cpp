// Communication messages the CNC keeps: the log of communication events (a byte ring, tables
// 224 to 226), five operation messages (tables 227 and 228), and the eight-line texts of the last
// message sent and received (tables 229, 230 and 232) with the flag of a waiting received message
// (table 231). The CNC writes them while the PC reads, so the log and the two texts are read
// again until their position indexes are the same before and after, at most the core's stable
// reads; a text that keeps moving answers 13. Indexes that would lead a copy past the ring, the
// 640-byte text or the caller's buffer answer -2 before anything is copied from them.
#include <cstdint>
#include <cstring>

#include "core/bus.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "kelvo32.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t log_first_table = 224, log_end_table = 225, log_ring_table = 226;
constexpr uint16_t message_offset_table = 227, message_block_table = 228;
constexpr uint16_t sent_line_table = 229, received_line_table = 230, received_state_table = 231;
constexpr uint16_t message_area_table = 232;
constexpr uint16_t acknowledge_request = 631;
constexpr uint16_t machine_m = core::two_chars(" M"), machine_t = core::two_chars(" T");

constexpr uint32_t operation_messages = 5, message_room = 128;
constexpr uint32_t message_lengths = 5, message_texts = 0x10, far_block_bias = 0x100;
constexpr uint32_t line_length = 80, lines = 8, text_length = line_length * lines;
constexpr uint32_t sent_text = 80, received_text = 720;
constexpr uint16_t area_readable = 3;
constexpr uint8_t received_present = 0x08;

uint32_t stable_limit() { return std::max<uint32_t>(2, core::bus_config().stable_reads.load()); }

uint8_t byte_at(const core::table_directory_entry& e, uint32_t offset) {
  return core::read_space_byte(e.space, e.address + offset);
}
uint16_t word_at(const core::table_directory_entry& e, uint32_t offset) {
  return core::read_space_word(e.space, e.address + offset);
}

// The entry of table `index`: -7 beyond the directory, 6 absent, else 0.
int16_t entry_of(uint16_t index, core::table_directory_entry& e) {
  if (core::get_table_entry(index, e) != 0) return -7;
  return e.size == 0 ? int16_t{6} : int16_t{0};
}

// The ring bytes from `from` to `to` (exclusive, wrapping) without their zeros, then a NUL.
void copy_log(const core::table_directory_entry& ring, uint32_t from, uint32_t to, char* out) {
  uint32_t w = 0;
  auto run = [&](uint32_t first, uint32_t end) {
    for (uint32_t i = first; i < end; ++i)
      if (const uint8_t b = byte_at(ring, i); b != 0) out[w++] = static_cast<char>(b);
  };
  if (to > from) {
    run(from, to);
  } else if (to < from) {
    run(from, ring.size);
    run(0, to);
  }
  out[w] = '\0';
}

int16_t read_log(uint16_t handle, char* buffer) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const uint16_t type = core::get_machine_type_word();
  if (type != machine_m && type != machine_t) return core::check_link_after(1);
  core::table_directory_entry ring{}, first{}, end{};
  if (core::get_table_entry(log_ring_table, ring) != 0) return core::check_link_after(-7);
  if (entry_of(log_end_table, end) != 0 || entry_of(log_first_table, first) != 0 || ring.size == 0)
    return core::check_link_after(6);
  uint32_t a = word_at(first, 0), b = word_at(end, 0);
  for (uint32_t round = 0; round < stable_limit(); ++round) {
    if (a >= ring.size || b >= ring.size) return core::check_link_after(-2);
    copy_log(ring, a, b, buffer);
    const uint32_t a2 = word_at(first, 0), b2 = word_at(end, 0);
    if (a2 == a && b2 == b) return core::check_link_after(0);
    a = a2;
    b = b2;
  }
  return core::check_link_after(13);
}

int16_t read_operation_messages(uint16_t handle, char* buffer) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::table_directory_entry block{}, offset{};
  if (const int16_t rc = entry_of(message_block_table, block); rc != 0)
    return core::check_link_after(rc);
  // The block is table 228 itself, or lies in table 227's 64 KB page at its word + 0x100.
  uint16_t space = block.space;
  uint32_t base = block.address;
  if (core::get_table_entry(message_offset_table, offset) == 0 && offset.size != 0) {
    if (const uint16_t word = word_at(offset, 0); word != 0) {
      space = offset.space;
      base = (offset.address & 0xffff0000u) + word + far_block_bias;
    }
  }
  for (uint32_t i = 0; i < operation_messages; ++i) {
    const uint32_t n =
        std::min<uint32_t>(core::read_space_byte(space, base + message_lengths + i), message_room);
    char* out = buffer + (message_room + 1) * i;
    for (uint32_t j = 0; j < n; ++j)
      out[j] = static_cast<char>(
          core::read_space_byte(space, base + message_texts + message_room * i + j));
    out[n] = '\0';
  }
  return core::check_link_after(0);
}

// The sent or received text: 640 bytes from the line the CNC's line index names, wrapping to
// line 0, read again while the index moves. 0, 6, -7, 13 (not readable, or never still), -2 (a
// line index above 7).
int16_t read_text(uint16_t line_table, uint32_t text, char* buffer) {
  core::table_directory_entry area{}, line{};
  if (core::get_table_entry(message_area_table, area) != 0) return -7;
  if (area.size == 0 || entry_of(line_table, line) != 0) return 6;
  uint32_t k = byte_at(line, 0);
  for (uint32_t round = 0; round < stable_limit(); ++round) {
    if (word_at(area, 0) != area_readable) return 13;
    if (k >= lines) return -2;
    const uint32_t block = core::read_space_long(area.space, area.address + 2) & 0xffffffu;
    const uint32_t head = line_length * k;
    for (uint32_t i = 0; i < text_length; ++i) {
      const uint32_t at = (head + i) % text_length;
      buffer[i] = static_cast<char>(core::read_space_byte(area.space, block + text + at));
    }
    buffer[text_length] = '\0';
    const uint32_t k2 = byte_at(line, 0);
    if (k2 == k) return 0;
    k = k2;
  }
  return 13;
}

int16_t read_sent(uint16_t handle, char* buffer) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(read_text(sent_line_table, sent_text, buffer));
}

// The received text, then request 631 tells the CNC it has been read; the request lock is held
// from before the first read until the CNC has answered.
int16_t read_received(uint16_t handle, char* buffer) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return core::check_link_after(-6);
  if (const int16_t rc = read_text(received_line_table, received_text, buffer); rc != 0)
    return core::check_link_after(rc);
  uint32_t slot = 0;
  if (core::current_request_slot(slot) != 0) return core::check_link_after(-3);
  core::fill_request_12(slot, acknowledge_request, 0, 0, 0, nullptr, 0);
  return core::check_link_after(core::post_and_wait(acknowledge_request, false));
}

int16_t read_received_state(uint16_t handle, int16_t* state) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::table_directory_entry e{};
  if (const int16_t rc = entry_of(received_state_table, e); rc != 0)
    return core::check_link_after(rc);
  *state = (byte_at(e, 0) & received_present) != 0 ? 1 : 0;
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::diagnosis

namespace dg = kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_comm_messages KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
