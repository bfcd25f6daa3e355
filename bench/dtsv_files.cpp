// cnc_dtsvrdfile and cnc_dtsvwrfile of a 1 MB file through channel 1 (device 12) of the
// loader's option board: with the board in process (its ring filled on each advance of the read
// index, its slots emptied as the library marks them full), and with it in the kelvo-sim program
// reached through the shared-memory board. PC files live in the benchmark's temporary folder;
// the file cnc_dtsvrdfile makes is removed between iterations, outside the timing. The polls run
// on a fake clock; with kelvo-sim its sleeps also give the other process a moment of real time,
// since every wait of these calls is bounded by 30 s of that clock. Reports bytes per second
// and, in process, board transfers per byte (the library makes the same ones via kelvo-sim).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/attached_library.h"
#include "bench/simulator_program.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_server.h"
#include "sim/option_board_handlers.h"
#include "sim/presets.h"

namespace {

using namespace kelvo;

constexpr size_t file_bytes = 1024 * 1024;
constexpr int16_t device = 12;
constexpr const char* board_name = "FILE.BIN";

std::vector<uint8_t> file_data() {
  std::vector<uint8_t> bytes(file_bytes);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 977);
  return bytes;
}

enum class Direction { to_pc, to_board };

// The benchmark's PC files: the 1 MB source and the target of the reads.
class PcFiles {
 public:
  explicit PcFiles(const char* what)
      : folder_(std::filesystem::temp_directory_path() /
                ("kelvo-bench-" + std::string(what) + "-" + std::to_string(::getpid()))) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    const std::vector<uint8_t> bytes = file_data();
    std::ofstream(source(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  ~PcFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string source() const { return (folder_ / "source.bin").string(); }
  std::string target() const { return (folder_ / "target.bin").string(); }
  void remove_target() const {
    std::error_code ignored;
    std::filesystem::remove(target(), ignored);
  }

 private:
  std::filesystem::path folder_;
};

int16_t transfer(uint16_t h, Direction direction, const PcFiles& files) {
  return direction == Direction::to_pc
             ? cnc_dtsvrdfile(h, board_name, files.target().c_str(), device)
             : cnc_dtsvwrfile(h, files.source().c_str(), board_name, device);
}

// Runs the transfers; answers false (after marking the state) when one fails.
bool run_loop(benchmark::State& state, uint16_t h, Direction direction, const PcFiles& files) {
  for (auto _ : state) {
    if (transfer(h, direction, files) != 0) {
      state.SkipWithError("the transfer failed");
      return false;
    }
    if (direction == Direction::to_pc) {
      state.PauseTiming();
      files.remove_target();
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_bytes));
  return true;
}

void in_process(benchmark::State& state, Direction direction) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  {
    sim::Machine machine = sim::make_machine(sim::Preset::loader);
    sim::CncImage cnc = machine.build();
    bench::AttachedLibrary library(cnc);
    sim::CncServer server(library.sim(), cnc);
    auto board = sim::install_option_board_handlers(library.sim().node(0));
    const PcFiles files("dtsv");
    if (!library.opened() || board == nullptr) {
      state.SkipWithError("the library did not open the machine");
    } else {
      board->put_file(board_name, file_data());
      const uint64_t before = library.sim().transfers();
      if (run_loop(state, library.handle(), direction, files)) {
        const double moved =
            static_cast<double>(file_bytes) * static_cast<double>(state.iterations());
        state.counters["transfers/byte"] =
            benchmark::Counter(static_cast<double>(library.sim().transfers() - before) / moved);
      }
    }
  }
  platform::set_clock(nullptr);
}

// The fake clock whose sleeps let the simulator's process run a little.
class YieldingClock : public platform::Clock {
 public:
  uint32_t tick_ms() override { return fake_.tick_ms(); }
  void sleep_ms(uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    fake_.sleep_ms(ms);
  }

 private:
  platform::FakeClock fake_;
};

void via_simulator(benchmark::State& state, Direction direction) {
  const std::string prefix = bench::prefix(direction == Direction::to_pc ? "dtsvrd" : "dtsvwr");
  {
    bench::SimulatorProgram simulator(prefix, "loader");
    bench::Application app(prefix);
    YieldingClock clock;
    platform::set_clock(&clock);
    const PcFiles files("dtsv-sim");
    if (!simulator.ready() || !app.ok()) {
      state.SkipWithError("no simulator or no handle");
    } else if (direction == Direction::to_pc &&
               transfer(app.handle(), Direction::to_board, files) != 0) {
      state.SkipWithError("the board did not take the file to send back");
    } else {
      run_loop(state, app.handle(), direction, files);
    }
    platform::set_clock(nullptr);
  }
}

void BM_DtsvReadFile1MB(benchmark::State& state) { in_process(state, Direction::to_pc); }
void BM_DtsvWriteFile1MB(benchmark::State& state) { in_process(state, Direction::to_board); }
void BM_DtsvReadFile1MBViaKelvoSim(benchmark::State& state) {
  via_simulator(state, Direction::to_pc);
}
void BM_DtsvWriteFile1MBViaKelvoSim(benchmark::State& state) {
  via_simulator(state, Direction::to_board);
}
BENCHMARK(BM_DtsvReadFile1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DtsvWriteFile1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DtsvReadFile1MBViaKelvoSim)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DtsvWriteFile1MBViaKelvoSim)->Unit(benchmark::kMillisecond);

}  // namespace
