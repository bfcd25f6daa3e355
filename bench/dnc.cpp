// A DNC2 feed in process on the fake clock: 1 MB of program text through cnc_dnc2 into the
// lathe preset's DNC ring (8 records of 256 bytes), which the simulated CNC takes as it is
// written. "bytes_per_second" is the feed's rate, "transfers/byte" the board transfers it costs.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/dnc_handlers.h"
#include "sim/presets.h"

namespace {

using namespace kelvo;

constexpr int32_t feed_bytes = 1 << 20;

void BM_Dnc2Feed(benchmark::State& state) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  {
    const sim::Machine machine = sim::make_machine(sim::Preset::lathe);
    const sim::CncImage cnc = machine.build();
    bench::AttachedLibrary library(cnc);
    sim::BusMemory& mem = library.sim().node(0);
    sim::CncServer server(library.sim(), cnc);
    auto runners = sim::install_dnc_handlers(server, mem, {1});
    const uint32_t block = mem.window32(sim::CncImage::aux_offset + 4);  // auxiliary entry 0
    std::string text;
    for (int i = 0; text.size() < feed_bytes; ++i)
      text += "N" + std::to_string(i) + "G01X1.5F100\n";
    text.resize(feed_bytes);
    if (!library.opened()) state.SkipWithError("the library did not open the lathe");
    const uint16_t h = library.handle();
    uint64_t transfers = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
      if (!library.opened()) break;
      mem.set_window16(block + sim::dnc::request, 1);  // the CNC asks for a program
      char name[KV_DNC2_NAME];
      const uint64_t before = library.sim().transfers();
      int16_t rc = cnc_dncstart2(h, name);
      for (int32_t sent = 0; rc == 0 && sent < feed_bytes;) {
        int32_t length = feed_bytes - sent;
        rc = cnc_dnc2(h, &length, text.data() + sent);
        if (rc == 0) sent += length;
      }
      if (rc == 0) rc = cnc_dncend2(h, -1);
      transfers += library.sim().transfers() - before;
      bytes += feed_bytes;
      runners.at(1)->clear_executed();
      if (rc != 0) {
        state.SkipWithError("the feed failed");
        break;
      }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["bytes_per_second"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
    state.counters["transfers/byte"] = benchmark::Counter(
        bytes == 0 ? 0.0 : static_cast<double>(transfers) / static_cast<double>(bytes));
  }
  platform::set_clock(nullptr);
}
BENCHMARK(BM_Dnc2Feed)->Unit(benchmark::kMillisecond);

}  // namespace
