// ds_rdfile and ds_wrfile of a 1 MB file with the data server in the kelvo-sim program, the
// application in this process reaching it through the shared-memory board: the simulator fills
// the ring of channel 1 on each advance of the read index and empties the two slots as the
// library marks them full, in its own process. The disk file ds_rdfile reads comes from a
// scenario (a file known by its size); ds_wrfile replaces its disk file on every iteration.
// The PC file ds_rdfile makes is removed between iterations, outside the timing. The library's
// polls run on a fake clock with the CNC time-out raised, so that the other process gets the
// time it needs. The library makes the same board transfers as with the data server in process,
// so the in-process benchmark (bench_ds_host_files) gives the transfers per byte.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/simulator_program.h"
#include "core/engines.h"
#include "kelvo32.h"
#include "platform/platform.h"

namespace {

using namespace kelvo;
namespace fs = std::filesystem;

constexpr size_t file_bytes = 1024 * 1024;

enum class Direction { to_pc, to_disk };

void run(benchmark::State& state, Direction direction) {
  const std::string prefix =
      bench::prefix(direction == Direction::to_pc ? "ds-rdfile" : "ds-wrfile");
  const fs::path folder = fs::temp_directory_path() / (prefix + "files");
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const fs::path scenario = folder / "scenario.toml";
  std::ofstream(scenario) << "[[node]]\nnumber = 0\n[[node.ds_file]]\nname = \"FILE.BIN\"\n"
                          << "size = " << file_bytes << "\n";
  const std::string pc_file = (folder / "file.bin").string();
  if (direction == Direction::to_disk) {
    std::vector<char> bytes(file_bytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 977);
    std::ofstream(pc_file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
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
        const int16_t rc = direction == Direction::to_pc
                               ? ds_rdfile(app.handle(), "FILE.BIN", pc_file.c_str())
                               : ds_wrfile(app.handle(), pc_file.c_str(), "UP.BIN");
        if (rc != 0) {
          state.SkipWithError("the transfer failed");
          break;
        }
        if (direction == Direction::to_pc) {
          state.PauseTiming();
          fs::remove(pc_file, ignored);
          state.ResumeTiming();
        }
      }
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_bytes));
    }
    core::reset_engine_config();
    platform::set_clock(nullptr);
  }
  fs::remove_all(folder, ignored);
}

void BM_DsReadFile1MBViaKelvoSim(benchmark::State& state) { run(state, Direction::to_pc); }
void BM_DsWriteFile1MBViaKelvoSim(benchmark::State& state) { run(state, Direction::to_disk); }
BENCHMARK(BM_DsReadFile1MBViaKelvoSim)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsWriteFile1MBViaKelvoSim)->Unit(benchmark::kMillisecond);

}  // namespace
