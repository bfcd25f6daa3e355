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

std::optional<std::vector<uint8_t>> pm_codes(std::string_view text) {
  // The character of each code; codes 46, 48 and 49 have none, and 'O' and ';' have two codes
  // each, of which the first is used.
  static constexpr char characters[] =
      "0123456789-.ONGXYZUVWEFSTMIJKRLDHPQABCO;%/()# \0,\0\0+[]\"$&'*;<@>?=";
  static_assert(sizeof characters == 65);
  constexpr uint8_t hex_switch = 57;
  std::vector<uint8_t> out;
  for (char c : text) {
    const auto code = std::find(characters, characters + 64, c) - characters;
    if (c == '\0' || code == 64 || code == hex_switch) return std::nullopt;
    out.push_back(static_cast<uint8_t>(code));
  }
  return out;
}

std::vector<uint8_t> pm_item_record(const PmItemSpec& s) {
  std::vector<uint8_t> r(pm_item_size, 0);
  r[1] = s.kind;
  std::copy_n(s.codes.begin(), std::min<size_t>(s.codes.size(), 50), r.begin() + 2);
  r[53] = s.length;
  r[54] = static_cast<uint8_t>(s.value1);
  r[55] = static_cast<uint8_t>(s.value1 >> 8);
  r[56] = static_cast<uint8_t>(s.value2);
  r[57] = static_cast<uint8_t>(s.value2 >> 8);
  return r;
}

std::vector<uint8_t> pm_machine_name_record(const PmNameSpec& s) {
  std::vector<uint8_t> r(pm_machine_name_size, 0);
  std::copy_n(s.bytes.begin(), std::min<size_t>(s.bytes.size(), 50), r.begin() + 1);
  r[52] = s.length;
  return r;
}

std::vector<uint8_t> pm_cnc_name_record(const PmNameSpec& s) {
  std::vector<uint8_t> r(pm_cnc_name_size, '!');
  std::copy_n(s.bytes.begin(), std::min<size_t>(s.bytes.size(), pm_cnc_name_size), r.begin());
  return r;
}

void add_pm_tables(PathRef path, const std::vector<PmItemSpec>& items,
                   const std::vector<PmNameSpec>& machine_names,
                   const std::vector<PmNameSpec>& cnc_names) {
  std::vector<uint8_t> t481(10 * pm_item_size, 0), t482(10 * pm_machine_name_size, 0),
      t483(10 * pm_cnc_name_size, '!');
  auto lay = [](std::vector<uint8_t>& table, uint32_t size, uint16_t number,
                const std::vector<uint8_t>& record) {
    std::copy(record.begin(), record.end(), table.begin() + size * (number - 1u));
  };
  for (const PmItemSpec& s : items) lay(t481, pm_item_size, s.number, pm_item_record(s));
  for (const PmNameSpec& s : machine_names)
    lay(t482, pm_machine_name_size, s.number, pm_machine_name_record(s));
  for (const PmNameSpec& s : cnc_names)
    lay(t483, pm_cnc_name_size, s.number, pm_cnc_name_record(s));
  path.table(481, t481).table(482, t482).table(483, t483);
}

void add_pm_data(Machine& machine) {
  // Item 1 "TOOL" (kind 1, 500 of 1000), machine name 1 "SPDL", CNC name 1 "PM1".
  const std::vector<uint8_t> tool = *pm_codes("TOOL"), spdl = *pm_codes("SPDL");
  add_pm_tables(
      machine.image.path(1),
      {{.number = 1, .kind = 1, .codes = tool, .length = 4, .value1 = 1000, .value2 = 500}},
      {{.number = 1, .bytes = spdl, .length = 4}}, {{.number = 1, .bytes = {'P', 'M', '1'}}});
}

}  // namespace kelvo::sim
