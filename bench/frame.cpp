// The cost of the frame of the exported calls by trace level, on the in-process simulated mill:
// small calls that succeed, at levels 0 (nothing traced), 1 (errors only: a call that succeeds
// formats nothing) and 3 (the call line of every call, written to a trace file). The argument
// of each benchmark is the level. "transfers/call" counts the board transfers one call makes.
// With repetitions, the "min" statistic is the steadiest figure on a loaded machine:
//   bench_frame --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/attached_library.h"
#include "core/trace_log.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"
#include "sim/pmc_builder.h"
#include "sim/sim_board.h"

namespace {

using namespace kelvo;

// The library attached to the board, a handle open, and the trace file in a folder of its own.
sim::CncImage frame_cnc() {
  sim::CncImage cnc = sim::CncImage::mill();
  sim::ParamBuilder(cnc).add({.number = 9968, .type = 1, .values = {1}}).build();
  sim::PmcBuilder(cnc).area('R', 0, 100);
  return cnc;
}

class Library {
 public:
  Library() : attached_(frame_cnc()) {}
  bool ready() const { return attached_.opened() && !core::trace_file_path().empty(); }
  uint16_t handle() const { return attached_.handle(); }
  sim::SimBoard& sim() { return attached_.sim(); }

 private:
  kelvo::bench::AttachedLibrary attached_;
};

// Runs `call` (answering 0) at the level given as the benchmark's argument.
template <class Call>
void at_level(benchmark::State& state, Call call) {
  Library library;
  if (!library.ready()) {
    state.SkipWithError("the library did not attach or open a handle with a trace file");
    return;
  }
  core::set_trace_level(static_cast<uint16_t>(state.range(0)));
  const uint64_t before = library.sim().transfers();
  for (auto _ : state) {
    if (call(library.handle()) != 0) {
      state.SkipWithError("the call failed");
      break;
    }
  }
  state.counters["transfers/call"] =
      benchmark::Counter(static_cast<double>(library.sim().transfers() - before) /
                         static_cast<double>(state.iterations()));
}

// The levels, and the fastest repetition beside the mean and the median.
void levels(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->Arg(3)->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// The frame and its link check around a worker that reads nothing from the board.
void BM_GetDetailError(benchmark::State& state) {
  kv_detail_error detail{};
  at_level(state, [&](uint16_t h) {
    const int16_t rc = cnc_getdtailerr(h, &detail);
    benchmark::DoNotOptimize(detail);
    return rc;
  });
}
BENCHMARK(BM_GetDetailError)->Apply(levels);

// A worker with its own link checks at entry and exit.
void BM_GetPath(benchmark::State& state) {
  int16_t path = 0, highest = 0;
  at_level(state, [&](uint16_t h) {
    const int16_t rc = cnc_getpath(h, &path, &highest);
    benchmark::DoNotOptimize(path);
    return rc;
  });
}
BENCHMARK(BM_GetPath)->Apply(levels);

// Four PMC bytes, seven arguments in the call line.
void BM_ReadPmcRange(benchmark::State& state) {
  uint8_t record[12] = {};
  at_level(state, [&](uint16_t h) {
    const int16_t rc = pmc_rdpmcrng(h, 5, 0, 10, 13, sizeof record, record);
    benchmark::DoNotOptimize(record);
    return rc;
  });
}
BENCHMARK(BM_ReadPmcRange)->Apply(levels);

}  // namespace
