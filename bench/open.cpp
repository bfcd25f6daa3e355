// The cost of opening and freeing a handle on the simulated one-path mill: cnc_allclibhndl2 and
// cnc_freelibhndl. "transfers/open" counts the board transfers one open and free make (the
// per-node caches are filled by the first open only, as in a long-running process).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "core/library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"
#include "sim/sim_board.h"

namespace {

using namespace kelvo;

constexpr uint32_t bench_module_handle = 0x10000000;

class Library {
 public:
  Library() : board_(std::make_shared<sim::SimBoard>()) {
    board_->set_logging(false);
    sim::CncImage cnc = sim::CncImage::mill();
    sim::ParamBuilder(cnc).add({.number = 9968, .type = 1, .values = {1}}).build();
    cnc.write_to(board_->node(0));
    board_->install();
    // No trace file: none of the trace folders is known.
    for (platform::Folder f :
         {platform::Folder::CommonAppData, platform::Folder::Windows, platform::Folder::DriveDRoot})
      platform::set_folder(f, "");
    attached_ = core::process_attach(bench_module_handle) == 1;
  }
  ~Library() {
    core::process_detach();
    board_->uninstall();
    platform::reset_folders();
  }
  bool attached() const { return attached_; }
  sim::SimBoard& sim() { return *board_; }

 private:
  std::shared_ptr<sim::SimBoard> board_;
  bool attached_ = false;
};

void BM_OpenAndFree(benchmark::State& state) {
  Library library;
  if (!library.attached()) {
    state.SkipWithError("the library did not attach");
    return;
  }
  uint16_t h = 0;
  if (cnc_allclibhndl2(0, &h) != 0 || cnc_freelibhndl(h) != 0) {  // fills the node's caches
    state.SkipWithError("the open failed");
    return;
  }
  const uint64_t before = library.sim().transfers();
  for (auto _ : state) {
    if (cnc_allclibhndl2(0, &h) != 0) {
      state.SkipWithError("the open failed");
      break;
    }
    benchmark::DoNotOptimize(h);
    cnc_freelibhndl(h);
  }
  state.counters["transfers/open"] =
      benchmark::Counter(static_cast<double>(library.sim().transfers() - before) /
                         static_cast<double>(state.iterations()));
}
BENCHMARK(BM_OpenAndFree);

// The first open of a node in the process, which also fills the node's caches.
void BM_FirstOpenOfANode(benchmark::State& state) {
  uint64_t transfers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto library = std::make_unique<Library>();
    const uint64_t before = library->sim().transfers();
    state.ResumeTiming();
    uint16_t h = 0;
    if (cnc_allclibhndl2(0, &h) != 0) {
      state.SkipWithError("the open failed");
      break;
    }
    cnc_freelibhndl(h);
    state.PauseTiming();
    transfers += library->sim().transfers() - before;
    library.reset();
    state.ResumeTiming();
  }
  state.counters["transfers/open"] =
      benchmark::Counter(static_cast<double>(transfers) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FirstOpenOfANode);

}  // namespace
