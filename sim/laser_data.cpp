#include "sim/laser_data.h"

#include <iterator>
#include <vector>

#include "sim/laser_feedback_data.h"
#include "sim/laser_values_data.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

// The laser settings the CNC keeps in parameters: the power control bits (15000, 15002), the
// power and gas settings, the edge and piercing processing, the assist-gas rows, with the
// value types the CNC checks a write against.
void add_laser_params(PathData& d) {
  struct Decl {
    uint16_t number;
    uint8_t type;
    int32_t value;
  };
  static constexpr Decl decls[] = {
      {15000, type_bit, 0x01},    {15002, type_bit, 0x40}, {15040, type_word, 1500},
      {15041, type_word, 800},    {15042, type_word, 120}, {15070, type_word, 2000},
      {15071, type_word, 45},     {15072, type_word, 300}, {15073, type_long, 150000},
      {15080, type_word, 2200},   {15081, type_word, 50},  {15083, type_word, 350},
      {15087, type_long, 180000}, {15092, type_word, 60},  {15093, type_word, 1000},
      {15100, type_word, 2},      {15101, type_word, 3},   {15135, type_word, 25},
      {15215, type_word, 1800},   {15530, type_word, 120},
  };
  for (const Decl& p : decls)
    d.set_param({.number = p.number, .type = p.type, .values = {p.value}});
  // The assist-gas rows: pressure, time, flow, purge and kind for the three gases.
  static constexpr uint16_t row_first[] = {15102, 15114, 15120, 15108, 15126};
  static constexpr int32_t row_value[] = {8, 500, 30, 200, 1};
  for (uint16_t row = 0; row < 3; ++row)
    for (size_t f = 0; f < std::size(row_first); ++f)
      d.set_param({.number = static_cast<uint16_t>(row_first[f] + row),
                   .type = type_word,
                   .values = {row_value[f] * (row + 1)}});
}

}  // namespace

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

namespace {

// yyyymmdd and hhmmss as the CNC holds them.
uint32_t date_of(uint32_t year, uint32_t month, uint32_t day) {
  return year * 10000 + month * 100 + day;
}
uint32_t time_of(uint32_t hour, uint32_t minute, uint32_t second) {
  return hour * 10000 + minute * 100 + second;
}

}  // namespace

void lay_laser_histories(CncImage& cnc, uint16_t path, uint16_t offsets, uint16_t alarms) {
  PathRef p = cnc.path(path);
  const laser::History& oh = laser::offset_history;
  std::vector<uint8_t> o(2 + size_t{oh.entries} * oh.entry_size, 0);
  put16(o, 0, offsets);
  for (uint16_t i = 0; i < offsets && i < oh.entries; ++i) {
    // The power offset the CNC applied (0.1 %) and the output it measured (W), with its stamp.
    const size_t at = 2 + size_t{i} * oh.entry_size;
    put16(o, at, static_cast<uint16_t>(1000 + 7 * i));
    put16(o, at + 2, static_cast<uint16_t>(1800 - 3 * i));
    put32(o, at + 4, date_of(2026, 11 + i / 28, 1 + i % 28));
    put32(o, at + 8, time_of(6 + i % 12, (17 * i) % 60, (29 * i) % 60));
  }
  p.table(oh.table, o);
  const laser::History& dh = laser::discharge_history;
  std::vector<uint8_t> d(2 + size_t{dh.entries} * dh.entry_size, 0);
  put16(d, 0, alarms);
  for (uint16_t i = 0; i < alarms && i < dh.entries; ++i) {
    const size_t at = 2 + size_t{i} * dh.entry_size;
    put32(d, at, date_of(2026, 12, 3 + 5 * i));
    put32(d, at + 0x04, time_of(14, 5 + i, 30));
    put16(d, at + 0x08, static_cast<uint16_t>(4080 + i));  // the alarm number
    put32(d, at + 0x0a, 125000 + 1000u * i);               // discharge hours (0.01 h)
    for (int k = 0; k < 4; ++k) put16(d, at + 0x0e + 2 * k, static_cast<uint16_t>(180 + k));
    put16(d, at + 0x16, 1750);
    for (int k = 0; k < 4; ++k) d[at + 0x18 + k] = static_cast<uint8_t>(k + 1);
    for (int a = 0; a < 5; ++a)
      for (int k = 0; k < 8; ++k)
        put16(d, at + 0x1c + 0x10 * a + 2 * k, static_cast<uint16_t>(100 * (a + 1) + k));
    for (int k = 0; k < 8; ++k) d[at + 0x6c + k] = static_cast<uint8_t>(k % 2);
  }
  p.table(dh.table, d);
  p.empty_table(laser::history_block_table, laser::history_block_size);
  // Management times: hours of the oscillator, the cabinet, the optics, ... and their limits.
  std::vector<uint8_t> m(2 + 8 * size_t{laser::management_entries}, 0);
  for (uint16_t i = 0; i < laser::management_entries; ++i) {
    put32(m, 2 + 8 * size_t{i}, 1200u + 37u * i);
    put32(m, 2 + 8 * size_t{i} + 4, 20000u);
  }
  p.table(laser::management_table, m);
}

void add_laser_data(Machine& m) {
  if (m.kind != Preset::laser) return;
  add_laser_params(m.path(1));
  lay_laser_conditions(m.image, 1);
  lay_laser_histories(m.image, 1, 12, 3);
  lay_laser_feedback(m.image, 1);
  add_laser_values(m);
}

}  // namespace kelvo::sim
