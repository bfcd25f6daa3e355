// What the simulated CNC finds in its own memory of one path, as it lays it out (sim/cnc_layout.h):
// directory entries, configuration words, the system information record, parameters and
// diagnosis data by number, and the PMC's areas. The handlers that check and apply writes and
// kelvo-sim --dump read through it.
//
//   const sim::CncPath p(board->node(0), 1);
//   if (auto at = p.find_param(1320)) ... at->count values from at->first, at->stride apart
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// Where a parameter's or diagnosis datum's values lie.
struct ValuePlace {
  uint8_t space = 0;   // bus space of the values
  uint32_t first = 0;  // bus address of the first value
  uint16_t attribute = 0;
  uint32_t count = 0;   // values
  uint32_t stride = 0;  // between values
};

// A PMC area record as the area table holds it.
struct PmcAreaEntry {
  uint8_t flags = 0;
  char letter = 0;
  uint16_t offset = 0;
  uint16_t first = 0;
  uint16_t count = 0;
};

// The PMC of a path: its data area and its areas in table order.
struct PmcLayout {
  uint8_t data_space = 0;  // bus space and address of the data area
  uint32_t data_base = 0;
  std::vector<PmcAreaEntry> areas;
};

class CncPath {
 public:
  CncPath(const BusMemory& mem, uint16_t path);

  uint16_t path() const { return path_; }
  // Entry n, and whether the directory reaches it.
  bool entry(uint16_t n, DirectoryEntry& e) const;
  uint16_t config_word(uint32_t offset) const;
  uint32_t config_long(uint32_t offset) const;
  // A field of the system information record, 0 beyond its length.
  uint16_t info_word(uint32_t offset) const;
  uint8_t info_byte(uint32_t offset) const;
  // A (space, address) pair of the CNC as a bus space and address: the window space code
  // names the window.
  void resolve(uint16_t space, uint32_t address, uint8_t& bus_space, uint32_t& bus_address) const;

  // The paths the CNC has, by its path 1's record: main paths, then loader paths.
  std::vector<uint16_t> paths() const;

  std::optional<ValuePlace> find_param(uint16_t number) const;
  std::optional<ValuePlace> find_diag(uint16_t number) const;
  // The numbers that the index tables of the parameter or diagnosis map list, ascending (a
  // number listed by a table the CNC does not look in is not found by the finders).
  std::vector<uint16_t> param_numbers() const;
  std::vector<uint16_t> diag_numbers() const;

  // The path's PMC directory and area table; empty when the directory has no area table.
  PmcLayout pmc() const;

 private:
  uint16_t word(const DirectoryEntry& e, uint32_t at) const;
  bool walk(const DirectoryEntry& e, uint16_t number, uint16_t& attribute, uint16_t& offset) const;
  void list(const DirectoryEntry& e, std::vector<uint16_t>& out) const;
  // The numbers the index tables of `tables` hold, ascending, each once.
  std::vector<uint16_t> numbers_of(const std::set<uint16_t>& tables) const;
  bool m_map() const;

  const BusMemory& mem_;
  uint16_t path_;
  uint32_t window_;
  uint32_t info_;
  uint16_t info_length_;
  uint32_t config_;
};

}  // namespace kelvo::sim
