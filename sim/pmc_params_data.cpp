#include "sim/pmc_params_data.h"

#include <algorithm>

#include "sim/cnc_layout.h"

namespace kelvo::sim {

void lay_pmc_param_switches(CncImage& cnc, uint16_t path, uint8_t read_state, uint8_t write_state) {
  PathRef p = cnc.path(path);
  constexpr uint32_t room = pmc_params::write_state + 1;
  if (p.entry_of(pmc_params::state_table).size < room) p.empty_table(pmc_params::state_table, room);
  p.table_bytes(pmc_params::state_table, pmc_params::read_state, {read_state});
  p.table_bytes(pmc_params::state_table, pmc_params::write_state, {write_state});
}

void lay_long_pmc_param_numbers(CncImage& cnc, bool on) {
  const uint32_t at = cnc.system_area() + pmc_params::long_numbers;
  const uint8_t byte = cnc.peek8(CncImage::table_space, at);
  cnc.poke8(CncImage::table_space, at,
            static_cast<uint8_t>(on ? byte | pmc_params::long_numbers_bit
                                    : byte & ~pmc_params::long_numbers_bit));
}

ParamSpec pmc_param_write_switch(bool on) {
  return {.number = pmc_params::write_switch, .type = type_bit, .values = {on ? 0x01 : 0x00}};
}

std::vector<PmcArea> preset_param_areas() {
  return {{'T', 0, 80, false},
          {'C', 0, 80, false},
          {'K', 0, 100, false},
          {'K', 900, 100, false},
          {'E', 0, 100, false}};
}

std::vector<PmcBytes> preset_param_bytes() {
  return {
      {'T', 0, {0xe8, 0x03, 0xf4, 0x01, 0x64, 0x00}},  // timers of 1000, 500 and 100
      {'C', 0, {0x0a, 0x00, 0x00, 0x00, 0x10, 0x27}},  // counters: preset 10, count 0, 10000
      {'K', 0, {0x81, 0x00, 0x05}},
      {'K', 900, {0x00, 0x40}},
      {'E', 0, {0x7f, 0x80, 0xff}},
  };
}

void add_pmc_params_data(Machine& m) {
  const bool lathe = m.kind == Preset::lathe || m.kind == Preset::two_path;
  for (auto& [p, d] : m.paths) {
    d.default_param(pmc_param_write_switch(true));
    // Laid after the pitch error data that shares the bytes (a scenario's table bytes still win
    // over them); a pitch table too short for byte 4 is left as it is.
    d.builders.push_back([](CncImage& cnc, uint16_t path, const PathData&) {
      const uint32_t size = cnc.path(path).entry_of(pmc_params::state_table).size;
      if (size == 0 || size > pmc_params::write_state)
        lay_pmc_param_switches(cnc, path, pmc_params::read_allowed, pmc_params::write_allowed);
    });
    if (d.pmc_areas.empty()) continue;  // paths 2 to 4 use path 1's PMC
    for (const PmcArea& a : preset_param_areas()) {
      const bool declared =
          std::any_of(d.pmc_areas.begin(), d.pmc_areas.end(),
                      [&](const PmcArea& b) { return b.letter == a.letter && b.first == a.first; });
      if (!declared) d.pmc_areas.push_back(a);
    }
    for (const PmcBytes& b : preset_param_bytes()) d.pmc_bytes.push_back(b);
    if (m.kind == Preset::two_path)
      d.pmc_bytes.push_back({'K', pmc_params::e_switch, {pmc_params::e_switch_bit}});
  }
  if (lathe)
    m.path(1).builders.push_back(
        [](CncImage& cnc, uint16_t, const PathData&) { lay_long_pmc_param_numbers(cnc, true); });
}

}  // namespace kelvo::sim
