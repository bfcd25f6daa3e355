// The CNC side of the program transfer ring: the byte ring of the transfer area (table 443 of
// path 1, laid by CncImage::transfer_area) and requests 704 to 707 that open and close its
// transfers.
//
//   704 download start (argument 1 and the u32 length after the header are kept): indexes and
//       bytes written 0, mode 16;
//   705 download end: what the buffer still holds is taken, the received text is kept as a
//       program (and offered to the next upload), mode 0;
//   706 upload start: indexes 0, header +12 the bytes and +16 the programs the CNC will send
//       (1, or 0 with nothing to send), the buffer filled, mode 32;
//   707 upload end: mode 0.
// A start while the other direction is open, and an end of a direction that is not open, answer
// status 1.
//
// The area has no doorbell: the CNC serves it on each of these requests and after every library
// write to the header's indexes and busy words. In a download it takes the bytes between its read
// index and the PC's write index; in an upload it writes the offered text from its write index
// on, leaving one byte free. Either way it sets its busy word around the update of its index and
// acts only while the PC's busy word is 0. An index from the library's side that is not below the
// buffer size, or a buffer that does not fit its space, is left alone.
//
//   auto ring = sim::install_transfer_ring_handlers(server, board.node(0), "%\nO1\n%");
//   ring->hold(true);              // the CNC neither takes nor sends bytes
//   ring->stick_reader_busy(true); // its reader busy word stays 1
//   ring->set_error(5);            // the header's error word
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// The area of path 1 as the board's memory holds it: the system area's slot with code 120 and
// table 443 with the header and data pointers; nothing when a piece is missing.
std::optional<TransferLayout> transfer_area_in(const BusMemory& mem);

class TransferRingCnc : public std::enable_shared_from_this<TransferRingCnc> {
 public:
  TransferRingCnc(BusMemory& mem, const TransferLayout& area, std::string offered);

  // Requests 704 to 707.
  Answer answer(const ReceivedRequest& request);
  // One service of the area: takes what a download brought, or sends more of an upload.
  void serve();

  void hold(bool held);  // held: no bytes are taken or sent (a release serves at once)
  void stick_reader_busy(bool stuck);  // the reader busy word set now and kept at 1
  void stick_writer_busy(bool stuck);  // the same for the writer busy word
  void set_error(uint16_t code);       // the error word, kept through every service
  void offer(std::string text);        // what the next upload sends

  uint32_t buffer_size() const { return size_; }  // 0: the area does not fit its space
  uint16_t mode() const;
  std::string received() const;               // the bytes of the download open or last ended
  std::vector<std::string> programs() const;  // every download ended with 705
  struct Start {
    uint16_t argument;
    uint32_t length;
  };
  std::vector<Start> download_starts() const;

  // Header fields in the board's memory.
  uint32_t header_long(uint32_t offset) const;
  uint16_t header_word(uint32_t offset) const;
  void set_header_long(uint32_t offset, uint32_t v);
  void set_header_word(uint32_t offset, uint16_t v);
  // The data buffer's byte address in the area's space.
  uint32_t data_address() const;

 private:
  void serve_locked();
  void take_download();
  void send_upload();

  BusMemory* mem_;
  TransferLayout area_;
  uint32_t size_ = 0;
  mutable std::mutex mutex_;
  bool held_ = false;
  bool reader_stuck_ = false;
  bool writer_stuck_ = false;
  uint16_t error_ = 0;
  std::string offered_;
  std::string sending_;  // the upload's text
  size_t sent_ = 0;      // bytes of it in the buffer so far
  std::string received_;
  std::vector<std::string> programs_;
  std::vector<Start> starts_;
};

// Serves path 1's transfer area on `server` and `mem` (the library's writes to the header reach
// it through a write hook); `offered` is what an upload sends until a download brings another
// program. Null when the image has no transfer area.
std::shared_ptr<TransferRingCnc> install_transfer_ring_handlers(CncServer& server, BusMemory& mem,
                                                                std::string offered = {});

struct Machine;
// The presets' transfer area (a 0x4000-byte buffer).
void add_transfer_ring_data(Machine& machine);

}  // namespace kelvo::sim
