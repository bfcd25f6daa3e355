// The program store's two longest reads with the CNC in the kelvo-sim program, served from a
// scenario with 200 programs and a program of 100 KB: cnc_rdprogdir3 type 2 over the 200
// programs (records per second) and cnc_rdprogline of the whole 100 KB (bytes per second). The
// library's polls run on a fake clock whose milliseconds pass with every poll, with the CNC
// time-out raised so that the other process gets the time it needs. The board transfers per
// record and per byte are those of the in-process benchmarks (bench_directory, bench_lines).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/program_text.h"
#include "bench/simulator_program.h"
#include "core/engines.h"
#include "kelvo32.h"
#include "platform/platform.h"

namespace {

using namespace kelvo;

constexpr int32_t first_small = 2001;
constexpr int16_t small_programs = 200;
constexpr int32_t large_program = 3000;
constexpr size_t large_bytes = 100 * 1024;

std::string large_text() { return bench::numbered_program_text(large_bytes); }

// The scenario file: room for the programs, then the programs.
std::filesystem::path write_scenario(const std::string& prefix) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / (prefix + ".toml");
  std::ofstream out(path);
  out << "[[node]]\nnumber = 0\n[[node.program_memory]]\nslots = 210\nchunks = 4000\n";
  for (int32_t n = first_small; n < first_small + small_programs; ++n)
    out << "[[node.program]]\nnumber = " << n << "\ntext = \"O" << n << "(PART " << n - 2000
        << ")\\nG00X0Y0\\nM30\\n%\"\n";
  out << "[[node.program]]\nnumber = " << large_program << "\ntext = \"\"\"\n"
      << large_text() << "\"\"\"\n";
  return path;
}

class StoreViaSimulator {
 public:
  explicit StoreViaSimulator(const char* what)
      : scenario_(write_scenario(bench::prefix(what) + "scenario")),
        simulator_(bench::prefix(what), "mill", {"--scenario", scenario_.string()}),
        app_(bench::prefix(what)) {
    platform::set_clock(&clock_);
    core::engine_config().response_timeout_ms = 100000000;
  }
  ~StoreViaSimulator() {
    core::reset_engine_config();
    platform::set_clock(nullptr);
    std::error_code ignored;
    std::filesystem::remove(scenario_, ignored);
  }
  bool ready() const { return simulator_.ready() && app_.ok(); }
  uint16_t handle() const { return app_.handle(); }

 private:
  std::filesystem::path scenario_;
  bench::SimulatorProgram simulator_;
  bench::Application app_;
  platform::FakeClock clock_;
};

void BM_Dir3Of200ProgramsViaKelvoSim(benchmark::State& state) {
  StoreViaSimulator via("dir3");
  if (!via.ready()) return state.SkipWithError("no simulator or no handle");
  std::vector<kv_prog_dir3> records(small_programs);
  for (auto _ : state) {
    int32_t first = first_small;
    int16_t count = small_programs;
    if (cnc_rdprogdir3(via.handle(), 2, &first, &count, records.data()) != 0 ||
        count != small_programs)
      return state.SkipWithError("the directory read failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * small_programs);
}
BENCHMARK(BM_Dir3Of200ProgramsViaKelvoSim)->Unit(benchmark::kMillisecond);

void BM_ProgLine100KBViaKelvoSim(benchmark::State& state) {
  StoreViaSimulator via("lines");
  if (!via.ready()) return state.SkipWithError("no simulator or no handle");
  std::vector<char> buffer(large_bytes + 4096);
  uint32_t length = 0;
  for (auto _ : state) {
    uint32_t lines = 1000000;
    length = static_cast<uint32_t>(buffer.size());
    // From line 0, the program's number line, to its closing "%".
    if (cnc_rdprogline(via.handle(), large_program, 0, buffer.data(), &lines, &length) != 0 ||
        length < large_bytes)
      return state.SkipWithError("the line read failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_ProgLine100KBViaKelvoSim)->Unit(benchmark::kMillisecond);

}  // namespace
