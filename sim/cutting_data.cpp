#include "sim/cutting_data.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

// Eight values from `first`, `step` apart (one per axis of the condition set).
std::vector<int32_t> eight(int32_t first, int32_t step) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < 8; ++i) out.push_back(first + i * step);
  return out;
}

// A parameter of both stored sets of a selection function: one value (step -1) or eight.
struct StoredValue {
  uint16_t number;  // set 1's; set 2's is one above
  uint8_t type;
  int32_t first[2];  // set 1, set 2
  int32_t step;
};
constexpr StoredValue stored_values[] = {
    // The first function (table 476).
    {13610, type_long, {6000, 3000}, -1},
    {13612, type_byte, {3, 1}, -1},
    {13614, type_long, {1200, 600}, 100},
    {13616, type_long, {800, 400}, 50},
    {13618, type_byte, {2, 5}, -1},
    {13620, type_long, {64, 32}, 8},
    {13622, type_word, {40, 80}, 4},
    {13624, type_word, {16, 32}, 2},
    {13626, type_long, {12000, 6000}, 1000},
    // The second function (table 477).
    {13660, type_long, {5000, 2500}, 250},
    {13662, type_long, {250, 120}, -1},
    {13664, type_long, {1000, 500}, 100},
    {13666, type_long, {600, 300}, 50},
    {13668, type_byte, {2, 4}, -1},
    {13670, type_long, {48, 24}, 6},
    {13672, type_long, {20, 40}, 2},
};

}  // namespace

void add_cutting_condition_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    if (p > 4) continue;  // the loader paths select no cutting conditions
    PathData& declared = data;
    auto declare = [&declared](uint16_t number, uint8_t type, std::vector<int32_t> values) {
      const ValueKind kind = values.size() > 1 ? ValueKind::per_axis : ValueKind::one;
      declared.default_param(
          {.number = number, .type = type, .kind = kind, .values = std::move(values)});
    };
    declare(9909, type_byte, {0x18});  // the selection functions, with the 0x1c fields
    declare(9978, type_byte, {0x04});  // value 2 of the first function
    // The stored sets: set 1 in the even parameters, set 2 (the finishing set: slower,
    // gentler) in the odd ones one above.
    for (const StoredValue& v : stored_values)
      for (int32_t set = 0; set < 2; ++set) {
        const auto number = static_cast<uint16_t>(v.number + set);
        const int32_t first = v.first[set];
        declare(number, v.type, v.step < 0 ? std::vector<int32_t>{first} : eight(first, v.step));
      }
    // No parameter records in the sets; the selected set of each function.
    for (uint16_t n : {13628, 13629, 13674, 13675}) declare(n, type_word, {0});
    declare(13634, type_byte, {1});
    declare(13680, type_byte, {1});
    // The machine parameters of the derived sets (types 3 and 13).
    declare(1432, type_long, eight(10000, 0));  // the maximum cutting feed
    declare(1730, type_word, {3000});
    declare(1731, type_long, {50});
    declare(1769, type_word, eight(32, 0));
    declare(1770, type_long, {24000});
    declare(1771, type_word, {40});
    declare(1772, type_byte, {2});
    declare(1783, type_word, eight(100, 0));
    declare(1785, type_word, eight(50, 0));
    declare(1788, type_long, eight(1000, 0));
    declare(1789, type_long, eight(700, 0));
    declare(1790, type_byte, {3});
    declare(8400, type_long, {24000});
    declare(8401, type_long, {40});
    declare(8410, type_long, eight(900, 0));
    declare(8416, type_long, {200});
    declare(8470, type_word, eight(60, 0));
    declare(19510, type_word, eight(40, 0));
    declare(19522, type_long, eight(900, 0));
    declare(19523, type_long, eight(600, 0));
    declare(19524, type_byte, {2});
    // Both functions enabled (the second without per-axis derived feeds).
    machine.image.path(p).table(476, {0x08}).table(477, {0x01}).table(478, {0x00});
  }
}

}  // namespace kelvo::sim
