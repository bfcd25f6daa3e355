// A program of 100 KB read as NC text through cnc_upstart3, cnc_upload3 and cnc_upend3 (type 0,
// the CNC in memory mode sends it in records on the upload ring): in process on the fake clock,
// in bytes per second and "transfers/byte" the board transfers each byte of text costs; and with
// the CNC in the kelvo-sim program (served from a scenario), in bytes per second through the
// shared-memory board.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/attached_library.h"
#include "bench/program_text.h"
#include "bench/simulator_program.h"
#include "core/engines.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "sim/upload_handlers.h"

namespace {

using namespace kelvo;

constexpr int32_t program = 3000;
constexpr size_t program_bytes = 100 * 1024;
constexpr int32_t room = 4096;  // sixteen records of the upload ring a step

std::string large_program() { return bench::numbered_program_text(program_bytes); }

// One whole data upload of the program: the bytes of its text, or 0 when a step failed.
uint64_t upload_program(uint16_t h, std::vector<char>& buffer) {
  if (cnc_upstart3(h, 0, program, program) != 0) return 0;
  uint64_t bytes = 0;
  for (int waits = 0;;) {
    int32_t length = room;
    const int16_t rc = cnc_upload3(h, &length, buffer.data());
    if (rc == -2) break;
    // The CNC's next records are on their way (a CNC that sends nothing more fails the run).
    if (rc == 10 && ++waits < 10000000) continue;
    if (rc != 0) {
      cnc_upend3(h);
      return 0;
    }
    bytes += static_cast<uint64_t>(length);
  }
  return cnc_upend3(h) == 0 ? bytes : 0;
}

void BM_DataUpload100KB(benchmark::State& state) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  const std::string text = large_program();
  {
    sim::CncImage cnc = sim::CncImage::mill();
    sim::ParamBuilder params(cnc);
    params.add({.number = 9968, .type = 0, .values = {1}});
    params.build();
    sim::ProgramBuilder memory(cnc);
    memory.memory_chunks(static_cast<uint32_t>(text.size() / 40 + 64)).add(program, text);
    memory.build();
    bench::AttachedLibrary library(cnc);
    sim::CncServer server(library.sim(), cnc);
    auto upload = sim::install_upload_handlers(server, library.sim().node(0), {});
    if (!library.opened()) {
      state.SkipWithError("the library did not open the machine");
    } else {
      std::vector<char> buffer(room);
      uint64_t bytes = 0;
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        const uint64_t n = upload_program(library.handle(), buffer);
        if (n < program_bytes) {
          state.SkipWithError("the text was not read");
          break;
        }
        bytes += n;
      }
      const uint64_t transfers = library.sim().transfers() - before;
      state.SetBytesProcessed(static_cast<int64_t>(bytes));
      state.counters["transfers/byte"] =
          benchmark::Counter(bytes == 0 ? 0.0 : static_cast<double>(transfers) / bytes);
    }
  }
  platform::set_clock(nullptr);
}
BENCHMARK(BM_DataUpload100KB)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The scenario file of the kelvo-sim program: room for the program, then the program.
std::filesystem::path write_scenario(const std::string& prefix) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / (prefix + ".toml");
  std::ofstream out(path);
  out << "[[node]]\nnumber = 0\n[[node.program_memory]]\nslots = 32\nchunks = 4000\n";
  out << "[[node.program]]\nnumber = " << program << "\ntext = \"\"\"\n"
      << large_program() << "\"\"\"\n";
  return path;
}

// The library's polls run on a fake clock whose milliseconds pass with every poll, with the CNC
// time-out raised so that the other process gets the time it needs.
void BM_DataUpload100KBViaKelvoSim(benchmark::State& state) {
  const std::string prefix = bench::prefix("data-upload");
  const std::filesystem::path scenario = write_scenario(prefix + "scenario");
  {
    bench::SimulatorProgram simulator(prefix, "mill", {"--scenario", scenario.string()});
    bench::Application app(prefix);
    platform::FakeClock clock;
    platform::set_clock(&clock);
    core::engine_config().response_timeout_ms = 100000000;
    if (!simulator.ready() || !app.ok()) {
      state.SkipWithError("no simulator or no handle");
    } else {
      std::vector<char> buffer(room);
      uint64_t bytes = 0;
      for (auto _ : state) {
        const uint64_t n = upload_program(app.handle(), buffer);
        if (n < program_bytes) {
          state.SkipWithError("the text was not read");
          break;
        }
        bytes += n;
      }
      state.SetBytesProcessed(static_cast<int64_t>(bytes));
    }
    core::reset_engine_config();
    platform::set_clock(nullptr);
  }
  std::error_code ignored;
  std::filesystem::remove(scenario, ignored);
}
BENCHMARK(BM_DataUpload100KBViaKelvoSim)->Unit(benchmark::kMillisecond);

}  // namespace
