// Request rings: the circular slot arrays in the CNC window through which the PC asks the CNC to
// act and the CNC answers, the data rings of the program transfers, and the information channel.
//
// Each ring has an index block with two indexes, the PC's and the CNC's, and a reset flag; every
// index-block word the PC writes is repeated at the ring's doorbell so that the CNC notices it.
// The connection keeps a copy of each ring header of the current path (its descriptors).
//
// All operations work on the current path's rings of the calling thread's current connection.
// None waits and none takes a lock: the callers hold the ring's named lock. A ring whose slot
// count is 0 or whose index read from the CNC is not below the slot count counts as reset (-2).
#pragma once

#include <cstdint>
#include <functional>

#include "core/ring_records.h"

namespace kelvo::core {

// A ring header in the window (CNC interface format).
struct ring_header {
  uint16_t slot_count;
  uint16_t second_word;  // copied into the descriptor, not interpreted
  uint32_t slot_array;   // path-relative window offset
  uint16_t buffer_size;  // bytes in each slot's buffer
  uint16_t reserved_0a;
  uint16_t flags;  // bit 0: channel enabled
  uint16_t reserved_0e[2];
  uint16_t doorbell_space;
  uint32_t doorbell;  // address in the doorbell space
  uint16_t reserved_18;
  uint16_t third_word;   // copied, not interpreted
  uint32_t index_block;  // path-relative window offset
};
static_assert(sizeof(ring_header) == 32);

// Offsets in a ring's index block, and of their mirrors at the doorbell.
namespace ring_index {
constexpr uint32_t cnc = 0x00;
constexpr uint32_t pc = 0x02;
constexpr uint32_t reset = 0x06;
constexpr uint32_t doorbell_pc = 0x00;
constexpr uint32_t doorbell_cnc = 0x02;
constexpr uint32_t doorbell_reset = 0x06;
}  // namespace ring_index

// One slot of a ring's slot array.
struct ring_slot {
  uint16_t length;  // bytes of the record in the buffer
  uint16_t reserved;
  uint32_t buffer;  // path-relative window offset
};
static_assert(sizeof(ring_slot) == 8);

// The 12-byte request header in a request slot's buffer; the data follow it.
struct request_header {
  uint16_t code;
  uint16_t path;
  uint16_t length;  // data bytes
  uint16_t argument1;
  uint16_t argument2;
  uint16_t argument3;
};
static_assert(sizeof(request_header) == 12);
constexpr uint16_t request_10_size = 10;    // code, path, length, u16, u16
constexpr uint16_t request_wide_size = 16;  // code, path, length, u32, u16, u32

// The response header in a response slot's buffer; the detail or data bytes follow it.
struct response_header {
  uint16_t code;    // the request code echoed
  uint16_t status;  // 0 success, else the code the caller answers
  uint16_t length;  // bytes that follow
};
static_assert(sizeof(response_header) == 6);

// ----- Headers and descriptors -----

// Path-relative window offset of the header of channel `code` (high byte h, low byte l):
// channel table + 0x200 x min(h, 3) + 0x20 x l.
uint32_t ring_header_address(uint16_t code);
// Reads the six ring headers of the current path window into the connection's descriptors.
void load_ring_descriptors();
// The connection's descriptor of a ring.
const ring_descriptor& descriptor(ring_id ring);
// A copy of the request ring's descriptor: fillers size their requests by its buffer size.
inline ring_descriptor get_request_ring() { return descriptor(ring_id::request); }

// ----- Index blocks and slots -----

// A ring's indexes as read from the CNC.
struct ring_position {
  uint32_t index_block;  // path-relative window offset, read from the ring header
  uint16_t cnc;
  uint16_t pc;
};
// 0 with the indexes; -2 when the ring is damaged (slot count 0, or an index not below it).
int16_t read_ring_position(ring_id ring, ring_position& pos);
// The (wrapped) successor of an index of the ring.
uint16_t next_index(ring_id ring, uint16_t index);

// Path-relative window offset of slot `index` of the ring (slot array + 8 x index).
uint32_t ring_slot_address(ring_id ring, uint16_t index);
uint16_t slot_length(uint32_t slot);
uint32_t slot_buffer(uint32_t slot);

// The slot at the PC index of the request ring or the response ring: 0, or -2 (damaged ring).
int16_t current_request_slot(uint32_t& slot);
int16_t current_response_slot(uint32_t& slot);

// 0 when the slot at `index` may be filled (it is the CNC index, or its successor is not); -1
// when the ring is full; -2 when the ring is damaged or the index is not below the slot count.
int16_t ring_has_room(ring_id ring, uint16_t index);

// Write one index-block word and its doorbell mirror.
void set_pc_index(ring_id ring, uint16_t value);
void set_cnc_index(ring_id ring, uint16_t value);
void set_ring_reset_flag(ring_id ring, uint16_t value);
// PC index, CNC index and reset flag 0, each with its doorbell.
void reset_ring(ring_id ring);

// The data bytes a request slot holds after a header of `header_size` bytes (0 when the
// request ring's buffers are smaller than the header).
uint32_t request_room(uint16_t header_size);

// ----- Request forms (into a request slot; the data are clipped to the request ring's buffer
// size less the header). Each writes the current path, the data and the slot's length word and
// answers the data bytes stored. -----
uint16_t fill_request_12(uint32_t slot, uint16_t code, uint16_t argument1, uint16_t argument2,
                         uint16_t argument3, const void* data, uint32_t n);
uint16_t fill_request_10(uint32_t slot, uint16_t code, uint16_t argument1, uint16_t argument2,
                         const void* data, uint32_t n);
uint16_t fill_request_wide(uint32_t slot, uint16_t code, uint32_t argument1, uint16_t argument2,
                           uint32_t argument3, const void* data, uint32_t n);
// A 12-byte header {code, path, length, argument 1, 0, 0} into the slot's buffer; the slot's
// length word is the caller's. Answers the buffer, and its data (buffer + 12) when asked.
uint32_t write_request_header(uint16_t code, uint16_t path, uint16_t length, uint16_t argument1,
                              uint32_t slot, uint32_t* data = nullptr);

// ----- Requests and responses -----

// Advances the request ring's PC index with the doorbell: 0; -1 (nothing written) when the ring
// is full; -2 when it is damaged.
int16_t post_request();
// Without consuming: 0 and the status when the response at the PC index answers `code`; -1 when
// the ring is empty, the slot's length is below 4 or the code differs; -2 when it is damaged.
int16_t peek_response(uint16_t code, int16_t* status = nullptr);
// Without consuming: 0, the echoed code and the status of the response at the PC index, whatever
// its code; -1 when the ring is empty or the slot's length is below 4; -2 when it is damaged.
int16_t peek_any_response(uint16_t& code, int16_t* status = nullptr);
// The status of the response at the PC index; advances the PC index with the doorbell. -2 and
// nothing consumed when the ring is damaged.
int16_t take_response();
// As take_response; for the statuses 1, 3, 5, 13 and -1 the response's detail bytes (at most
// two words) go into the connection's detail words first.
int16_t take_response_detail();

// The 16-byte response form in a response slot.
struct wide_response {
  uint16_t length;
  uint32_t value1;
  uint16_t value2;
  uint32_t value3;
};
// Reads the form and copies min(length, limit) data bytes to dst.
wide_response read_response_wide(uint32_t slot, uint32_t limit, void* dst);

// ----- Data ring records -----

// Writes the record into the slot (buffer and length word); 0 or its own code.
using ring_filler = std::function<int16_t(uint32_t slot)>;
// Takes the record of `length` bytes from the slot; 0 or its own code.
using ring_reader = std::function<int16_t(uint32_t length, uint32_t slot)>;

// For rings the PC fills: -2 when the CNC has reset the ring (the filler is not called) or it is
// damaged; 10 when full; the filler's nonzero code with the ring unchanged; else the PC index
// advances and 0.
int16_t put_ring_record(ring_id ring, const ring_filler& fill);
// For rings the CNC fills: 10 when empty (length as it was); -2 when damaged; the reader gets
// min(slot length, length) bytes; its nonzero code sets length to 0 and leaves the record; else
// length is the bytes taken, the PC index advances and 0.
int16_t get_ring_record(ring_id ring, const ring_reader& read, uint32_t& length);

}  // namespace kelvo::core
