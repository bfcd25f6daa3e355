// cnc_copyprog of a 100 KB program with the CNC in process: the library decodes the source from
// program memory and downloads it again under a new number (each record taken by the CNC on the
// download ring's doorbell); the copy is erased from program memory between iterations, outside
// the timing. The engines' polls run on a fake clock so that the work is measured. Reports bytes
// per second and board transfers per byte of the source.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/attached_library.h"
#include "bench/program_text.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/download_handlers.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "sim/program_store.h"

namespace {

using namespace kelvo;

constexpr uint32_t source = 3000;
constexpr uint32_t destination = 3001;
constexpr size_t source_bytes = 100 * 1024;

std::string large_text() { return bench::numbered_program_text(source_bytes); }

void BM_CopyProg100KB(benchmark::State& state) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  {
    const std::string text = large_text();
    sim::CncImage cnc = sim::CncImage::mill();
    sim::ParamBuilder(cnc).add({.number = 9968, .type = 1, .values = {1}}).build();
    sim::ProgramBuilder(cnc).slots(8).memory_chunks(4000).add(source, text).build();
    bench::AttachedLibrary library(cnc);
    sim::CncServer server(library.sim(), cnc);
    auto side = sim::install_download_handlers(server, library.sim().node(0), {{1, {}}});
    if (!library.opened()) {
      state.SkipWithError("the library did not open the machine");
    } else {
      sim::ProgramStore store(library.sim().node(0), 1);
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        if (cnc_copyprog(library.handle(), source, destination) != 0) {
          state.SkipWithError("the copy failed");
          break;
        }
        state.PauseTiming();
        const bool erased = store.erase(destination);
        state.ResumeTiming();
        if (!erased) {
          state.SkipWithError("the CNC kept no copy");
          break;
        }
      }
      const double bytes =
          static_cast<double>(text.size()) * static_cast<double>(state.iterations());
      state.SetBytesProcessed(static_cast<int64_t>(bytes));
      // The erase between iterations is the simulator's own access, not a board transfer.
      state.counters["transfers/byte"] =
          benchmark::Counter(static_cast<double>(library.sim().transfers() - before) / bytes);
    }
    side.reset();
  }
  platform::set_clock(nullptr);
}
BENCHMARK(BM_CopyProg100KB)->Unit(benchmark::kMillisecond);

}  // namespace
