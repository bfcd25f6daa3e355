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

}  // namespace

void add_cutting_condition_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    if (p > 4) continue;  // the loader paths select no cutting conditions
    PathData& declared = data;
    auto declare = [&declared](uint16_t number, uint8_t type, std::vector<int32_t> values) {
      if (declared.param(number) != nullptr) return;
      const ValueKind kind = values.size() > 1 ? ValueKind::per_axis : ValueKind::one;
      declared.set_param(
          {.number = number, .type = type, .kind = kind, .values = std::move(values)});
    };
    declare(9909, type_byte, {0x18});  // the selection functions, with the 0x1c fields
    declare(9978, type_byte, {0x04});  // value 2 of the first function
    // The first function: set 1 in the even parameters, set 2 in the odd ones (one above).
    for (int32_t set = 0; set < 2; ++set) {
      const auto n = [set](int base) { return static_cast<uint16_t>(base + set); };
      const int32_t f = set == 0 ? 1 : 2;  // set 2 is the finishing set: slower, gentler
      declare(n(13610), type_long, {6000 / f});
      declare(n(13612), type_byte, {set == 0 ? 3 : 1});
      declare(n(13614), type_long, eight(1200 / f, 100));
      declare(n(13616), type_long, eight(800 / f, 50));
      declare(n(13618), type_byte, {set == 0 ? 2 : 5});
      declare(n(13620), type_long, eight(64 / f, 8));
      declare(n(13622), type_word, eight(40 * f, 4));
      declare(n(13624), type_word, eight(16 * f, 2));
      declare(n(13626), type_long, eight(12000 / f, 1000));
      // The second function's sets.
      declare(n(13660), type_long, eight(5000 / f, 250));
      declare(n(13662), type_long, {set == 0 ? 250 : 120});
      declare(n(13664), type_long, eight(1000 / f, 100));
      declare(n(13666), type_long, eight(600 / f, 50));
      declare(n(13668), type_byte, {set == 0 ? 2 : 4});
      declare(n(13670), type_long, eight(48 / f, 6));
      declare(n(13672), type_long, eight(20 * f, 2));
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
