#include "sim/ncdata_data.h"

#include <vector>

#include "sim/param_builder.h"

namespace kelvo::sim {
namespace {

// n values: the first ones given, the rest repeating the last.
std::vector<int32_t> per_axis(uint16_t n, std::vector<int32_t> values) {
  values.resize(n, values.back());
  return values;
}

void add_path(CncImage& cnc, uint16_t p) {
  const SystemInfo& info = cnc.path(p).info();
  const bool lathe = info.machining_kind == 2;
  const uint16_t axes = info.controlled_axes;
  const uint16_t spindles = info.spindles < 2 ? 2 : info.spindles;
  std::vector<int32_t> names =
      lathe ? std::vector<int32_t>{'X', 'Z', 'C'} : std::vector<int32_t>{'X', 'Y', 'Z'};
  names.resize(axes, 'A');

  ParamBuilder params(cnc, p);
  params
      // Settings: the data setting flags, the I/O channel and the sequence number step.
      .add({.number = 0, .type = 0, .setting = true, .values = {0x01}})
      .add({.number = 20, .type = 1, .setting = true, .values = {4}})
      .add({.number = 3216, .type = 2, .setting = true, .values = {10}})
      // Axes: names, per-axis flags, stroke limits, rapid traverse, servo loop gain.
      .add({.number = 1001, .type = 0, .values = {0x00}})
      .add({.number = 1020, .type = 1, .kind = ValueKind::per_axis, .values = names})
      .add({.number = 1006, .type = 0, .kind = ValueKind::per_axis, .values = per_axis(axes, {0})})
      .add({.number = 1320,
            .type = 3,
            .kind = ValueKind::per_axis,
            .values = per_axis(axes, {520000, 410000, 10000})})
      .add({.number = 1321,
            .type = 3,
            .kind = ValueKind::per_axis,
            .values = per_axis(axes, {-20000, -10000, -480000})})
      .add({.number = 1420,
            .type = 3,
            .kind = ValueKind::per_axis,
            .values = per_axis(axes, {lathe ? 20000 : 36000, 36000, 24000})})
      .add({.number = 1825,
            .type = 2,
            .kind = ValueKind::per_axis,
            .values = per_axis(axes, {3000, 3000, 2500}),
            .strided = true})
      // Spindles: maximum spindle speed, maximum motor speed.
      .add({.number = 3741,
            .type = 3,
            .kind = ValueKind::per_spindle,
            .values = per_axis(spindles, {lathe ? 4500 : 12000, 6000})})
      .add({.number = 4020,
            .type = 2,
            .kind = ValueKind::per_spindle,
            .values = per_axis(spindles, {lathe ? 6000 : 12000, 6000})})
      // The password parameters (no password set) and the keyword that guards them.
      .add({.number = 3210, .type = 3, .values = {0}})
      .add({.number = 3211, .type = 3, .values = {0}})
      // Part counters: parts machined, total parts, parts required.
      .add({.number = 6711, .type = 3, .values = {1234}})
      .add({.number = 6712, .type = 3, .values = {56789}})
      .add({.number = 6713, .type = 3, .values = {2000}})
      // The option byte: bit 0 opens the optional calls (high-speed parameters, ...).
      .add({.number = 9968, .type = 1, .values = {0x01}})
      .add({.number = 3207, .type = 0, .values = {0x01}})  // four operator message kinds
      .build();

  DiagBuilder diag(cnc, p);
  diag
      // Alarm and state bits: bit 5 of diagnosis 0 (the in-position check).
      .add({.number = 0, .type = 0, .bit = 5, .values = {0x20}})
      .add({.number = 1, .type = 0, .values = {0x00}})
      // Servo: position errors and motor temperatures.
      .add({.number = 300, .type = 3, .per_axis = true, .values = per_axis(axes, {12, -8, 3})})
      .add({.number = 308, .type = 1, .per_axis = true, .values = per_axis(axes, {34, 35, 31})})
      // Spindle motor temperature.
      .add({.number = 403, .type = 1, .values = {41}})
      .build();
}

}  // namespace

void add_ncdata_data(CncImage& cnc) {
  for (uint16_t p = 1; p <= CncImage::max_paths; ++p) {
    if (cnc.has_path(p)) add_path(cnc, p);
  }
}

}  // namespace kelvo::sim
