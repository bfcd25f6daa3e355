#include "sim/param_diag_data.h"

#include <vector>

#include "sim/param_builder.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

// n values: the first ones given, the rest repeating the last.
std::vector<int32_t> per_axis(uint16_t n, std::vector<int32_t> values) {
  values.resize(n, values.back());
  return values;
}

struct PathDecls {
  std::vector<ParamSpec> params;
  std::vector<DiagSpec> diagnosis;
};

PathDecls path_decls(const SystemInfo& info) {
  const bool lathe = info.machining_kind == 2;
  const uint16_t axes = info.controlled_axes;
  const uint16_t spindles = info.spindles < 2 ? 2 : info.spindles;
  std::vector<int32_t> names =
      lathe ? std::vector<int32_t>{'X', 'Z', 'C'} : std::vector<int32_t>{'X', 'Y', 'Z'};
  names.resize(axes, 'A');

  PathDecls d;
  d.params = {
      // Settings: the data setting flags, the I/O channel and the sequence number step.
      {.number = 0, .type = 0, .setting = true, .values = {0x01}},
      {.number = 20, .type = 1, .setting = true, .values = {4}},
      {.number = 3216, .type = 2, .setting = true, .values = {10}},
      // Axes: names, per-axis flags, stroke limits, rapid traverse, servo loop gain.
      {.number = 1001, .type = 0, .values = {0x00}},
      {.number = 1020, .type = 1, .kind = ValueKind::per_axis, .values = names},
      {.number = 1006, .type = 0, .kind = ValueKind::per_axis, .values = per_axis(axes, {0})},
      {.number = 1320,
       .type = 3,
       .kind = ValueKind::per_axis,
       .values = per_axis(axes, {520000, 410000, 10000})},
      {.number = 1321,
       .type = 3,
       .kind = ValueKind::per_axis,
       .values = per_axis(axes, {-20000, -10000, -480000})},
      {.number = 1420,
       .type = 3,
       .kind = ValueKind::per_axis,
       .values = per_axis(axes, {lathe ? 20000 : 36000, 36000, 24000})},
      {.number = 1825,
       .type = 2,
       .kind = ValueKind::per_axis,
       .values = per_axis(axes, {3000, 3000, 2500}),
       .strided = true},
      // Spindles: maximum spindle speed, maximum motor speed.
      {.number = 3741,
       .type = 3,
       .kind = ValueKind::per_spindle,
       .values = per_axis(spindles, {lathe ? 4500 : 12000, 6000})},
      {.number = 4020,
       .type = 2,
       .kind = ValueKind::per_spindle,
       .values = per_axis(spindles, {lathe ? 6000 : 12000, 6000})},
      // The password parameters (no password set) and the keyword that guards them.
      {.number = 3210, .type = 3, .values = {0}},
      {.number = 3211, .type = 3, .values = {0}},
      // Part counters: parts machined, total parts, parts required.
      {.number = 6711, .type = 3, .values = {1234}},
      {.number = 6712, .type = 3, .values = {56789}},
      {.number = 6713, .type = 3, .values = {2000}},
      // The option byte: bit 0 opens the optional calls (high-speed parameters, ...).
      {.number = 9968, .type = 1, .values = {0x01}},
  };
  d.diagnosis = {
      // Alarm and state bits: bit 5 of diagnosis 0 (the in-position check).
      {.number = 0, .type = 0, .bit = 5, .values = {0x20}},
      {.number = 1, .type = 0, .values = {0x00}},
      // Servo: position errors and motor temperatures.
      {.number = 300, .type = 3, .per_axis = true, .values = per_axis(axes, {12, -8, 3})},
      {.number = 308, .type = 1, .per_axis = true, .values = per_axis(axes, {34, 35, 31})},
      // Spindle motor temperature.
      {.number = 403, .type = 1, .values = {41}},
  };
  return d;
}

}  // namespace

void add_param_diag_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    const PathDecls d = path_decls(machine.image.path(p).info());
    for (const ParamSpec& decl : d.params) data.default_param(decl);
    for (const DiagSpec& decl : d.diagnosis) data.default_diag(decl);
  }
}

}  // namespace kelvo::sim
