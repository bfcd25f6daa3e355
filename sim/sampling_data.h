// The sampling tables of a simulated CNC: the sample ring (table 388) with its offsets (389) and
// flags (390), the beta information table (493) and the words-per-sample base of the system
// area. The presets carry them on every path; a scenario states them (kind sampling).
//
//   sim::SamplingTables t;
//   t.beta = {{{1, 2, 3, 4, 5, 6, 7, 8}}};
//   sim::lay_sampling_tables(cnc, 1, t);  // a 4 KB ring, one beta entry
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/presets.h"

namespace kelvo::sim {

struct SamplingTables {
  uint16_t ring_kb = 4;     // the ring's size field (KB); 0 or negative as a fault
  uint16_t flags = 0x0001;  // table 390: ready, no data yet
  uint32_t write_offset = 0;
  uint32_t read_offset = 0;
  std::vector<std::array<uint8_t, 8>> beta;  // entries of table 493
  std::optional<uint8_t> beta_count;         // its count byte; the entries' number when not set
  uint32_t beta_room = 0;                    // entries table 493 has room for (at least beta)
  std::optional<uint8_t> base_code;          // system area byte 1210 when set
};

// Lays the tables on `path` (the base byte in the CNC's one system area).
void lay_sampling_tables(CncImage& cnc, uint16_t path, const SamplingTables& tables);

// Sample blocks already in the ring from its offset 0: each a header and its data words (and an
// event word before them when `event` is set); the write offset moves past them and the flags get
// the data bit.
void put_sample_blocks(CncImage& cnc, uint16_t path,
                       const std::vector<std::vector<uint16_t>>& blocks, bool event = false,
                       const std::vector<uint16_t>& events = {});

// On every path: a 4 KB ring, three beta entries.
void add_sampling_data(Machine& m);

}  // namespace kelvo::sim
