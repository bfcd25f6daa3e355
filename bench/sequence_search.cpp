// cnc_seqsrch2 on a running program of 256 KB whose last block carries the number searched, in
// process on the fake clock: lines without skip codes, and lines that each start with "/2" (the
// switches then read once per line). Bytes of text scanned per second, and "transfers/byte" the
// board transfers each byte costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "sim/program_state_data.h"

namespace {

using namespace kelvo;

constexpr size_t program_bytes = 256 << 10;
constexpr uint32_t running = 1234;  // the mill's running program
constexpr int32_t last_number = 99999;

std::string program_text(const char* prefix) {
  std::string text = "O1234\n";
  for (int i = 0; text.size() + 64 < program_bytes; ++i)
    text += std::string(prefix) + "N" + std::to_string(i % 9000) + "G01X" +
            std::to_string(i % 1000) + ".F200\n";
  return text + "N" + std::to_string(last_number) + "M30\n%";
}

void BM_SequenceSearch(benchmark::State& state, const char* prefix) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  {
    const std::string text = program_text(prefix);
    sim::Machine machine = sim::make_machine(sim::Preset::mill);
    machine.path(1).program_chunks = static_cast<uint32_t>(text.size() / 60 + 512);
    sim::declare_running_program(machine, 1, running, text, 0);
    const sim::CncImage cnc = machine.build();
    bench::AttachedLibrary library(cnc);
    sim::CncServer server(library.sim(), cnc);
    sim::install_handlers(machine, server, library.sim().node(0));
    if (!library.opened()) state.SkipWithError("the library did not open the mill");
    const uint16_t h = library.handle();
    uint64_t bytes = 0;
    const uint64_t before = library.sim().transfers();
    for (auto _ : state) {
      if (!library.opened()) break;
      if (cnc_seqsrch2(h, last_number) != 0) {
        state.SkipWithError("the search did not find the last block");
        break;
      }
      bytes += text.size();
    }
    const uint64_t transfers = library.sim().transfers() - before;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["transfers/byte"] =
        benchmark::Counter(bytes == 0 ? 0.0 : static_cast<double>(transfers) / bytes);
  }
  platform::set_clock(nullptr);
}

BENCHMARK_CAPTURE(BM_SequenceSearch, plain_lines, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SequenceSearch, skip_code_on_every_line, "/2")->Unit(benchmark::kMillisecond);

}  // namespace
