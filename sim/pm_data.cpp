#include "sim/pm_data.h"

#include <algorithm>

#include "sim/presets.h"

namespace kelvo::sim {

uint8_t pm_text_length(const uint8_t* codes, uint32_t n) {
  uint32_t length = 0, digits = 0;
  bool hex = false;
  for (uint32_t i = 0; i < n; ++i) {
    if (codes[i] == 57) {
      hex = !hex;
      digits = 0;
    } else if (hex) {
      if (++digits == 4) {
        length += 2;
        digits = 0;
      }
    } else {
      ++length;
    }
  }
  return static_cast<uint8_t>(length);
}

void add_pm_tables(PathRef path, const std::vector<PmItemSpec>& items,
                   const std::vector<PmNameSpec>& machine_names,
                   const std::vector<PmNameSpec>& cnc_names) {
  std::vector<uint8_t> t481(620, 0), t482(530, 0), t483(250, '!');
  for (const PmItemSpec& s : items) {
    uint8_t* r = &t481[62u * (s.number - 1)];
    r[1] = s.kind;
    std::copy_n(s.codes.begin(), std::min<size_t>(s.codes.size(), 50), r + 2);
    r[53] = s.length;
    r[54] = static_cast<uint8_t>(s.value1);
    r[55] = static_cast<uint8_t>(s.value1 >> 8);
    r[56] = static_cast<uint8_t>(s.value2);
    r[57] = static_cast<uint8_t>(s.value2 >> 8);
  }
  for (const PmNameSpec& s : machine_names) {
    uint8_t* r = &t482[53u * (s.number - 1)];
    std::copy_n(s.bytes.begin(), std::min<size_t>(s.bytes.size(), 50), r + 1);
    r[52] = s.length;
  }
  for (const PmNameSpec& s : cnc_names) {
    uint8_t* r = &t483[25u * (s.number - 1)];
    std::copy_n(s.bytes.begin(), std::min<size_t>(s.bytes.size(), 25), r);
  }
  path.table(481, t481).table(482, t482).table(483, t483);
}

void add_pm_data(Machine& machine) {
  // Item 1 "TOOL" (kind 1, 500 of 1000), machine name 1 "SPDL", CNC name 1 "PM1".
  const std::vector<uint8_t> tool = {24, 12, 12, 30}, spdl = {23, 33, 31, 30};
  add_pm_tables(
      machine.image.path(1),
      {{.number = 1, .kind = 1, .codes = tool, .length = 4, .value1 = 1000, .value2 = 500}},
      {{.number = 1, .bytes = spdl, .length = 4}}, {{.number = 1, .bytes = {'P', 'M', '1', '!'}}});
}

}  // namespace kelvo::sim
