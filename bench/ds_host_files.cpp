// ds_rdfile and ds_wrfile of a 1 MB file with the data server in process: the ring of channel 1
// filled by the simulated data server on each advance of the read index, and the two slots
// emptied as the library marks them full. PC files live in the benchmark's temporary folder;
// the file ds_rdfile makes is removed between iterations, outside the timing. The polls run on a
// fake clock. Reports bytes per second and board transfers per byte. The Ports cases run the
// library as the second platform family, which reaches the board through I/O port cycles: its
// chunks and blocks move in aligned words and longs instead of one block transfer each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_server.h"
#include "sim/data_server_handlers.h"
#include "sim/ds_channel_handlers.h"
#include "sim/presets.h"

namespace {

using namespace kelvo;

constexpr size_t file_bytes = 1024 * 1024;

std::vector<uint8_t> file_data() {
  std::vector<uint8_t> bytes(file_bytes);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 977);
  return bytes;
}

enum class Direction { to_pc, to_disk };
enum class Family { nt, ports };

void run(benchmark::State& state, Direction direction, Family family = Family::nt) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  if (family == Family::ports) {
    platform::OsVersion version;
    version.major = 4;
    version.platform_id = platform::platform_9x;
    platform::set_os_version(version);  // read when the library attaches
  }
  {
    const std::vector<uint8_t> bytes = file_data();
    sim::CncImage cnc = sim::make_machine(sim::Preset::mill).build();
    bench::AttachedLibrary library(cnc);
    sim::CncServer server(library.sim(), cnc);
    auto ds = sim::install_data_server_handlers(server, library.sim().node(0));
    std::shared_ptr<sim::DsChannelHandlers> files;
    if (ds != nullptr) files = sim::install_ds_channel_handlers(*ds, library.sim().node(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kelvo-bench-ds-" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string pc_file = (folder / "file.bin").string();
    if (direction == Direction::to_disk) {
      std::ofstream(pc_file, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
    if (!library.opened() || files == nullptr) {
      state.SkipWithError("the library did not open the machine");
    } else {
      files->put_file("FILE.BIN", bytes);
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        const int16_t rc = direction == Direction::to_pc
                               ? ds_rdfile(library.handle(), "FILE.BIN", pc_file.c_str())
                               : ds_wrfile(library.handle(), pc_file.c_str(), "FILE.BIN");
        if (rc != 0) {
          state.SkipWithError("the transfer failed");
          break;
        }
        if (direction == Direction::to_pc) {
          state.PauseTiming();
          std::filesystem::remove(pc_file, ignored);
          state.ResumeTiming();
        }
      }
      const double moved =
          static_cast<double>(bytes.size()) * static_cast<double>(state.iterations());
      state.SetBytesProcessed(static_cast<int64_t>(moved));
      state.counters["transfers/byte"] =
          benchmark::Counter(static_cast<double>(library.sim().transfers() - before) / moved);
    }
    std::filesystem::remove_all(folder, ignored);
    files.reset();
    ds.reset();
  }
  platform::reset_os_version();
  platform::set_clock(nullptr);
}

void BM_DsReadFile1MB(benchmark::State& state) { run(state, Direction::to_pc); }
void BM_DsWriteFile1MB(benchmark::State& state) { run(state, Direction::to_disk); }
void BM_DsReadFile1MBPorts(benchmark::State& state) { run(state, Direction::to_pc, Family::ports); }
void BM_DsWriteFile1MBPorts(benchmark::State& state) {
  run(state, Direction::to_disk, Family::ports);
}
BENCHMARK(BM_DsReadFile1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsWriteFile1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsReadFile1MBPorts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DsWriteFile1MBPorts)->Unit(benchmark::kMillisecond);

}  // namespace
