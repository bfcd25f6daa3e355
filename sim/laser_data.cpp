#include "sim/laser_data.h"

#include <iterator>
#include <vector>

#include "sim/presets.h"

namespace kelvo::sim {

int32_t laser_condition_value(const laser::ConditionTable& t, uint16_t row, uint32_t index) {
  // Values of a cutting head's settings (peak power in W, pulse frequency in Hz, duty in %, gas
  // pressure and kind, times in ms, feed in mm/min, nozzle gap in 0.01 mm, ...), one per field
  // and all different, rising from row to row and from table to table.
  static constexpr int32_t base[] = {1800, 1000, 60, 12, 2,   500, 3000, 150, 80,   20,  5,
                                     1200, 250,  45, 7,  900, 30,  400,  15,  2500, 100, 35};
  const int32_t b = base[index % std::size(base)];
  return b + static_cast<int32_t>(row) * (b / 10 + 1) + static_cast<int32_t>(t.table - 274) * 3;
}

void lay_laser_conditions(CncImage& cnc, uint16_t path) {
  for (const laser::ConditionTable* t : laser::condition_tables) {
    std::vector<uint8_t> bytes(size_t{t->rows} * t->row_size, 0);
    for (uint16_t r = 0; r < t->rows; ++r) {
      uint32_t index = 0;
      for (uint8_t i = 0; i < t->run_count; ++i) {
        const laser::FieldRun& f = t->runs[i];
        for (uint8_t k = 0; k < f.count; ++k, ++index) {
          const auto v = static_cast<uint32_t>(laser_condition_value(*t, r, index));
          const size_t at = size_t{r} * t->row_size + f.row + size_t{k} * f.width;
          for (uint8_t b = 0; b < f.width; ++b) bytes[at + b] = static_cast<uint8_t>(v >> (8 * b));
        }
      }
    }
    cnc.path(path).table(t->table, bytes);
  }
}

void add_laser_data(Machine& m) {
  if (m.kind != Preset::laser) return;
  lay_laser_conditions(m.image, 1);
}

}  // namespace kelvo::sim
