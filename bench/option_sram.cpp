// The whole C-executor SRAM of the two-path lathe (32 KB) read through cnc_rdcexesram in process,
// one call, and the same area written back through cnc_wrcexesram: bytes per second and
// "transfers/byte" the board transfers each byte costs (one bus access per byte, plus the
// call's frame and the location words).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "sim/presets.h"

namespace {

using namespace kelvo;

void run(benchmark::State& state, bool write) {
  const sim::Machine machine = sim::make_machine(sim::Preset::two_path);
  bench::AttachedLibrary library(machine.build());
  int32_t size = 0;
  if (!library.opened() || cnc_cexesramsize(library.handle(), &size) != 0 || size <= 0) {
    state.SkipWithError("the library did not find the C-executor SRAM");
    return;
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(size), 0x41);
  uint64_t bytes = 0;
  const uint64_t before = library.sim().transfers();
  for (auto _ : state) {
    int32_t length = size;
    const int16_t rc = write ? cnc_wrcexesram(library.handle(), 0, buffer.data(), &length)
                             : cnc_rdcexesram(library.handle(), 0, buffer.data(), &length);
    if (rc != 0 || length != size) {
      state.SkipWithError("the area was not copied whole");
      break;
    }
    bytes += static_cast<uint64_t>(length);
  }
  const uint64_t transfers = library.sim().transfers() - before;
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["transfers/byte"] =
      benchmark::Counter(bytes == 0 ? 0.0 : static_cast<double>(transfers) / bytes);
}

void BM_ReadCexeSramWhole(benchmark::State& state) { run(state, false); }
void BM_WriteCexeSramWhole(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_ReadCexeSramWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCexeSramWhole)->Unit(benchmark::kMillisecond);
