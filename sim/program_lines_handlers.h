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
  LinesCnc(BusMemory& mem, std::shared_ptr<UploadCnc> upload, std::shared_ptr<DownloadCnc> programs,
           LinesOptions options = {});
  void set_options(const LinesOptions& options) { options_ = options; }

  Answer read_lines(const ReceivedRequest& r);
  Answer write_line(const ReceivedRequest& r);
  Answer delete_lines(const ReceivedRequest& r);
  Answer merge(const ReceivedRequest& r);
  Answer search(const ReceivedRequest& r);

 private:
  BusMemory& mem_;
  std::shared_ptr<UploadCnc> upload_;
  std::shared_ptr<DownloadCnc> programs_;
  LinesOptions options_;
};

std::shared_ptr<LinesCnc> install_program_lines_handlers(CncServer& server, BusMemory& mem,
                                                         std::shared_ptr<UploadCnc> upload,
                                                         std::shared_ptr<DownloadCnc> programs);

}  // namespace kelvo::sim
