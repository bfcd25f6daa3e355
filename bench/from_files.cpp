// cnc_fromsave and cnc_fromload of a 4-page FROM file (512 KB and the head) with the CNC in
// process: the simulated CNC serves the mailbox on the library's writes. The stream is read
// and given in 64 KB steps; the load goes back into a module of its own. The waits run on a
// fake clock. Reports bytes per second and board transfers per byte.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/from_handlers.h"
#include "sim/presets.h"

namespace {

using namespace kelvo;

constexpr int32_t step = 0x10000;
constexpr size_t stream_bytes = 128 + 4 * 0x20000;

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

bool save(uint16_t h, std::vector<uint8_t>& stream) {
  if (cnc_fromsvstart(h, 3, "BIG4", 0) != 0) return false;
  size_t at = 0;
  int16_t more = 1;
  while (more == 1 && at < stream.size()) {
    int32_t length = step;
    if (cnc_fromsave(h, &more, stream.data() + at, &length) != 0) return false;
    at += static_cast<size_t>(length);
  }
  return cnc_fromsvend(h) == 0 && at == stream_bytes;
}

bool load(uint16_t h, const std::vector<uint8_t>& stream) {
  if (cnc_fromldstart(h, 4, 0) != 0) return false;
  for (size_t at = 0; at < stream.size();) {
    int32_t length = static_cast<int32_t>(std::min<size_t>(step, stream.size() - at));
    if (cnc_fromload(h, stream.data() + at, &length) != 0) return false;
    at += static_cast<size_t>(length);
  }
  return cnc_fromldend(h) == 0;
}

enum class Direction { save, load };

void run(benchmark::State& state, Direction direction) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  {
    const sim::Machine m = machine();
    bench::AttachedLibrary library(m.build());
    auto from = sim::install_from_handlers(library.sim().node(0), m.from_modules);
    std::vector<uint8_t> stream(stream_bytes);
    if (!library.opened() || !save(library.handle(), stream)) {
      state.SkipWithError("no handle, or the first save failed");
    } else {
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        const bool ok = direction == Direction::save ? save(library.handle(), stream)
                                                     : load(library.handle(), stream);
        if (!ok) {
          state.SkipWithError("the transfer failed");
          break;
        }
      }
      const double moved =
          static_cast<double>(stream_bytes) * static_cast<double>(state.iterations());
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
