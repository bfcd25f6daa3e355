// DNC operation: program text fed to the CNC while it runs, through the DNC ring (channel code
// 0x106) of the current path. Two protocols share the ring, the connection's DNC flag and path
// and the DNC lock; a CNC offers one of them:
// - DNC: cnc_dncstart, cnc_dnc (waits for room), cnc_cdnc (one attempt), cnc_dncend (waits until
//   the CNC has finished with the ring);
// - DNC2: the CNC asks for a program through its control block; cnc_dncstart2 answers the
//   request, cnc_dnc2 writes what fits, cnc_dncend2 ends with an end code, cnc_rddncdgndt reads
//   the block's state.
// Beside them the DNC program record (cnc_dncprgname) and the DNC file name the CNC keeps
// (cnc_rddncfname, cnc_wrdncfname, request 627).
//
// The ring has two layouts, chosen by its slot count N. N above 1: a record ring as every data
// ring, one record of at most S bytes a slot. N of 1: a byte ring of S bytes based at B, with
// the CNC's read index at B + 0xffc, the PC's write index at B + 0xffe and the data from
// B + 0x1000. DNC reaches it through the 64 KB window segment holding the slot array address A
// (B = A with its low 16 bits cleared) by switching the path offset; DNC2 takes B = A and uses
// window accesses without the path offset. Every index, size and address the CNC gives is
// checked before anything is written: a damaged value answers -2 and moves nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/paths.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "programs/transfer_state.h"
#include "programs/wait_bound.h"

namespace kelvo::programs {
namespace {

static_assert(sizeof(kv_dnc2_diagnosis) == 32);
static_assert(sizeof(kv_dnc_program) == 40);

using core::ring_id;

// The byte layout, offsets from its base.
constexpr uint32_t byte_read_index = 0xffc;   // u16, written by the CNC
constexpr uint32_t byte_write_index = 0xffe;  // u16, written by the PC
constexpr uint32_t byte_data = 0x1000;
constexpr uint32_t segment_size = 0x10000;
constexpr uint32_t segment_mask = 0xffff0000;
// The CNC window: bus space 0x20 from 0xc00000 to the end of the 24-bit address range.
constexpr uint64_t window_room = 0x400000;

// The DNC2 control block, reached through auxiliary directory entry 0.
constexpr uint16_t control_block_entry = 0;
constexpr uint32_t block_request = 0;       // u16: 1 while the CNC asks; the end code at the end
constexpr uint32_t block_state = 2;         // i16: negative stops the data steps
constexpr uint32_t block_name = 4;          // 16 bytes
constexpr uint32_t block_empty_count = 20;  // u16
constexpr uint32_t block_bytes_sent = 22;   // u32
constexpr uint32_t block_length = 26;
constexpr uint32_t name_length = KV_DNC2_NAME;
constexpr int16_t end_codes[] = {-1, -32768, -514, -516, -517};

constexpr uint16_t program_table = 503;  // +0 i32 state or number, +4 36 name bytes
constexpr uint32_t program_name_offset = 4;
constexpr uint32_t program_name_length = sizeof(kv_dnc_program::name);
constexpr uint16_t file_name_table = 209;  // the DNC file name, NUL-terminated
constexpr uint32_t file_name_limit = KV_DNC_FILE_NAME - 1;
constexpr uint16_t set_file_name_request = 627;

constexpr uint32_t poll_ms = 1;

const core::ring_descriptor& dnc_ring() { return core::descriptor(ring_id::dnc); }
bool byte_layout() { return dnc_ring().slot_count == 1; }

core::connection& conn() { return *core::current_connection(); }

// The ring's reset flag (index block +6): set by the CNC when it has finished with the ring.
uint16_t reset_flag() {
  const uint32_t index_block = core::read_window_long(dnc_ring().header_address + 0x1c);
  return core::read_window_word(index_block + core::ring_index::reset);
}

// 0 with the control block's window offset; -7 when auxiliary entry 0 cannot be read, 9 when
// the CNC has no block, -2 when the block does not lie in the window.
int16_t locate_block(uint32_t& block) {
  uint32_t size = 0;
  uint32_t address = 0;
  if (core::get_aux_table_entry(control_block_entry, size, address) != 0) return -7;
  if ((size & 0xffff) == 0) return 9;
  if (uint64_t{conn().path_offset} + address + block_length > window_room) return -2;
  block = address;
  return 0;
}

bool has_block() {
  uint32_t block = 0;
  const int16_t rc = locate_block(block);
  return rc != 9 && rc != -7;
}

// A transfer open on this connection and on the current path.
bool transfer_here() {
  const core::connection& c = conn();
  return c.dnc_active != 0 && transfers().dnc_path == c.current_path;
}

// The DNC lock just taken, given back on every way out unless the transfer opens.
class dnc_lock_hold {
 public:
  dnc_lock_hold() = default;
  ~dnc_lock_hold() {
    if (!kept_) core::give_lock(core::dnc_channel);
  }
  dnc_lock_hold(const dnc_lock_hold&) = delete;
  dnc_lock_hold& operator=(const dnc_lock_hold&) = delete;
  void keep() { kept_ = true; }

