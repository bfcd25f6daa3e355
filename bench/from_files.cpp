// cnc_fromsave and cnc_fromload of a 4-page FROM file (512 KB and the head) with the CNC in
// process: the simulated CNC serves the mailbox on the library's writes. The stream is read
// and given in 64 KB steps; the load goes back into a module of its own. The waits run on a
// fake clock. Reports bytes per second and board transfers per byte.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/attached_library.h"
#include "bench/from_steps.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/from_handlers.h"
#include "sim/presets.h"

namespace {

using namespace kelvo;

using bench::from_stream_bytes;
using bench::load_from_stream;
using bench::save_from_stream;

sim::Machine machine() {
  sim::Machine m = sim::make_machine(sim::Preset::loader);
  sim::add_from_module(m.image, m.from_modules,
                       {.id = 3,
                        .slot = 8,
                        .ident = "BENCHROM",
                        .files = {{.name = "BIG4", .pages = 4, .file_word = 0x3030}}});
  sim::add_from_module(m.image, m.from_modules, {.id = 4, .slot = 9, .ident = "LOADHERE"});
  return m;
}

enum class Direction { save, load };

void run(benchmark::State& state, Direction direction) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  {
    const sim::Machine m = machine();
    bench::AttachedLibrary library(m.build());
    auto from = sim::install_from_handlers(library.sim().node(0), m.from_modules);
    std::vector<uint8_t> stream(from_stream_bytes);
    if (!library.opened() || !save_from_stream(library.handle(), stream)) {
      state.SkipWithError("no handle, or the first save failed");
    } else {
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        const bool ok = direction == Direction::save ? save_from_stream(library.handle(), stream)
                                                     : load_from_stream(library.handle(), stream);
        if (!ok) {
          state.SkipWithError("the transfer failed");
          break;
        }
      }
      const double moved =
          static_cast<double>(from_stream_bytes) * static_cast<double>(state.iterations());
      state.SetBytesProcessed(static_cast<int64_t>(moved));
      state.counters["transfers/byte"] =
          benchmark::Counter(static_cast<double>(library.sim().transfers() - before) / moved);
    }
  }
  platform::set_clock(nullptr);
}

void BM_FromSave4Pages(benchmark::State& state) { run(state, Direction::save); }
void BM_FromLoad4Pages(benchmark::State& state) { run(state, Direction::load); }
BENCHMARK(BM_FromSave4Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromLoad4Pages)->Unit(benchmark::kMillisecond);

}  // namespace
