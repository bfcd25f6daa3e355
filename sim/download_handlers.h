// The CNC side of the download, verify, MDI-program and typed jobs (requests 1, 4, 619 and 650)
// and of the download ring (channel 0x107) of every path.
//
//   auto cnc = sim::install_download_handlers(server, mem, {{1, {{.number = 1, .text =
//   "O1\n%"}}}}); cnc->set_options({.held = true});      // the ring fills
//   ... the library downloads ...
//   EXPECT_EQ(cnc->last_job(1)->records.size(), 3u);
//
// A start request opens a job on its path (status 1 while one is open there already). The CNC
// takes each record the library puts into the path's download ring (on the ring's doorbell, on
// the library's thread) and reads the program text in it: blanks and LFs before the text are
// skipped, a "%" there opens it, and the next "%" closes it. Then the CNC ends the job:
//   download  stores the text as the program its "O" number names, in program memory (tables
//             51, 52 and 53, coded through table 54) where the library's program readers find it;
//   verify    compares the text with the program of that number;
//   619       stores the text as the MDI program (program 0, table 164's chunks);
//   650       (the 12-byte form, the data type at +8) type 0 as the download does; any other type
//             stores the text (from its first character to before its "%") as the CNC data of
//             that type (TypedTexts). A type-0 text that does not begin with "O" is refused as
//             soon as it begins: an early answer 5 (detail no_number), the ring's reset flag set;
// sets the ring's reset flag and answers with the start request's code: status 0, or 5 with a
// detail word (sim/cnc_layout.h, download_job).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/program_builder.h"
#include "sim/sim_board.h"
#include "sim/typed_texts.h"

namespace kelvo::sim {

struct DownloadOptions {
  bool held = false;  // the CNC takes no record (the ring fills)
  // Slowed: the CNC takes one record on every k-th doorbell of the ring (1: all that wait on
  // each). The library's puts ring it, so records left after the last put wait for a change
  // of the options.
  uint32_t take_every = 1;
  // Answers every job with this status right after its start, and resets the ring.
  std::optional<uint16_t> early_status;
};

// A job as the CNC saw it.
struct DownloadJob {
  uint16_t code = 0;
  int16_t type = 0;                           // the data type of a typed job (request 650)
  std::vector<std::vector<uint8_t>> records;  // every record taken, in order
  std::string text;  // the program text, from its first character to before its closing "%"
  bool finished = false;
  uint16_t status = 0;  // the final answer
  uint16_t detail = 0;
};

class DownloadCnc {
 public:
  // Serves the download rings of the paths of `programs`, which also names the programs each
  // path holds (what a verify compares with); the typed jobs store into `typed` (none: types
  // other than 0 are refused with 5).
  DownloadCnc(CncServer& server, BusMemory& mem,
              const std::map<uint16_t, std::vector<ProgramSpec>>& programs,
              std::shared_ptr<TypedTexts> typed = nullptr);
  ~DownloadCnc();
  DownloadCnc(const DownloadCnc&) = delete;
  DownloadCnc& operator=(const DownloadCnc&) = delete;

  // Ending a hold takes what waits in the rings.
  void set_options(const DownloadOptions& options);
  DownloadOptions options() const;

  std::optional<DownloadJob> last_job(uint16_t path = 1) const;
  // The program text the CNC holds under `number` ("" when none); the MDI program.
  std::string program(uint32_t number, uint16_t path = 1) const;
  std::string mdi_program(uint16_t path = 1) const;

  // What the ring's doorbell does: takes the records the options allow.
  void consume(uint16_t path);
  // The answer to a start request.
  Answer start(const ReceivedRequest& request);

 private:
  struct Posted {
    uint16_t path;
    uint16_t code;
    Answer answer;
  };
  struct PathJob {
    RingLayout ring;
    bool open = false;
    bool opened = false;   // a "%" before the text
    bool content = false;  // the text has begun
    uint32_t doorbells = 0;
    DownloadJob job;
    bool has_job = false;
  };

  bool feed(PathJob& p, const std::vector<uint8_t>& record);  // true at the closing "%"
  bool refuse_early(uint16_t path, PathJob& p, std::vector<Posted>& out);
  void finish(uint16_t path, PathJob& p, std::vector<Posted>& out);
  uint16_t store_program(uint16_t path, uint32_t number, const std::string& text);
  uint16_t store_mdi(uint16_t path, const std::string& text);
  void take_records(uint16_t path, PathJob& p, std::vector<Posted>& out);
  void send(std::vector<Posted>& out);

  CncServer& server_;
  BusMemory& mem_;
  std::shared_ptr<TypedTexts> typed_;
  mutable std::mutex mutex_;
  DownloadOptions options_;
  std::map<uint16_t, PathJob> paths_;
  std::map<uint16_t, std::string> mdi_;
  std::vector<int> hooks_;
};

// Makes the CNC side, answers requests 1, 4, 619 and 650 with it and hands it out for the
// options. The server keeps it for as long as it serves.
std::shared_ptr<DownloadCnc> install_download_handlers(
    CncServer& server, BusMemory& mem, const std::map<uint16_t, std::vector<ProgramSpec>>& programs,
    std::shared_ptr<TypedTexts> typed = nullptr);
// The same for a preset machine, with the programs its paths hold and its options.
struct Machine;
std::shared_ptr<DownloadCnc> install_download_handlers(CncServer& server, BusMemory& mem,
                                                       const Machine& machine,
                                                       std::shared_ptr<TypedTexts> typed = nullptr);
// The parameters of the download's housekeeping on the presets: 3201 (bit 2 clear).
void add_download_data(Machine& m);

}  // namespace kelvo::sim
