#include "sim/laser_values_data.h"

#include <vector>

#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace lv = laser_values;

}  // namespace

DischargeBlock preset_discharge_block() {
  // The last discharge check of the oscillator: its kind, stamp, tube voltages (V), the
  // discharge current (mA) and five rows of per-tube readings.
  DischargeBlock d;
  d.kind = 1;
  d.date = 20261203;
  d.time = 143015;
  for (uint16_t k = 0; k < 4; ++k) d.words[k] = static_cast<uint16_t>(182 + 3 * k);
  d.value = 460;
  for (uint16_t a = 0; a < 5; ++a)
    for (uint16_t k = 0; k < 8; ++k)
      d.arrays[a][k] = static_cast<uint16_t>(1000 * (a + 1) + 11 * k);
  return d;
}

LaserValues preset_laser_values() {
  // Power data (output W, frequency Hz, duty %, discharge hours in 0.01 h), command data (feed
  // mm/min, power W, frequency Hz, duty %, gas pressure, nozzle gap, piercing time ms), the
  // error value and the actual output, frequency and duty now.
  LaserValues v;
  v.values = {{278, 1800}, {279, 1000}, {280, 60},  {281, 1250000}, {282, 3000},
              {283, 1750}, {284, 1200}, {285, 55},  {286, 80},      {287, 450},
              {288, 12},   {289, 1795}, {290, 998}, {291, 59}};
  v.comment = "SS400 T6.0 O2 NOZZLE 1.5";
  v.discharge = preset_discharge_block();
  return v;
}

void lay_discharge_block(CncImage& cnc, uint16_t path, const DischargeBlock& d) {
  std::vector<uint8_t> b(lv::block_size, 0);
  b[lv::kind] = d.kind;
  put32(b, lv::date, d.date);
  put32(b, lv::time, d.time);
  for (size_t k = 0; k < 4; ++k) put16(b, lv::words + 2 * k, d.words[k]);
  put16(b, lv::value, d.value);
  for (size_t a = 0; a < 5; ++a)
    for (size_t k = 0; k < 8; ++k)
      put16(b, lv::arrays + lv::array_stride * a + 2 * k, d.arrays[a][k]);
  cnc.path(path).table(lv::discharge_table, b);
}

void lay_laser_value(CncImage& cnc, uint16_t path, uint16_t table, int32_t value) {
  std::vector<uint8_t> b(lv::is_long(table) ? 4 : 2, 0);
  if (b.size() == 4)
    put32(b, 0, static_cast<uint32_t>(value));
  else
    put16(b, 0, static_cast<uint16_t>(value));
  cnc.path(path).table(table, b);
}

void lay_laser_comment(CncImage& cnc, uint16_t path, const std::string& comment) {
  std::vector<uint8_t> text(comment.begin(), comment.end());
  if (text.size() < lv::comment_room) text.resize(lv::comment_room, 0);
  cnc.path(path).table(lv::comment_table, text);
}

void lay_laser_values(CncImage& cnc, uint16_t path, const LaserValues& v) {
  for (const auto& [table, value] : v.values) lay_laser_value(cnc, path, table, value);
  lay_laser_comment(cnc, path, v.comment);
  lay_discharge_block(cnc, path, v.discharge);
  for (const uint16_t table : v.absent) cnc.path(path).absent(table);
}

void add_laser_values(Machine& m) {
  if (m.kind != Preset::laser) return;
  lay_laser_values(m.image, 1, preset_laser_values());
}

}  // namespace kelvo::sim