 private:
  bool kept_ = false;
};

void close_transfer() {
  conn().dnc_active = 0;
  transfers().dnc_path = 0;
  core::give_lock(core::dnc_channel);
}

// ----- The byte layout -----

struct byte_ring {
  uint32_t base = 0;  // B
  uint16_t size = 0;  // S
};

// The byte ring as DNC reaches it: B the segment holding A. Its data must stay in the segment.
bool dnc_byte_ring(byte_ring& ring) {
  const core::ring_descriptor& d = dnc_ring();
  ring.base = d.slot_array & segment_mask;
  ring.size = d.buffer_size;
  return ring.size != 0 && byte_data + ring.size <= segment_size &&
         uint64_t{ring.base} + segment_size <= window_room;
}

// The byte ring as DNC2 reaches it: B = A, absolute.
bool dnc2_byte_ring(byte_ring& ring) {
  const core::ring_descriptor& d = dnc_ring();
  ring.base = d.slot_array;
  ring.size = d.buffer_size;
  return ring.size != 0 && uint64_t{ring.base} + byte_data + ring.size <= window_room;
}

// The connection's path offset on a byte ring's segment for one scope, put back from the
// current path however the scope ends.
class segment_window {
 public:
  explicit segment_window(uint32_t base) { conn().path_offset = base; }
  ~segment_window() { core::set_path_offset(core::current_path()); }
  segment_window(const segment_window&) = delete;
  segment_window& operator=(const segment_window&) = delete;
};

// Both byte-ring indexes 0 (the read index first, so that the CNC never sees a write index
// behind its read index).
void clear_byte_indexes() {
  byte_ring ring;
  if (!dnc_byte_ring(ring)) return;
  segment_window window(ring.base);
  core::write_window_word(byte_read_index, 0);
  core::write_window_word(byte_write_index, 0);
}

// Free bytes or slots between the CNC's index r and the PC's index w of a ring of `size`.
uint32_t free_room(uint32_t r, uint32_t w, uint32_t size) {
  return r > w ? r - w - 1 : size + r - w - 1;
}

// ----- DNC -----

int16_t start_dnc() {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (has_block()) return 9;
  core::connection& c = conn();
  if (c.dnc_active != 0) return -1;
  // The lock first: a transfer another thread or process has open on the ring is waited for,
  // not wiped by a reset under it.
  if (core::take_lock(core::dnc_channel) != 0) return -1;
  dnc_lock_hold held;
  if (reset_flag() != 0) {
    if (byte_layout()) clear_byte_indexes();
    core::reset_ring(ring_id::dnc);
  }
  transfers().dnc_path = c.current_path;
  c.dnc_active = 1;
  held.keep();  // held until the end step
  return core::check_link_exit(0);
}

// One data step on the byte ring; `mark` gets the CNC's read index.
int16_t put_bytes(const char* data, uint16_t length, uint32_t& mark) {
  byte_ring ring;
  if (!dnc_byte_ring(ring)) return -2;
  segment_window window(ring.base);
  const uint16_t r = core::read_window_word(byte_read_index);
  uint16_t w = core::read_window_word(byte_write_index);
  mark = r;
  if (r >= ring.size || w >= ring.size) return -2;
  if (length > free_room(r, w, ring.size)) return 10;
  for (uint16_t i = 0; i < length; ++i) {
    core::write_window_byte(byte_data + w, static_cast<uint8_t>(data[i]));
    w = static_cast<uint16_t>(w + 1 == ring.size ? 0 : w + 1);
  }
  core::write_window_word(byte_write_index, w);
  return 0;
}

// One data step on the record ring; `mark` gets the CNC's index.
int16_t put_record(const char* data, uint16_t length, uint32_t& mark) {
  core::ring_position pos;
  if (core::read_ring_position(ring_id::dnc, pos) != 0) return -2;
  mark = pos.cnc;
  const uint32_t path_offset = conn().path_offset;
  return core::put_ring_record(ring_id::dnc, [&](uint32_t slot) -> int16_t {
    const uint32_t buffer = core::slot_buffer(slot);
    if (uint64_t{path_offset} + buffer + length > window_room) return -2;
    core::write_window_bytes(buffer, length, data);
    core::write_window_word(slot, length);
    return 0;
  });
}

int16_t dnc_step(const char* data, int16_t length, uint32_t& mark) {
  if (reset_flag() != 0) return -2;
  const auto n = static_cast<uint16_t>(length);
  return byte_layout() ? put_bytes(data, n, mark) : put_record(data, n, mark);
}

// cnc_dnc (retry) and cnc_cdnc. A retry that sees the CNC take nothing for the CNC time-out
// answers 13.
int16_t feed_dnc(const char* data, int16_t length, bool retry) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (has_block()) return 9;
  const core::ring_descriptor& d = dnc_ring();
  if (length <= 0) return 2;
  if (d.slot_count == 1 ? length >= d.buffer_size : length > d.buffer_size) return 2;
  if (!transfer_here()) return 1;
  uint32_t mark = 0;
  int16_t result = dnc_step(data, length, mark);
  if (retry && result == 10) {
    progress_bound bound(mark);
    while (result == 10) {
      if (!bound.pause([&] { return mark; }, poll_ms)) {
        result = 13;
        break;
      }
      result = dnc_step(data, length, mark);
    }
  }
  return core::check_link_exit(result);
}

// The CNC's index as it moves while the CNC works through the ring.
uint32_t cnc_mark() {
  if (byte_layout()) {
    byte_ring ring;
    if (!dnc_byte_ring(ring)) return 0;
    segment_window window(ring.base);
    return core::read_window_word(byte_read_index);
  }
  core::ring_position pos;
  core::read_ring_position(ring_id::dnc, pos);
  return pos.cnc;
}

int16_t end_dnc() {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  if (has_block()) return 9;
  if (!transfer_here()) return 1;
  int16_t result = 0;
  progress_bound bound(cnc_mark());
  while (reset_flag() == 0) {
    if (!bound.pause(cnc_mark, poll_ms)) {
      result = 13;  // the CNC has not finished; the transfer is closed all the same
      break;
    }
  }
  if (byte_layout()) clear_byte_indexes();
  core::reset_ring(ring_id::dnc);
  close_transfer();
  return core::check_link_exit(result);
}

// ----- DNC2 -----

int16_t start_dnc2(uint16_t handle, char* name) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  uint32_t block = 0;
  if (const int16_t rc = locate_block(block); rc != 0) return rc;
  core::connection& c = conn();
  if (c.dnc_active != 0 || transfers().dnc_path != 0) return -1;
  if (core::take_lock(core::dnc_channel) != 0) return -1;
  dnc_lock_hold held;
  if (core::read_window_word(block + block_request) != 1) return 13;
  for (uint32_t i = 0; i < name_length; ++i) {
    name[i] = static_cast<char>(core::read_window_byte(block + block_name + i));
    if (name[i] == '\0') break;
  }
  core::write_window_long(block + block_bytes_sent, 0);
  transfers().dnc_path = c.current_path;
  c.dnc_active = 1;
  held.keep();  // held until the end step
  return core::check_link_exit(0);
}

