#include "sim/sequence_search_data.h"

#include <cstdint>

#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

using namespace sequence_search;

constexpr uint16_t first_loader_path = 5;
constexpr uint16_t g_area_size = 768;

// The path whose PMC serves `path` (paths 2 to 4 use path 1's), and the block of numbers the
// path's signals lie in there.
uint16_t pmc_owner(const Machine& m, uint16_t path) {
  if (path >= 2 && path < first_loader_path && m.path(path).pmc_areas.empty()) return 1;
  return path;
}
uint16_t block_of(uint16_t path) {
  return path >= first_loader_path ? 0 : static_cast<uint16_t>((path - 1) * path_block);
}

}  // namespace

void add_sequence_search_data(Machine& m) {
  // The loader uses switches 2 to 9 and keeps table 378 without the CNC's own search; on the
  // other presets parameter 9932 and table 378 stay undeclared (bit 6 and bit 7 read clear).
  if (m.kind == Preset::loader) {
    use_more_skip_switches(m, 1, true);
    m.path(1).tables.push_back({.table = own_search_table, .offset = 0, .bytes = {0}});
  }
  for (const auto& [p, data] : m.paths) {
    const uint16_t owner = pmc_owner(m, p);
    PathData& pmc = m.path(owner);
    if (pmc.pmc_areas.empty()) continue;
    const uint16_t block = block_of(p);
    if (pmc.pmc_area('G', static_cast<uint16_t>(block + skip_signal), 2) == nullptr)
      pmc.pmc_areas.push_back({'G', block, g_area_size, false});
  }
}

void set_skip_switches(Machine& m, uint16_t path, uint16_t switches) {
  const auto number = static_cast<uint16_t>(block_of(path) + skip_signal);
  m.path(pmc_owner(m, path))
      .pmc_bytes.push_back(
          {'G',
           number,
           {static_cast<uint8_t>(switches & 1u), static_cast<uint8_t>((switches >> 1) & 0xffu)}});
}

void use_more_skip_switches(Machine& m, uint16_t path, bool on) {
  m.path(path).set_param(
      {.number = skip_param, .type = type_byte, .values = {on ? more_switches : 0}});
}

void let_cnc_search(Machine& m, uint16_t path) {
  m.path(path).tables.push_back({.table = own_search_table, .offset = 0, .bytes = {own_search}});
}

}  // namespace kelvo::sim
