#include "core/rings.h"

#include <algorithm>
#include <cstring>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/fields.h"
#include "core/memory.h"

namespace kelvo::core {
namespace {

constexpr uint32_t header_index_block = 0x1c;  // ring header field: the index block

uint32_t path_offset() {
  const connection* c = current_connection();
  return c != nullptr ? c->path_offset : 0;
}

void read_window_block(uint32_t off, void* dst, uint32_t n) {
  read_window_raw_block(path_offset() + off, dst, n);
}

// The index block as the CNC shows it now.
struct index_words {
  uint16_t cnc;
  uint16_t pc;
  uint16_t reserved;
  uint16_t reset;
};
static_assert(sizeof(index_words) == 8);

uint32_t index_block_of(const ring_descriptor& d) {
  return read_window_long(d.header_address + header_index_block);
}

bool damaged(const ring_descriptor& d, uint16_t cnc, uint16_t pc) {
  return d.slot_count == 0 || cnc >= d.slot_count || pc >= d.slot_count;
}

uint16_t wrap_next(const ring_descriptor& d, uint16_t index) {
  return d.slot_count == 0 ? 0 : static_cast<uint16_t>((uint32_t{index} + 1) % d.slot_count);
}

// An index-block word and its mirror at the doorbell.
void write_index_word(const ring_descriptor& d, uint32_t index_block, uint32_t offset,
                      uint32_t doorbell_offset, uint16_t value) {
  write_window_word(index_block + offset, value);
  bus_write_word(d.doorbell_space, d.doorbell + doorbell_offset, value);
}

ring_slot read_slot(uint32_t slot) {
  ring_slot s;
  read_window_block(slot, &s, sizeof s);
  return s;
}

// The header, then the data, then the slot's length word.
uint16_t write_request(uint32_t slot, const uint8_t* header, uint16_t header_size, const void* data,
                       uint32_t n) {
  const uint32_t buffer = slot_buffer(slot);
  write_window_bytes(buffer, header_size, header);
  if (n != 0) write_window_bytes(buffer + header_size, n, data);
  write_window_word(slot, static_cast<uint16_t>(header_size + n));
  return static_cast<uint16_t>(n);
}

uint16_t current_path_number() {
  const connection* c = current_connection();
  return c != nullptr ? c->current_path : 0;
}

uint32_t clip_data(uint16_t header_size, const void* data, uint32_t n) {
  return data == nullptr ? 0 : std::min(n, request_room(header_size));
}

// The response at the response ring's PC index, for take_response and take_response_detail.
int16_t take(bool with_detail) {
  ring_position pos;
  if (read_ring_position(ring_id::response, pos) != 0) return -2;
  const ring_slot slot = read_slot(ring_slot_address(ring_id::response, pos.pc));
  response_header head;
  read_window_block(slot.buffer, &head, sizeof head);
  const int16_t status = static_cast<int16_t>(head.status);
  if (with_detail && head.length != 0 &&
      (status == 1 || status == 3 || status == 5 || status == 13 || status == -1)) {
    if (connection* c = current_connection()) {
      c->detail_words[0] = read_window_word(slot.buffer + 6);
      if (head.length > 2) c->detail_words[1] = read_window_word(slot.buffer + 8);
    }
  }
  const ring_descriptor& d = descriptor(ring_id::response);
  write_index_word(d, pos.index_block, ring_index::pc, ring_index::doorbell_pc,
                   wrap_next(d, pos.pc));
  return status;
}

}  // namespace

uint32_t request_room(uint16_t header_size) {
  const uint16_t size = descriptor(ring_id::request).buffer_size;
  return size > header_size ? size - header_size : 0u;
}

// ----- headers and descriptors -----

uint32_t ring_header_address(uint16_t code) {
  const uint32_t table = read_window_long(window_header::channel_table);
  return table + 0x200u * std::min(code >> 8, 3) + 0x20u * (code & 0xff);
}

void load_ring_descriptors() {
  connection* c = current_connection();
  if (c == nullptr) return;
  const uint32_t table = read_window_long(window_header::channel_table);
  for (int i = 0; i < ring_count; ++i) {
    const uint16_t code = channel_code(static_cast<ring_id>(i));
    const uint32_t address = table + 0x200u * std::min(code >> 8, 3) + 0x20u * (code & 0xff);
    ring_header h;
    read_window_block(address, &h, sizeof h);
    c->ring_descriptors[i] = {address,       h.slot_array,  h.doorbell,
                              h.index_block, h.second_word, h.doorbell_space,
                              h.third_word,  h.slot_count,  h.buffer_size};
  }
}

const ring_descriptor& descriptor(ring_id ring) {
  static const ring_descriptor none{};
  const connection* c = current_connection();
  return c != nullptr ? c->ring_descriptors[static_cast<int>(ring)] : none;
}

// ----- index blocks and slots -----

int16_t read_ring_position(ring_id ring, ring_position& pos) {
  const ring_descriptor& d = descriptor(ring);
  pos.index_block = index_block_of(d);
  const uint32_t both = read_window_long(pos.index_block);
  pos.cnc = static_cast<uint16_t>(both & 0xffff);
  pos.pc = static_cast<uint16_t>(both >> 16);
  return damaged(d, pos.cnc, pos.pc) ? -2 : 0;
}

uint16_t next_index(ring_id ring, uint16_t index) { return wrap_next(descriptor(ring), index); }

uint32_t ring_slot_address(ring_id ring, uint16_t index) {
  return descriptor(ring).slot_array + 8u * index;
}

uint16_t slot_length(uint32_t slot) { return read_window_word(slot); }
uint32_t slot_buffer(uint32_t slot) { return read_window_long(slot + 4); }

int16_t current_request_slot(uint32_t& slot) {
  ring_position pos;
  if (read_ring_position(ring_id::request, pos) != 0) return -2;
  slot = ring_slot_address(ring_id::request, pos.pc);
  return 0;
}

int16_t current_response_slot(uint32_t& slot) {
  ring_position pos;
  if (read_ring_position(ring_id::response, pos) != 0) return -2;
  slot = ring_slot_address(ring_id::response, pos.pc);
  return 0;
}

int16_t ring_has_room(ring_id ring, uint16_t index) {
  ring_position pos;
  if (read_ring_position(ring, pos) != 0 || index >= descriptor(ring).slot_count) return -2;
  if (index == pos.cnc || next_index(ring, index) != pos.cnc) return 0;
  return -1;
}

void set_pc_index(ring_id ring, uint16_t value) {
  const ring_descriptor& d = descriptor(ring);
  write_index_word(d, index_block_of(d), ring_index::pc, ring_index::doorbell_pc, value);
}

void set_cnc_index(ring_id ring, uint16_t value) {
  const ring_descriptor& d = descriptor(ring);
  write_index_word(d, index_block_of(d), ring_index::cnc, ring_index::doorbell_cnc, value);
}

void set_ring_reset_flag(ring_id ring, uint16_t value) {
  const ring_descriptor& d = descriptor(ring);
  write_index_word(d, index_block_of(d), ring_index::reset, ring_index::doorbell_reset, value);
}

void reset_ring(ring_id ring) {
  set_pc_index(ring, 0);
  set_cnc_index(ring, 0);
  set_ring_reset_flag(ring, 0);
}

// ----- request forms -----

uint16_t fill_request_12(uint32_t slot, uint16_t code, uint16_t argument1, uint16_t argument2,
                         uint16_t argument3, const void* data, uint32_t n) {
  n = clip_data(sizeof(request_header), data, n);
  const request_header h = {
      code, current_path_number(), static_cast<uint16_t>(n), argument1, argument2, argument3};
  uint8_t bytes[sizeof h];
  std::memcpy(bytes, &h, sizeof h);
  return write_request(slot, bytes, sizeof bytes, data, n);
}

uint16_t fill_request_10(uint32_t slot, uint16_t code, uint16_t argument1, uint16_t argument2,
                         const void* data, uint32_t n) {
  n = clip_data(request_10_size, data, n);
  uint8_t bytes[request_10_size];
  put_field(bytes, 0x00, code);
  put_field(bytes, 0x02, current_path_number());
  put_field(bytes, 0x04, static_cast<uint16_t>(n));
  put_field(bytes, 0x06, argument1);
  put_field(bytes, 0x08, argument2);
  return write_request(slot, bytes, sizeof bytes, data, n);
}

uint16_t fill_request_wide(uint32_t slot, uint16_t code, uint32_t argument1, uint16_t argument2,
                           uint32_t argument3, const void* data, uint32_t n) {
  n = clip_data(request_wide_size, data, n);
  uint8_t bytes[request_wide_size];
  put_field(bytes, 0x00, code);
  put_field(bytes, 0x02, current_path_number());
  put_field(bytes, 0x04, static_cast<uint16_t>(n));
  put_field(bytes, 0x06, argument1);
  put_field(bytes, 0x0a, argument2);
  put_field(bytes, 0x0c, argument3);
  return write_request(slot, bytes, sizeof bytes, data, n);
}

uint32_t write_request_header(uint16_t code, uint16_t path, uint16_t length, uint16_t argument1,
                              uint32_t slot, uint32_t* data) {
  const request_header h = {code, path, length, argument1, 0, 0};
  const uint32_t buffer = slot_buffer(slot);
  write_window_bytes(buffer, sizeof h, &h);
  if (data != nullptr) *data = buffer + sizeof h;
  return buffer;
}

// ----- requests and responses -----

int16_t post_request() {
  ring_position pos;
  if (read_ring_position(ring_id::request, pos) != 0) return -2;
  const ring_descriptor& d = descriptor(ring_id::request);
  const uint16_t next = wrap_next(d, pos.pc);
  if (next == pos.cnc) return -1;
  write_index_word(d, pos.index_block, ring_index::pc, ring_index::doorbell_pc, next);
  forget_call_reads();  // what the CNC does with the request may change what was read
  return 0;
}

int16_t peek_any_response(uint16_t& code, int16_t* status) {
  ring_position pos;
  if (read_ring_position(ring_id::response, pos) != 0) return -2;
  if (pos.pc == pos.cnc) return -1;
  const ring_slot slot = read_slot(ring_slot_address(ring_id::response, pos.pc));
  if (slot.length < 4) return -1;
  response_header head;
  read_window_block(slot.buffer, &head, 4);
  code = head.code;
  if (status != nullptr) *status = static_cast<int16_t>(head.status);
  return 0;
}

int16_t peek_response(uint16_t code, int16_t* status) {
  uint16_t echoed = 0;
  int16_t answer = 0;
  const int16_t rc = peek_any_response(echoed, &answer);
  if (rc != 0) return rc;
  if (echoed != code) return -1;
  if (status != nullptr) *status = answer;
  return 0;
}

int16_t take_response() { return take(false); }
int16_t take_response_detail() { return take(true); }

wide_response read_response_wide(uint32_t slot, uint32_t limit, void* dst) {
  const uint32_t buffer = slot_buffer(slot);
  uint8_t head[request_wide_size];
  read_window_block(buffer, head, sizeof head);
  wide_response r;
  r.length = get_field<uint16_t>(head, 0x04);
  r.value1 = get_field<uint32_t>(head, 0x06);
  r.value2 = get_field<uint16_t>(head, 0x0a);
  r.value3 = get_field<uint32_t>(head, 0x0c);
  const uint32_t n = std::min<uint32_t>(r.length, limit);
  if (n != 0 && dst != nullptr) read_window_block(buffer + request_wide_size, dst, n);
  return r;
}

// ----- data ring records -----

int16_t put_ring_record(ring_id ring, const ring_filler& fill) {
  const ring_descriptor& d = descriptor(ring);
  const uint32_t index_block = index_block_of(d);
  index_words w;
  read_window_block(index_block, &w, sizeof w);
  if (w.reset != 0 || damaged(d, w.cnc, w.pc)) return -2;
  const uint16_t next = wrap_next(d, w.pc);
  if (next == w.cnc) return 10;
  const int16_t rc = fill(ring_slot_address(ring, w.pc));
  if (rc != 0) return rc;
  write_index_word(d, index_block, ring_index::pc, ring_index::doorbell_pc, next);
  forget_call_reads();
  return 0;
}

int16_t get_ring_record(ring_id ring, const ring_reader& read, uint32_t& length) {
  ring_position pos;
  if (read_ring_position(ring, pos) != 0) {
    length = 0;
    return -2;
  }
  if (pos.pc == pos.cnc) return 10;  // nothing taken: the caller's length stays
  const uint32_t slot = ring_slot_address(ring, pos.pc);
  const uint32_t n = std::min<uint32_t>(slot_length(slot), length);
  const int16_t rc = read(n, slot);
  if (rc != 0) {
    length = 0;
    return rc;
  }
  length = n;
  const ring_descriptor& d = descriptor(ring);
  write_index_word(d, pos.index_block, ring_index::pc, ring_index::doorbell_pc,
                   wrap_next(d, pos.pc));
  return 0;
}

}  // namespace kelvo::core