// The ring's indexes for DNC2: 0, or -2 when one is not below the ring's size.
struct dnc2_position {
  uint32_t r = 0;
  uint32_t w = 0;
  uint32_t size = 0;  // S bytes, or N slots
};

int16_t read_dnc2_position(dnc2_position& pos, byte_ring& ring) {
  if (byte_layout()) {
    if (!dnc2_byte_ring(ring)) return -2;
    pos.r = core::read_window_raw_word(ring.base + byte_read_index);
    pos.w = core::read_window_raw_word(ring.base + byte_write_index);
    pos.size = ring.size;
  } else {
    core::ring_position p;
    if (core::read_ring_position(ring_id::dnc, p) != 0) return -2;
    if (dnc_ring().buffer_size == 0) return -2;
    pos.r = p.cnc;
    pos.w = p.pc;
    pos.size = dnc_ring().slot_count;
  }
  return pos.r < pos.size && pos.w < pos.size ? 0 : -2;
}

// The record layout: one slot per piece of at most S bytes from the PC index on, then the PC
// index written once. Every slot's buffer is checked before the first is filled.
int16_t fill_slots(const dnc2_position& pos, const char* data, uint32_t n) {
  const core::ring_descriptor& d = dnc_ring();
  const uint32_t path_offset = conn().path_offset;
  const uint32_t slots = (n + d.buffer_size - 1) / d.buffer_size;
  uint32_t index = pos.w;
  for (uint32_t k = 0; k < slots; ++k) {
    const uint32_t piece = std::min<uint32_t>(d.buffer_size, n - k * d.buffer_size);
    const uint32_t buffer =
        core::slot_buffer(core::ring_slot_address(ring_id::dnc, static_cast<uint16_t>(index)));
    if (uint64_t{path_offset} + buffer + piece > window_room) return -2;
    index = (index + 1) % pos.size;
  }
  index = pos.w;
  for (uint32_t k = 0; k < slots; ++k) {
    const uint32_t piece = std::min<uint32_t>(d.buffer_size, n - k * d.buffer_size);
    const uint32_t slot = core::ring_slot_address(ring_id::dnc, static_cast<uint16_t>(index));
    core::write_window_bytes(core::slot_buffer(slot), piece, data + k * d.buffer_size);
    core::write_window_word(slot, static_cast<uint16_t>(piece));
    index = (index + 1) % pos.size;
  }
  core::set_pc_index(ring_id::dnc, static_cast<uint16_t>(index));
  return 0;
}

