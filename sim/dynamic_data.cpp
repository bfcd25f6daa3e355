/*
 * Fills a machine with the values of a CNC at work. add_dynamic_data goes through the machine's
 * paths, takes turning or milling values from dynamic_values, has add_dynamic_tables write them
 * into the image and then adds the parameters and gear signals. These must agree with one another:
 * the speed codes are scaled to a gear 1 maximum of 12000, which parameter 3741 repeats, and the
 * selected gear stands both in the gear tables and in the F bytes.
 */
#include "sim/dynamic_data.h"

#include <cstring>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

// The same position in these three lists means the same spindle, so they must stay in step: the
// third one has its load in 187, its code in 191 and its gear in 189.
constexpr uint16_t load_tables[4] = {119, 120, 187, 188};
constexpr uint16_t code_tables[4] = {123, 124, 191, 192};
constexpr uint16_t gear_tables[4] = {121, 122, 189, 190};

// Copies the values in the host's byte order and pads with zeros up to the size, never cutting:
// three 16-bit values with size 16 give 6 bytes of data and 10 zeros. An empty list skips memcpy,
// as its data pointer may be null.
template <class T>
std::vector<uint8_t> array_of(const std::vector<T>& values, size_t size) {
  std::vector<uint8_t> out(std::max(size, values.size() * sizeof(T)));
  if (!values.empty()) std::memcpy(out.data(), values.data(), values.size() * sizeof(T));
  return out;
}
std::vector<uint8_t> one_long(uint32_t v) { return array_of(std::vector<uint32_t>{v}, 4); }
std::vector<uint8_t> one_word(uint16_t v) { return array_of(std::vector<uint16_t>{v}, 2); }
// Spindles beyond the end of a list read as 0, so a list may be shorter than four.
uint16_t at(const std::vector<uint16_t>& v, size_t i) { return i < v.size() ? v[i] : 0; }

}  // namespace

DynamicValues dynamic_values(Preset preset, uint16_t path) {
  // Paths from 5 up take the milling values even on a turning preset.
  const bool turning = path < 5 && (preset == Preset::lathe || preset == Preset::two_path);
  DynamicValues v;
  v.sequence = turning ? 40 : 120;
  v.feed = turning ? 25 : 200;  // 0.25 mm/rev on a lathe, 200 mm/min on a mill
  v.speed = turning ? 850 : 1200;
  v.blocks = turning ? 18 : 57;
  // Speed codes of the speed: code x 12000 / 16383 (the maximum of gear 1) rounds to the speed.
  const auto code = static_cast<uint16_t>((v.speed * 16383 + 6000) / 12000);
  v.loads = {turning ? uint16_t{14000} : uint16_t{11469}, 0};  // 43 % and 35 % of 32767
  // For 1200 the code is 19665600 / 12000 = 1638, and 1638 x 12000 / 16383 = 1199.8 rounds back to
  // 1200; for 850 it is 1160.
  v.codes = {code, 0};
  v.gears = {1, 0};
  v.speeds = {static_cast<int32_t>(v.speed)};
  v.gains = turning ? std::vector<int32_t>{3000, 3000} : std::vector<int32_t>{3000, 3000, 2500};
  v.currents = turning ? std::vector<int16_t>{38, 22} : std::vector<int16_t>{24, 31, 52};
  v.servo_speeds = turning ? std::vector<int16_t>{0, 412} : std::vector<int16_t>{1650, 0, -40};
  v.programs = {1, 1000};
  v.times = {754, 95};
  // Each value tells its place: 103 is the fourth long of the first block of eight, 203 the fourth
  // of the second block, 32 bytes further on.
  v.feedback = {100, 101, 102, 103, 104, 105, 106, 107, 200, 201, 202, 203, 204, 205, 206, 207};
  v.b_axis = turning;
  return v;
}

