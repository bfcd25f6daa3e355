// The dynamic data of the simulated machines: what the dynamic-data, feed, spindle, servo and
// axis-data calls read (feed, spindle speed and loads, sequence number, servo loop gains and
// currents, processing times, the servo feedback block), laid over a preset image.
//
//   sim::DynamicValues v = sim::dynamic_values(sim::Preset::mill);
//   v.feed = 350;
//   sim::add_dynamic_tables(cnc, 1, v);                      // tables of path 1
//   for (const auto& decl : sim::dynamic_params(false)) ...  // the weights and gear maxima
#pragma once

#include <cstdint>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/param_builder.h"

namespace kelvo::sim {

struct Machine;
enum class Preset : uint8_t;

// Config block words the readers use: the high word of the actual speed (table 26) and the axis
// stride of the servo current and flag tables (25, 193).
inline constexpr uint32_t speed_high_word = 0x12;
inline constexpr uint32_t servo_stride_word = 0x00;

struct DynamicValues {
  int32_t sequence = 0;               // table 14
  int32_t feed = 0;                   // table 15
  uint32_t speed = 0;                 // table 26, low and high word
  uint32_t blocks = 0;                // table 109
  std::vector<uint16_t> loads;        // per spindle: tables 119, 120, 187, 188
  std::vector<uint16_t> codes;        // speed codes: 123, 124, 191, 192
  std::vector<uint16_t> gears;        // 121, 122, 189, 190
  std::vector<int32_t> speeds;        // tables 248 and 342, one i32 per spindle
  std::vector<int32_t> gains;         // per axis: table 172
  std::vector<int16_t> currents;      // table 25 (reference 200 in table 194)
  std::vector<int16_t> servo_speeds;  // table 173
  std::vector<uint32_t> programs;     // table 233 (the rest all ones), times 234, values 235
  std::vector<uint32_t> times;
  std::vector<uint32_t> feedback;  // 16 values of table 382
  bool b_axis = false;             // tables 255 and 256 with both entries valid
};

// The values of one path of a preset (turning presets: a lathe's feed per revolution).
DynamicValues dynamic_values(Preset preset, uint16_t path);
// The tables of `path`, with the config words above set.
void add_dynamic_tables(CncImage& image, uint16_t path, const DynamicValues& v);
// The parameters the spindle readers use (gear maxima, meter weights, speed table choice).
std::vector<ParamSpec> dynamic_params();
// Everything on a kelvo-sim machine: tables into its image, parameters declared where the
// path lacks them, and the gear signals of the paths with a PMC of their own.
void add_dynamic_data(Machine& machine);

}  // namespace kelvo::sim
