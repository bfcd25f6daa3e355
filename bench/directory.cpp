// cnc_rdprogdir3 type 2 over a directory of 200 programs, in process on the fake clock: records
// per second, and "transfers/record" the board transfers each record costs (the listing, the
// slot checks, the head decoded for the comment, the size and the time).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"

namespace {

using namespace kelvo;

// Builds a CNC image holding programs 1 to 200 and times walks through its whole directory, 50
// records a call. No CncServer is installed, so the listing comes from what the image put in the
// board's memory. Records and board transfers add up over all iterations and are divided once at
// the end.
constexpr uint32_t program_count = 200;
constexpr int16_t records_per_call = 50;

sim::CncImage machine() {
  sim::CncImage cnc = sim::CncImage::mill();
  sim::ParamBuilder params(cnc);
  params.add({.number = 9968, .type = 0, .values = {1}});
  params.build();
  sim::ProgramBuilder programs(cnc);
  programs.slots(256).memory_chunks(1024);
  for (uint32_t n = 1; n <= program_count; ++n) {
    std::string number = std::to_string(n);
    // Pads to four digits, so 7 becomes 0007; a number above 9999 would make the unsigned count
    // wrap around.
    number.insert(0, 4 - number.size(), '0');
    programs.add({.number = n,
                  .text = "O" + number + "(PART " + number + ")\nG00X0Y0\nG01X10.F100\nM30\n%",
                  .modified = sim::ProgramTime{2026, 6, 1, 12, static_cast<uint8_t>(n % 60)}});
  }
  programs.build();
  return cnc;
}

void BM_ReadDirectory3(benchmark::State& state) {
  platform::FakeClock clock;
  // The clock is a local, so the inner block destroys the library before the pointer to it is
  // cleared.
  platform::set_clock(&clock);
  {
    const sim::CncImage cnc = machine();
    bench::AttachedLibrary library(cnc);
    if (!library.opened()) {
      state.SkipWithError("the library did not open the machine");
    } else {
      std::vector<kv_prog_dir3> records(records_per_call);
      const uint16_t h = library.handle();
      uint64_t read = 0;
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        int32_t first = 0;
        for (;;) {
          // Set again for each call, because the call replaces the capacity with the number of
          // records it returned.
          int16_t count = records_per_call;
          if (cnc_rdprogdir3(h, 2, &first, &count, records.data()) != 0) {
            state.SkipWithError("the directory read failed");
            break;
          }
          read += static_cast<uint64_t>(count);
          // A short batch ends the walk. As 200 is a multiple of 50, the calls start at 1, 51,
          // 101, 151 and 201, and the last finds nothing left. Leaving here also keeps a zero
          // count from indexing before the first record.
          if (count < records_per_call) break;
          first = records[static_cast<size_t>(count - 1)].number + 1;
        }
      }
      const uint64_t transfers = library.sim().transfers() - before;
      state.SetItemsProcessed(static_cast<int64_t>(read));
      state.counters["transfers/record"] =
          benchmark::Counter(read == 0 ? 0.0 : static_cast<double>(transfers) / read);
    }
  }
  platform::set_clock(nullptr);
}

BENCHMARK(BM_ReadDirectory3)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
