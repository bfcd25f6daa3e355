#include "sim/offset_text_data.h"

#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {

void add_offset_text_data(Machine& machine) {
  // Path 1 of the loader machine ends its lines with LF alone, the two-path lathe with LF CR CR;
  // the others lack the parameter, which reads as clear.
  if (machine.kind != Preset::loader && machine.kind != Preset::two_path) return;
  const int32_t bits = machine.kind == Preset::loader ? offset_text::lf_line_ends : 0;
  machine.path(1).default_param(
      {.number = offset_text::line_end_param, .type = type_bit, .values = {bits}});
}

}  // namespace kelvo::sim
