// cnc_fromsave and cnc_fromload of a 4-page FROM file with the CNC in the kelvo-sim program,
// served from a scenario that adds the file's module: the mailbox handshakes cross the
// shared-memory board. The library's waits run on a fake clock whose sleeps also yield the
// processor a moment, so that the other process serves the claim within its polls; the CNC
// time-out is raised so that no handshake gives up. Reports bytes per second; the board
// transfers per byte are those of the in-process benchmark (bench_from_files).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/from_steps.h"
#include "bench/simulator_program.h"
#include "core/engines.h"
#include "kelvo32.h"
#include "platform/platform.h"

namespace {

using namespace kelvo;

using bench::from_stream_bytes;
using bench::load_from_stream;
using bench::save_from_stream;

class YieldingClock : public platform::Clock {
 public:
  uint32_t tick_ms() override { return fake_.tick_ms(); }
  void sleep_ms(uint32_t ms) override {
    fake_.sleep_ms(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

 private:
  platform::FakeClock fake_;
};

std::filesystem::path write_scenario(const std::string& prefix) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / (prefix + ".toml");
  std::ofstream out(path);
  out << "[[node]]\nnumber = 0\n"
      << "[[node.from_module]]\nid = 3\nslot = 8\nident = \"BENCHROM\"\n"
      << "[[node.from_module]]\nid = 4\nslot = 9\nident = \"LOADHERE\"\n"
      << "[[node.from_file]]\nmodule = 3\nname = \"BIG4\"\npages = 4\n";
  return path;
}

void run(benchmark::State& state, bool saving) {
  const std::string prefix = bench::prefix(saving ? "fromsave" : "fromload");
  const std::filesystem::path scenario = write_scenario(prefix + "scenario");
  {
    bench::SimulatorProgram simulator(prefix, "loader", {"--scenario", scenario.string()});
    bench::Application app(prefix);
    YieldingClock clock;
    platform::set_clock(&clock);
    core::engine_config().response_timeout_ms = 100000000;
    std::vector<uint8_t> stream(from_stream_bytes);
    if (!simulator.ready() || !app.ok() || !save_from_stream(app.handle(), stream)) {
      state.SkipWithError("no simulator, no handle, or the first save failed");
    } else {
      for (auto _ : state) {
        if (!(saving ? save_from_stream(app.handle(), stream)
                     : load_from_stream(app.handle(), stream))) {
          state.SkipWithError("the transfer failed");
          break;
        }
      }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * from_stream_bytes));
    }
    core::reset_engine_config();
    platform::set_clock(nullptr);
  }
  std::error_code ignored;
  std::filesystem::remove(scenario, ignored);
}

void BM_FromSave4PagesViaKelvoSim(benchmark::State& state) { run(state, true); }
void BM_FromLoad4PagesViaKelvoSim(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_FromSave4PagesViaKelvoSim)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromLoad4PagesViaKelvoSim)->Unit(benchmark::kMillisecond);

}  // namespace
