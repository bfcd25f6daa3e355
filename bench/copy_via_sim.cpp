// cnc_copyprog of a 100 KB program with the CNC in the kelvo-sim program, served from a scenario
// that holds the program: the library decodes it from program memory through the shared-memory
// board and downloads it again under a new number, which cnc_deleteo8 removes between
// iterations, outside the timing. The library's polls run on a fake clock whose milliseconds
// pass with every poll, with the CNC time-out raised so that the other process gets the time it
// needs. The board transfers per byte are those of the in-process benchmark (bench_copy).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/program_text.h"
#include "bench/simulator_program.h"
#include "core/engines.h"
#include "kelvo32.h"
#include "platform/platform.h"

namespace {

using namespace kelvo;

constexpr int32_t source = 3000;
constexpr int32_t destination = 3001;
constexpr size_t source_bytes = 100 * 1024;

std::string large_text() { return bench::numbered_program_text(source_bytes); }

// The scenario file: room for the source and its copy, then the source.
std::filesystem::path write_scenario(const std::string& prefix, const std::string& text) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / (prefix + ".toml");
  std::ofstream out(path);
  out << "[[node]]\nnumber = 0\n[[node.program_memory]]\nslots = 16\nchunks = 4000\n"
      << "[[node.program]]\nnumber = " << source << "\ntext = \"\"\"\n"
      << text << "\"\"\"\n";
  return path;
}

void BM_CopyProg100KBViaKelvoSim(benchmark::State& state) {
  const std::string text = large_text();
  const std::string prefix = bench::prefix("copy");
  const std::filesystem::path scenario = write_scenario(prefix + "scenario", text);
  {
    bench::SimulatorProgram simulator(prefix, "mill", {"--scenario", scenario.string()});
    bench::Application app(prefix);
    platform::FakeClock clock;
    platform::set_clock(&clock);
    core::engine_config().response_timeout_ms = 100000000;
    if (!simulator.ready() || !app.ok()) {
      state.SkipWithError("no simulator or no handle");
    } else {
      for (auto _ : state) {
        if (cnc_copyprog(app.handle(), source, destination) != 0) {
          state.SkipWithError("the copy failed");
          break;
        }
        state.PauseTiming();
        const int16_t erased = cnc_deleteo8(app.handle(), destination);
        state.ResumeTiming();
        if (erased != 0) {
          state.SkipWithError("the CNC kept no copy");
          break;
        }
      }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    }
    core::reset_engine_config();
    platform::set_clock(nullptr);
  }
  std::error_code ignored;
  std::filesystem::remove(scenario, ignored);
}
BENCHMARK(BM_CopyProg100KBViaKelvoSim)->Unit(benchmark::kMillisecond);

}  // namespace
