// The longest tool-life call, on the in-process simulated CNC: cnc_rdgrpid2 for a tool number
// that is in no group walks every group of table 84's maximum (65535) and every tool entry of
// each (255), 16,711,425 entries, when every entry is taken. The record size is 0, so that every
// group is the one record laid (an area of that size does not fit the CNC's address space; the
// reads per entry are the same wherever the records lie). The argument picks the form:
//   0: a machining centre, 16-bit tool numbers, the record in the table space, entries of
//      status 1;
//   1: a machining centre, 8-digit tool numbers with wide offsets, the record in the CNC window
//      (each word and long read until two readings agree) with its entries at odd addresses
//      (unaligned pieces), every byte 0xff (each piece checked against the link register);
//   2: a lathe with 32-bit tool numbers, otherwise as 1.
// "transfers/call" counts the board transfers of one call, "transfers/entry" per tool entry.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"
#include "sim/pmc_builder.h"
#include "sim/sim_board.h"
#include "sim/tool_life_data.h"

namespace {

using namespace kelvo;

constexpr uint16_t max_groups = 0xffff;
constexpr uint8_t max_tools = 0xff;

enum class form { mill, mill_wide, lathe_wide };

// A CNC whose tool-life area has the largest header, in the form given.
sim::CncImage tool_life_cnc(form f) {
  const bool mill = f != form::lathe_wide;
  const bool wide = f != form::mill;
  sim::CncImage cnc = mill ? sim::CncImage::mill() : sim::CncImage::lathe();
  sim::ParamBuilder(cnc)
      .add({.number = 9968, .type = 1, .values = {1}})
      .add({.number = 9985, .type = 1, .values = {mill && wide ? 0x20 : 0}})
      .build();
  sim::PmcBuilder(cnc).area('R', 0, 100);
  sim::PathRef path = cnc.path(1);
  if (wide) path.config_word(6, 401);  // more than 400 offsets: wide numbers
  sim::ToolLifeBuilder(
      cnc, 1, {.mill = mill, .eight_digit = mill && wide, .max_groups = 1, .max_tools = max_tools})
      .build();
  path.table_word(84, 0, max_groups).table_word(84, 2, 0);
  const uint32_t record = mill ? 9 + max_tools * (wide ? 8u : 4u) : 8 + max_tools * 4u;
  if (wide) {
    // Mill entries start at +9, lathe numbers at +8: an even record start, or an odd one.
    const uint32_t at = path.alloc_window(record + 1) + (mill ? 0 : 1);
    path.window_bytes(at, std::vector<uint8_t>(record, 0xff));
    path.entry(85, static_cast<uint16_t>(record), cnc.window_space_code, path.window_offset() + at);
  } else {
    path.table_bytes(85, 0, std::vector<uint8_t>(record, 0x55));  // status 1, tool 5461
  }
  return cnc;
}

void BM_GroupOfAbsentTool(benchmark::State& state) {
  bench::AttachedLibrary library(tool_life_cnc(static_cast<form>(state.range(0))));
  if (!library.opened()) {
    state.SkipWithError("the library did not attach or open a handle");
    return;
  }
  kv_tlife_grpid2 id{};
  const uint64_t before = library.sim().transfers();
  for (auto _ : state) {
    if (cnc_rdgrpid2(library.handle(), 9999, &id) != 4) {  // in no group
      state.SkipWithError("the walk did not end with the tool in no group");
      break;
    }
    benchmark::DoNotOptimize(id);
  }
  const double per_call = static_cast<double>(library.sim().transfers() - before) /
                          static_cast<double>(state.iterations());
  state.counters["transfers/call"] = per_call;
  state.counters["transfers/entry"] = per_call / (double{max_groups} * max_tools);
}
BENCHMARK(BM_GroupOfAbsentTool)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
