// Monitoring cycles on the mill preset of kelvo-sim, as a screen polling the machine makes them:
// cnc_rddynamic2 (all axes), cnc_actf, cnc_acts and cnc_rdspload (all spindles); and positions,
// dynamic and modal data, alarms, ten parameters and twenty tool offsets (bench/read_calls.h).
// "transfers/cycle" counts the board transfers of one cycle.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/read_calls.h"
#include "core/library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "sim/sim_board.h"

namespace {

using namespace kelvo;

constexpr uint32_t bench_module_handle = 0x10000000;

void BM_MonitoringCycle(benchmark::State& state) {
  auto board = std::make_shared<sim::SimBoard>();
  board->set_logging(false);
  const sim::Machine machine = sim::make_machine(sim::Preset::mill);
  const sim::CncImage cnc = machine.build();
  cnc.write_to(board->node(0));
  board->install();
  sim::CncServer server(*board, cnc);
  sim::install_handlers(machine, server, board->node(0));
  for (platform::Folder f :
       {platform::Folder::CommonAppData, platform::Folder::Windows, platform::Folder::DriveDRoot})
    platform::set_folder(f, "");
  uint16_t h = 0;
  if (core::process_attach(bench_module_handle) != 1 || cnc_allclibhndl2(0, &h) != 0) {
    state.SkipWithError("the library did not open the mill");
  } else {
    kv_dynamic2 dynamic{};
    kv_actual feed{}, speed{};
    kv_spindle_words load{};
    const uint64_t before = board->transfers();
    for (auto _ : state) {
      const int16_t rc = cnc_rddynamic2(h, -1, sizeof dynamic, &dynamic) | cnc_actf(h, &feed) |
                         cnc_acts(h, &speed) | cnc_rdspload(h, -1, &load);
      if (rc != 0) {
        state.SkipWithError("a call of the cycle failed");
        break;
      }
      benchmark::DoNotOptimize(dynamic);
    }
    state.counters["transfers/cycle"] = benchmark::Counter(
        static_cast<double>(board->transfers() - before) / static_cast<double>(state.iterations()));
    cnc_freelibhndl(h);
  }
  core::process_detach();
  board->uninstall();
  platform::reset_folders();
}
BENCHMARK(BM_MonitoringCycle);

void BM_PositionsParametersOffsetsCycle(benchmark::State& state) {
  read_calls::rig rig;
  if (rig.handle() == 0) {
    state.SkipWithError("the library did not open the mill");
    return;
  }
  auto s = std::make_unique<read_calls::scratch>();
  read_calls::monitoring_cycle(rig.handle(), *s);
  const uint64_t before = rig.transfers();
  for (auto _ : state) {
    if (read_calls::monitoring_cycle(rig.handle(), *s) != 0) {
      state.SkipWithError("a call of the cycle failed");
      break;
    }
    benchmark::DoNotOptimize(s->bytes);
  }
  state.counters["transfers/cycle"] = benchmark::Counter(
      static_cast<double>(rig.transfers() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PositionsParametersOffsetsCycle);

}  // namespace
