// cnc_rdwavedata of 4096 samples, the whole ring of the mill preset's recording (three items a
// record, the ring wrapped): with the CNC on the simulated board in this process, reporting
// samples per second and board transfers per sample, and with the CNC in the kelvo-sim program
// across the shared-memory board (samples per second; its transfers per sample are those of the
// in-process case).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/attached_library.h"
#include "bench/simulator_program.h"
#include "kelvo32.h"
#include "sim/presets.h"

namespace {

using namespace kelvo;

constexpr int32_t samples = 4096;

// One read of the whole ring; false when it does not give every sample.
bool read_ring(uint16_t h, std::vector<uint16_t>& buffer) {
  int32_t count = samples;
  return cnc_rdwavedata(h, 0, 1, 0, &count, reinterpret_cast<kv_wave_data*>(buffer.data())) == 0 &&
         count == samples;
}

void BM_WaveData4096InProcess(benchmark::State& state) {
  bench::AttachedLibrary library(sim::make_machine(sim::Preset::mill).build());
  std::vector<uint16_t> buffer(KV_WAVE_DATA_SIZE(samples) / 2);
  if (!library.opened() || !read_ring(library.handle(), buffer)) {
    state.SkipWithError("no handle, or the ring does not hold 4096 samples");
    return;
  }
  const uint64_t before = library.sim().transfers();
  for (auto _ : state) {
    if (!read_ring(library.handle(), buffer)) {
      state.SkipWithError("the read failed");
      break;
    }
  }
  const double read = static_cast<double>(state.iterations()) * samples;
  state.SetItemsProcessed(static_cast<int64_t>(read));
  state.counters["transfers/sample"] =
      benchmark::Counter(static_cast<double>(library.sim().transfers() - before) / read);
}
BENCHMARK(BM_WaveData4096InProcess)->Unit(benchmark::kMicrosecond);

void BM_WaveData4096ViaKelvoSim(benchmark::State& state) {
  const std::string prefix = bench::prefix("wavedata");
  bench::SimulatorProgram simulator(prefix, "mill");
  bench::Application app(prefix);
  std::vector<uint16_t> buffer(KV_WAVE_DATA_SIZE(samples) / 2);
  if (!simulator.ready() || !app.ok() || !read_ring(app.handle(), buffer)) {
    state.SkipWithError("no simulator, no handle, or the ring does not hold 4096 samples");
    return;
  }
  for (auto _ : state) {
    if (!read_ring(app.handle(), buffer)) {
      state.SkipWithError("the read failed");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
}
BENCHMARK(BM_WaveData4096ViaKelvoSim)->Unit(benchmark::kMillisecond);

}  // namespace