// The byte layout: the bytes at B + 0x1000 + w, in two pieces when they wrap, then the new w.
void fill_bytes(const byte_ring& ring, const dnc2_position& pos, const char* data, uint32_t n) {
  const uint32_t first = std::min(n, ring.size - pos.w);
  core::write_window_raw_bytes(ring.base + byte_data + pos.w, first, data);
  if (n > first) core::write_window_raw_bytes(ring.base + byte_data, n - first, data + first);
  const uint32_t w = (pos.w + n) % ring.size;
  core::write_window_raw_word(ring.base + byte_write_index, static_cast<uint16_t>(w));
}

int16_t feed_dnc2(uint16_t handle, int32_t& length, const char* data) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  uint32_t block = 0;
  if (const int16_t rc = locate_block(block); rc != 0) return rc;
  if (!transfer_here()) return 1;
  if (length <= 0) return 2;
  if (static_cast<int16_t>(core::read_window_word(block + block_state)) < 0) return -2;
  dnc2_position pos;
  byte_ring ring;
  if (const int16_t rc = read_dnc2_position(pos, ring); rc != 0) return rc;
  const uint32_t sent = core::read_window_long(block + block_bytes_sent);
  if (pos.r == pos.w && sent != 0) {
    const uint16_t empty = core::read_window_word(block + block_empty_count);
    core::write_window_word(block + block_empty_count, static_cast<uint16_t>(empty + 1));
  }
  uint64_t room = free_room(pos.r, pos.w, pos.size);
  if (!byte_layout()) room *= dnc_ring().buffer_size;
  if (room < 1) return 10;
  const auto n = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint32_t>(length), room));
  if (byte_layout()) {
    fill_bytes(ring, pos, data, n);
  } else if (const int16_t rc = fill_slots(pos, data, n); rc != 0) {
    return rc;
  }
  length = static_cast<int32_t>(n);
  core::write_window_long(block + block_bytes_sent, sent + n);
  return core::check_link_exit(0);
}

