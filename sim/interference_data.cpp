/*
 * Packs a path's interference sets into table 257 and their number into table 258.
 * interference_values_per_set decides from the machine type how long a set is, and the rest
 * depends on it: build_interference spaces the sets by it, and add_interference_data skips
 * machines where it is not 8.
 */
#include "sim/interference_data.h"

#include <stdexcept>

#include "sim/presets.h"

namespace kelvo::sim {

uint32_t interference_values_per_set(const SystemInfo& info) {
  if (info.machine_type == two_chars("TT")) return 8;
  if (info.machine_type == two_chars("MM")) return 6;
  return 0;
}

void build_interference(CncImage& cnc, uint16_t path, const InterferenceData& data) {
  // Without sets the machine type is not looked at, so a machine of another type does not throw.
  if (data.sets.empty()) return;
  PathRef p = cnc.path(path);
  const uint32_t v = interference_values_per_set(p.info());
  if (v == 0) throw std::out_of_range("interference data on a machine other than TT and MM");
  // Zeros pad short sets. With v = 8, the third value of set 2 starts at byte 4 * (1 * 8 + 2) =
  // 40, low byte first.
  std::vector<uint8_t> values(4u * v * data.sets.size(), 0);
  for (size_t n = 0; n < data.sets.size(); ++n) {
    if (data.sets[n].size() > v) throw std::out_of_range("more values than an interference set");
    for (size_t k = 0; k < data.sets[n].size(); ++k)
      for (uint32_t b = 0; b < 4; ++b)
        values[4 * (n * v + k) + b] =
            static_cast<uint8_t>(static_cast<uint32_t>(data.sets[n][k]) >> (8 * b));
  }
  const auto count = static_cast<uint16_t>(data.sets.size());
  p.table(257, values)
      .table(258, {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8), 0, 0});
}

void add_interference_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    if (interference_values_per_set(machine.image.path(p).info()) != 8) continue;
    // Per set the two turrets' check zone: the X and Z limits of each turret's tool, then the
    // clearances, in 0.001 mm; the sets differ by path so that a path switch shows.
    const int32_t z = p == 1 ? 0 : 20000;
    data.interference.sets = {
        {120000, -35000 - z, 80000, -20000 - z, 5000, 5000, 2000, 2000},
        {110000, -42000 - z, 75000, -26000 - z, 5000, 5000, 2000, 2000},
        {95000, -50000 - z, 60000, -31000 - z, 4000, 4000, 1500, 1500},
        {90000, -65000 - z, 55000, -40000 - z, 4000, 4000, 1500, 1500},
    };
  }
}

}  // namespace kelvo::sim
