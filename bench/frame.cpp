// The cost of the frame of the exported calls by trace level, on the in-process simulated mill:
// small calls that succeed, at levels 0 (nothing traced), 1 (errors only: a call that succeeds
// formats nothing) and 3 (the call line of every call, written to a trace file). The argument
// of each benchmark is the level. "transfers/call" counts the board transfers one call makes.
// With repetitions, the "min" statistic is the steadiest figure on a loaded machine:
//   bench_frame --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/library.h"
#include "core/trace_log.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"
#include "sim/pmc_builder.h"
#include "sim/sim_board.h"

namespace {

using namespace kelvo;

constexpr uint32_t bench_module_handle = 0x10000000;

// The library attached to the board, a handle open, and the trace file in a folder of its own.
class Library {
 public:
  Library() : board_(std::make_shared<sim::SimBoard>()) {
    board_->set_logging(false);
    sim::CncImage cnc = sim::CncImage::mill();
    sim::ParamBuilder(cnc).add({.number = 9968, .type = 1, .values = {1}}).build();
    sim::PmcBuilder(cnc).area('R', 0, 100);
    cnc.write_to(board_->node(0));
    board_->install();
    std::string folder = (std::filesystem::temp_directory_path() / "kelvo-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) != nullptr) folder_ = folder;
    platform::set_folder(platform::Folder::CommonAppData, folder_);
    attached_ = core::process_attach(bench_module_handle) == 1;
    opened_ = attached_ && cnc_allclibhndl2(0, &handle_) == 0;
  }
  ~Library() {
    if (opened_) cnc_freelibhndl(handle_);
    core::process_detach();
    board_->uninstall();
    platform::reset_folders();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  bool ready() const { return opened_ && !core::trace_file_path().empty(); }
  uint16_t handle() const { return handle_; }
  sim::SimBoard& sim() { return *board_; }

 private:
  std::shared_ptr<sim::SimBoard> board_;
  std::string folder_;
  bool attached_ = false;
  bool opened_ = false;
  uint16_t handle_ = 0;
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