void add_dynamic_tables(CncImage& image, uint16_t path, const DynamicValues& v) {
  PathRef p = image.path(path);
  // Both words describe the layout written below: the high word of the speed sits at byte 2 of
  // table 26, and the currents are packed 2 bytes apart. A change to either layout needs its word
  // changed too.
  p.config_word(speed_high_word, 2).config_word(servo_stride_word, 2);
  p.table(14, one_long(static_cast<uint32_t>(v.sequence)));
  p.table(15, one_long(static_cast<uint32_t>(v.feed)));
  // Low word first: 70000 (0x11170) is stored as 0x1170, then 1.
  p.table(26, array_of(std::vector<uint16_t>{static_cast<uint16_t>(v.speed),
                                             static_cast<uint16_t>(v.speed >> 16)},
                       4));
  p.table(109, one_long(v.blocks));
  // All four spindles get their tables, those without a value holding 0, so a reader finds a table
  // for each.
  for (size_t s = 0; s < 4; ++s) {
    p.table(load_tables[s], one_word(at(v.loads, s)));
    p.table(code_tables[s], one_word(at(v.codes, s)));
    p.table(gear_tables[s], one_word(at(v.gears, s)));
  }
  p.table(248, array_of(v.speeds, 16)).table(342, array_of(v.speeds, 16));
  p.table(414, one_word(0)).table(415, one_word(0)).table(416, one_word(0));
  p.table(172, array_of(v.gains, 32));
  p.table(25, array_of(v.currents, 16));
  // The reference in every slot, so that any parameter axis stride finds it.
  p.table(194, array_of(std::vector<int16_t>(512, 200), 1024));
  p.table(173, array_of(v.servo_speeds, 16)).table(193, std::vector<uint8_t>(16, 0));
  p.table(174, std::vector<uint8_t>(8, 0));
  for (uint16_t t = 175; t <= 182; ++t) p.table(t, std::vector<uint8_t>(8, 0));
  // Ten slots, with unused ones left at all ones. The copy has no bound of its own, so at most ten
  // programs may be given.
  std::vector<uint32_t> programs(10, 0xffffffffu);
  std::copy(v.programs.begin(), v.programs.end(), programs.begin());
  p.table(233, array_of(programs, 40));
  // Entries pair up by position with table 233: program 1 has 754, program 1000 has 95.
  p.table(234, array_of(v.times, 40));
  p.table(235, std::vector<uint8_t>(40, 0));
  if (v.b_axis) {
    p.table(255, {0x02, 0x03});
    // Seven words are 14 bytes; the padding brings the table to 16.
    p.table(256, array_of(std::vector<uint16_t>{1, 2, 3000, 0, 4, 5000, 0}, 16));
  }
  p.table(381, std::vector<uint8_t>(4, 0));
  p.table(382, array_of(v.feedback, 64));
}

// Types are 0 for bits, 2 for a word and 3 for a long. The 12000 in 3741 is the divisor used for
// the speed codes in dynamic_values, so the two must change together.
std::vector<ParamSpec> dynamic_params() {
  auto per_spindle = [](uint16_t number, uint8_t type, int32_t v) {
    return ParamSpec{.number = number, .type = type, .kind = ValueKind::per_spindle, .values = {v}};
  };
  return {
      {.number = 3106, .type = 0, .values = {0}},
      {.number = 3107, .type = 0, .values = {0}},
      {.number = 3118, .type = 0, .values = {0}},  // every spindle's speed from table 248
      {.number = 3191, .type = 0, .values = {0}},
      {.number = 3705, .type = 0, .values = {0}},
      {.number = 3706, .type = 0, .values = {0}},
      {.number = 3741, .type = 3, .values = {12000}},
      {.number = 3742, .type = 3, .values = {6000}},
      {.number = 3743, .type = 3, .values = {3000}},
      {.number = 3744, .type = 3, .values = {1500}},
      per_spindle(4006, 0, 0),
      per_spindle(4015, 0, 0),
      per_spindle(4020, 2, 12000),  // speed meter: the maximum speed
      per_spindle(4093, 2, 100),    // load meter: percent at full load
      per_spindle(4127, 2, 100),
      per_spindle(4182, 0, 0),
      per_spindle(4196, 2, 12000),
      per_spindle(4274, 2, 100),
      per_spindle(4279, 2, 100),
      {.number = 9964, .type = 0, .values = {0}},
  };
}

// The paths and their PMC areas must be filled in beforehand, since the loop works from what the
// machine holds at the time of the call.
void add_dynamic_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    add_dynamic_tables(machine.image, p, dynamic_values(machine.kind, p));
    for (const ParamSpec& decl : dynamic_params()) data.default_param(decl);
    // A path without PMC areas gets no signal bytes, as it has no area to put them in.
    if (!data.pmc_areas.empty()) {
      data.pmc_bytes.push_back({'F', 34, {0x01}});  // gear 1 selected
      data.pmc_bytes.push_back({'G', 28, {0x00}});
    }
  }
}

}  // namespace kelvo::sim
