// The CNC side of the program line calls, on the programs the download service holds:
// - requests 674 and 708 (program, first line, lines wanted) are answered at once, status 0
//   (5 for a program the CNC does not hold); the CNC then sends those lines (LF ends a line,
//   the closing "%" counts as one) through the upload ring and, once the PC has reset the ring,
//   answers a second time, status 0;
// - 675 writes a line (its LF added) before line n, 676 deletes lines, 345 merges the text of
//   one program into another after a line; each stores the edited program in program memory;
//   756 (condense) has nothing to do: programs are stored without gaps;
// - 699, 709 and 677 search the word from a line on: table 384 gets busy 0, ready 1, status 0
//   and the line of the hit, or status 1 without one; a word longer than the record holds is
//   refused with status 2.
// Every length read from a request is checked against the record it came in.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/cnc_server.h"
#include "sim/download_handlers.h"
#include "sim/sim_board.h"
#include "sim/upload_handlers.h"

namespace kelvo::sim {

struct LinesOptions {
  bool silent = false;  // the readers' requests are accepted, then nothing is sent or answered
};

class LinesCnc {
 public:
  LinesCnc(BusMemory& mem, std::shared_ptr<UploadCnc> upload, LinesOptions options = {});
  void set_options(const LinesOptions& options) { options_ = options; }

  Answer read_lines(const ReceivedRequest& r);
  Answer write_line(const ReceivedRequest& r);
  Answer delete_lines(const ReceivedRequest& r);
  Answer merge(const ReceivedRequest& r);
  Answer search(const ReceivedRequest& r);

 private:
  // The text of a program in program memory ("" when none), and a text stored there in its
  // place (0, or the detail of a refused store).
  std::string program(uint32_t number, uint16_t path) const;
  uint16_t store(uint32_t number, const std::string& text, uint16_t path);

  BusMemory& mem_;
  std::shared_ptr<UploadCnc> upload_;
  LinesOptions options_;
};

std::shared_ptr<LinesCnc> install_program_lines_handlers(CncServer& server, BusMemory& mem,
                                                         std::shared_ptr<UploadCnc> upload);

}  // namespace kelvo::sim