int16_t end_dnc2(uint16_t handle, int16_t end_code) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  uint32_t block = 0;
  if (const int16_t rc = locate_block(block); rc != 0) return rc;
  if (!transfer_here()) return 1;
  if (std::find(std::begin(end_codes), std::end(end_codes), end_code) == std::end(end_codes))
    return 5;
  core::write_window_word(block + block_request, static_cast<uint16_t>(end_code));
  close_transfer();
  return core::check_link_exit(0);
}

int16_t read_dnc2_diagnosis(uint16_t handle, kv_dnc2_diagnosis& out) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  uint32_t block = 0;
  if (const int16_t rc = locate_block(block); rc != 0) return rc;
  uint16_t r = 0;
  uint16_t w = 0;
  if (byte_layout()) {
    byte_ring ring;
    if (!dnc2_byte_ring(ring)) return -2;
    r = core::read_window_raw_word(ring.base + byte_read_index);
    w = core::read_window_raw_word(ring.base + byte_write_index);
  } else {
    const uint32_t index_block = core::read_window_long(dnc_ring().header_address + 0x1c);
    r = core::read_window_word(index_block + core::ring_index::cnc);
    w = core::read_window_word(index_block + core::ring_index::pc);
  }
  uint8_t raw[block_length];  // the whole block in one read
  core::read_window_raw_block(conn().path_offset + block, raw, sizeof raw);
  std::memcpy(&out.request, raw + block_request, 2);
  std::memcpy(&out.state, raw + block_state, 2);
  std::memcpy(out.name, raw + block_name, name_length);
  out.cnc_index = r;
  out.pc_index = w;
  std::memcpy(&out.empty_count, raw + block_empty_count, 2);
  std::memcpy(&out.bytes_sent, raw + block_bytes_sent, 4);
  return core::check_link_exit(0);
}

// ----- The DNC program record and the DNC file name -----

int16_t read_dnc_program(uint16_t handle, kv_dnc_program& out) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::table_directory_entry e;
  if (core::get_table_entry(program_table, e) != 0 || e.size == 0 || e.address == 0) return 1;
  if (e.size < program_name_offset + program_name_length) return 1;  // no room for the record
  const auto state = static_cast<int32_t>(core::read_space_long(e.space, e.address));
  if (state == -1) return 5;
  if (state == -2) return 9;
  char name[program_name_length];
  core::read_space_block(e.space, e.address + program_name_offset, name, sizeof name);
  // The text stops after its NUL; one that fills the field gets a NUL in its last byte.
  const size_t n = strnlen(name, sizeof name);
  if (n == sizeof name) {
    std::memcpy(out.name, name, sizeof name - 1);
    out.name[sizeof name - 1] = '\0';
  } else {
    std::memcpy(out.name, name, n + 1);
  }
  out.number = state;
  return core::check_link_after(0);
}

int16_t read_file_name(char* name) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  core::table_directory_entry e;
  if (const int16_t rc = core::check_table_entry(file_name_table, e); rc != 0) return rc;
  const uint32_t limit = std::min<uint32_t>(file_name_limit, e.size);
  const uint32_t n = core::read_cnc_string(e.space, e.address, limit, name);
  name[n] = '\0';
  return core::check_link_exit(0);
}

int16_t write_file_name(const char* name) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  // A longer name is refused whole: cutting it would store another name under a 0.
  const size_t n = strnlen(name, file_name_limit + 1);
  if (n > file_name_limit) return 2;
  if (core::take_lock(core::request_channel) != 0) return -6;
  core::code_lock held(core::request_channel);
  uint32_t slot = 0;
  if (const int16_t rc = core::current_request_slot(slot); rc != 0) return rc;
  core::fill_request_12(slot, set_file_name_request, 0, 0, 0, name, static_cast<uint32_t>(n));
  const int16_t result = core::post_and_wait(set_file_name_request, false);
  return core::check_link_exit(result);
}

}  // namespace
}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_dnc KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
