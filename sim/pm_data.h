// The PM items of a simulated CNC: tables 481 (items), 482 (machine item names) and 483 (CNC
// item names), ten records each, written by sim/pm_handlers.h. An item record (62 bytes) holds
// the kind byte at 1, the codes at 2 to 51, their text length at 53 and the two values at 54
// and 56; a machine name record (53 bytes) the codes at 1 to 50 and their text length at 52;
// a CNC name record (25 bytes) its text bytes.
//
//   sim::add_pm_tables(cnc.path(1), {{.number = 1, .kind = 2, .codes = *sim::pm_codes("XY"),
//                                     .length = 2}});
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

struct PmItemSpec {
  uint16_t number = 1;         // 1 to 10
  uint8_t kind = 0;            // the kind byte (bit 7: the sign flag)
  std::vector<uint8_t> codes;  // one-byte character codes, at most 50
  uint8_t length = 0;          // the text bytes the codes yield
  uint16_t value1 = 0, value2 = 0;
};
struct PmNameSpec {
  uint16_t number = 1;
  std::vector<uint8_t> bytes;  // the codes (machine names) or the record's bytes (CNC names)
  uint8_t length = 0;          // machine names: the text bytes the codes yield
};

// The text bytes a run of one-byte codes yields: one per character, two per four digits after
// the switch code 57.
uint8_t pm_text_length(const uint8_t* codes, uint32_t n);

// The one-byte codes of an ASCII text, one per character; nullopt when a character has none.
// '*' has none either: its code is the switch to double-byte characters.
std::optional<std::vector<uint8_t>> pm_codes(std::string_view text);

// One record of each table: 62 bytes of 481, 53 of 482, 25 of 483 (the name, then '!').
inline constexpr uint32_t pm_item_size = 62, pm_machine_name_size = 53, pm_cnc_name_size = 25;
std::vector<uint8_t> pm_item_record(const PmItemSpec& item);
std::vector<uint8_t> pm_machine_name_record(const PmNameSpec& name);
std::vector<uint8_t> pm_cnc_name_record(const PmNameSpec& name);

void add_pm_tables(PathRef path, const std::vector<PmItemSpec>& items = {},
                   const std::vector<PmNameSpec>& machine_names = {},
                   const std::vector<PmNameSpec>& cnc_names = {});

struct Machine;
// The presets' PM items on path 1.
void add_pm_data(Machine& machine);

}  // namespace kelvo::sim
