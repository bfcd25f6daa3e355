// The CNC side of the program upload, for the programs inside its protected range that it sends
// itself:
// - request 640 (10-byte header form; the program number a u16 after it, or a u32 when the data
//   length is 4) is accepted with status 0 when the CNC holds the program (number 0 names the
//   one it keeps as 10000 or 100000000), else answered with status 5;
// - once accepted, the CNC fills the path's upload ring (channel 7; its index at index block +0)
//   with "%", LF, the program's text and the closing "%", in records of at most the record size,
//   as far as the ring has room, and goes on each time the PC takes records (the ring's
//   doorbell);
// - when the PC sets the ring's reset flag to 1, the CNC resets the ring (both indexes and the
//   flag 0) and answers request 640 a second time, status 0: the transfer is over.
// - request 651 (data upload: type at +8, i32 start and end numbers after the header) sends the
//   text of a type the same way and answers a second time after the reset: type 0 the programs
//   of program memory from the start to the end number, as one text ("%", LF, each program
//   without its own "%", then "%"), any other type the text the shared TypedTexts holds for the
//   path; status 5 when there is none;
// Indexes the PC wrote that lie outside the ring stop the filling until they are sound again.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "sim/sim_board.h"
#include "sim/typed_texts.h"

namespace kelvo::sim {

struct UploadOptions {
  // The texts the CNC can send, by path and program number.
  std::map<uint16_t, std::map<uint32_t, std::string>> programs;
  uint16_t record_size = 0;  // bytes of a record at most; 0 (or above the buffer): a full buffer
  bool hold = false;         // accepted uploads put no record until release()
  bool stuck = false;        // the CNC never clears a reset flag the PC sets
  bool silent_end = false;   // it clears the flag but never answers the second time
  // The texts of CNC data by type that request 651 sends (none: every type but 0 answers 5).
  std::shared_ptr<const TypedTexts> typed = nullptr;
};

class UploadCnc {
 public:
  UploadCnc(CncServer& server, BusMemory& mem, UploadOptions options);
  ~UploadCnc();
  UploadCnc(const UploadCnc&) = delete;
  UploadCnc& operator=(const UploadCnc&) = delete;

  // Ends the hold: the records held back go out as the ring has room.
  void release();
  // Records of the upload in progress on `path` not yet put into the ring.
  size_t records_left(uint16_t path) const;
  // Request 640: accepts it and starts filling the path's ring, or refuses it.
  Answer accept(const ReceivedRequest& r);
  // Request 651: the text of a type, as for request 640, or a refusal.
  Answer accept_data(const ReceivedRequest& r);
  // Sends `text` through the path's ring in records as for request 640; once the PC has reset
  // the ring the CNC answers `code` (status 0). False when the path has no upload ring.
  bool send_text(uint16_t path, uint16_t code, const std::string& text);

 private:
  struct Session {
    bool active = false;
    uint16_t code = 0;  // the request the CNC answers at the end
    std::vector<std::vector<uint8_t>> records;
    size_t next = 0;
  };
  struct PathRing {
    uint16_t path;
    RingLayout ring;
    Session session;
  };

  void fill(PathRing& p);
  void doorbell(uint16_t path);
  PathRing* ring_of(uint16_t path);

  CncServer& server_;
  BusMemory& mem_;
  UploadOptions options_;
  std::atomic<bool> hold_;
  mutable std::mutex mutex_;  // the sessions and the CNC's writes to the rings
  std::vector<PathRing> rings_;
  std::vector<int> hooks_;
};

// Serves requests 640 and 651 and the upload rings of every path `server` serves; the service lives
// as long as the server's handler for 640 (and the returned reference).
std::shared_ptr<UploadCnc> install_upload_handlers(CncServer& server, BusMemory& mem,
                                                   UploadOptions options);

// The texts of the machine's programs, by path and number, as the upload service sends them.
std::map<uint16_t, std::map<uint32_t, std::string>> upload_programs(const Machine& machine);

// The protected program range of a path: its bounds, the protection value and, when unlocked,
// the same value as the unlock value (else unlock + 1).
struct UploadRange {
  int32_t low = 0;
  int32_t high = 0;
  int32_t value = 0;
  bool unlocked = true;
};
void set_upload_range(PathData& path, const UploadRange& range);

// The loader machine keeps a program inside its protected range, unlocked: the CNC sends it.
// Every machine's path 1 gives its parameters as NC text (type 1) to a data upload.
void add_upload_data(Machine& m);
inline constexpr int16_t parameter_text_type = 1;
// The text: a line "N<number>P<value>" (axis values "A<axis>P<value>") per parameter.
std::string parameter_text();
inline constexpr uint32_t protected_program = 9001;

}  // namespace kelvo::sim
