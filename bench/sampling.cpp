// cnc_sdreadsmpl draining the CNC producer's ring of 8 sampling channels (one word each a
// sample): each iteration starts sampling, reads 256 sample blocks and ends it, in process
// (the simulated CNC refills the ring as the library moves the read offset) and through the
// kelvo-sim program (the same across the shared-memory board). Reports samples per second and,
// in process, board transfers per sample.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench/attached_library.h"
#include "bench/simulator_program.h"
#include "core/engines.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"

namespace {

using namespace kelvo;

constexpr uint32_t run_blocks = 256;  // samples read between the start and the end
constexpr int channels = 8;

bool set_up(uint16_t h) {
  kv_sampling_channel ch[channels];
  for (int i = 0; i < channels; ++i)
    ch[i] = {static_cast<int8_t>(i + 1), static_cast<int8_t>(i + 1), {0, 0}, 0xffffffff, 0x040b, 5};
  return cnc_sdsetchnl(h, channels, ch) == 0;
}

// One run: start, read 256 samples as an application's read loop does, end. The samples read.
uint64_t drain(uint16_t h, std::vector<uint16_t>& words) {
  uint16_t m[8];
  if (cnc_sdstartsmpl(h, 0, 0, m) != 0) return 0;
  uint32_t counts[channels] = {};
  kv_sample_buffer b[channels];
  uint64_t samples = 0;
  int16_t status = 1;
  while (samples < run_blocks) {
    for (int i = 0; i < channels; ++i) b[i] = {words.data() + 1024 * i, &counts[i]};
    if (cnc_sdreadsmpl(h, &status, 900, b) != 0) return 0;
    samples += counts[0];
  }
  cnc_sdendsmpl(h);
  return samples;
}

void report(benchmark::State& state, uint64_t samples) {
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
}

void BM_SampleReadInProcess(benchmark::State& state) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  {
    const sim::Machine m = sim::make_machine(sim::Preset::mill);
    const sim::CncImage cnc = m.build();
    bench::AttachedLibrary library(cnc);
    sim::CncServer server(library.sim(), cnc);
    sim::install_handlers(m, server, library.sim().node(0));
    std::vector<uint16_t> words(1024 * channels);
    if (!library.opened() || !set_up(library.handle())) {
      state.SkipWithError("no handle, or the set-up failed");
    } else {
      uint64_t samples = 0;
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        const uint64_t n = drain(library.handle(), words);
        if (n == 0) {
          state.SkipWithError("the read failed");
          break;
        }
        samples += n;
      }
      report(state, samples);
      if (samples != 0)
        state.counters["transfers/sample"] = benchmark::Counter(
            static_cast<double>(library.sim().transfers() - before) / static_cast<double>(samples));
    }
  }
  platform::set_clock(nullptr);
}

class YieldingClock : public platform::Clock {
 public:
  uint32_t tick_ms() override { return fake_.tick_ms(); }
  void sleep_ms(uint32_t ms) override {
    fake_.sleep_ms(ms);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }

 private:
  platform::FakeClock fake_;
};

void BM_SampleReadViaSimulator(benchmark::State& state) {
  const std::string prefix = bench::prefix("sampling");
  bench::SimulatorProgram simulator(prefix, "mill");
  bench::Application app(prefix);
  YieldingClock clock;
  platform::set_clock(&clock);
  core::engine_config().sample_wait_ms = 100000000;
  std::vector<uint16_t> words(1024 * channels);
  if (!simulator.ready() || !app.ok() || !set_up(app.handle())) {
    state.SkipWithError("no simulator, no handle, or the set-up failed");
  } else {
    uint64_t samples = 0;
    for (auto _ : state) {
      const uint64_t n = drain(app.handle(), words);
      if (n == 0) {
        state.SkipWithError("the read failed");
        break;
      }
      samples += n;
    }
    report(state, samples);
  }
  core::reset_engine_config();
  platform::set_clock(nullptr);
}

BENCHMARK(BM_SampleReadInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleReadViaSimulator)->Unit(benchmark::kMillisecond);

}  // namespace
