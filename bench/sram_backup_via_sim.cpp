// An SRAM backup of a 256 KB area with the CNC in the kelvo-sim program (the loader preset, the
// area laid from a scenario in the loader's memory with the backup state set), on the fake
// clock: cnc_srambkstart, cnc_srambackup in steps of the argument's size, cnc_srambkend, in
// bytes per second through the shared board. The board transfers are those of the in-process
// run (bench_sram_backup).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/simulator_program.h"
#include "kelvo32.h"
#include "platform/platform.h"

namespace {

using namespace kelvo;

constexpr uint32_t half = 128 * 1024;
constexpr uint32_t image_bytes = 2 * half;

std::filesystem::path write_scenario(const std::string& prefix) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / (prefix + ".toml");
  std::ofstream out(path);
  out << "[[node]]\nnumber = 0\n[node.sram]\nstate_paths = [5]\n[[node.sram.areas]]\n"
      << "name = \"BIG\"\nspace = 11\nsegments = [" << half << ", " << half << "]\nseed = 60\n";
  return path;
}

void BM_SramBackup256KBViaKelvoSim(benchmark::State& state) {
  const std::string prefix = bench::prefix("sram");
  const std::filesystem::path scenario = write_scenario(prefix + "scenario");
  {
    bench::SimulatorProgram simulator(prefix, "loader", {"--scenario", scenario.string()});
    bench::Application app(prefix);
    platform::FakeClock clock;
    platform::set_clock(&clock);
    const auto step = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> image(image_bytes);
    if (!simulator.ready() || !app.ok()) {
      state.SkipWithError("no simulator or no handle");
    } else {
      const uint16_t h = app.handle();
      for (auto _ : state) {
        bool ok = cnc_srambkstart(h, "BIG", 0) == 0;
        int16_t more = 1;
        for (uint32_t at = 0; ok && more != 0;) {
          int32_t length = step;
          ok = cnc_srambackup(h, &more, image.data() + at, &length) == 0 && length > 0;
          at += static_cast<uint32_t>(length);
        }
        if (!ok || cnc_srambkend(h) != 0) {
          state.SkipWithError("the backup failed");
          break;
        }
      }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image_bytes));
    }
    platform::set_clock(nullptr);
  }
  std::error_code ignored;
  std::filesystem::remove(scenario, ignored);
}
BENCHMARK(BM_SramBackup256KBViaKelvoSim)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace
