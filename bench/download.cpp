// 1 MB of program text through cnc_download with the CNC in process: the start, 4096 records of
// 256 bytes (each taken by the CNC on the ring's doorbell) and the end, the engines' polls on a
// fake clock so that the transport is measured. Reports bytes per second and board transfers
// per byte (each data byte is one device write, as the call makes it). The same megabyte as CNC
// data of type 5 through cnc_download3, 4 KB per call (16 records).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/download_handlers.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "sim/typed_texts.h"

namespace {

using namespace kelvo;

constexpr int64_t total_bytes = 1 << 20;
constexpr int16_t record_bytes = 256;

sim::CncImage download_cnc() {
  sim::CncImage cnc = sim::CncImage::mill();
  sim::ParamBuilder(cnc).add({.number = 9968, .type = 1, .values = {1}}).build();
  sim::ProgramBuilder(cnc).build();
  return cnc;
}

// Blocks without a program number: the CNC takes the whole text and declines to store it, so
// that every iteration sends the same megabyte.
std::string record_text() {
  std::string text;
  while (text.size() < static_cast<size_t>(record_bytes)) text += "G01X12.5Y-3.F200\n";
  text.resize(record_bytes);
  return text;
}

void BM_Download1MB(benchmark::State& state) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  {
    const sim::CncImage cnc = download_cnc();
    bench::AttachedLibrary library(cnc);
    sim::CncServer server(library.sim(), cnc);
    auto side = sim::install_download_handlers(server, library.sim().node(0), {{1, {}}});
    if (!library.opened()) {
      state.SkipWithError("the library did not open the machine");
    } else {
      const uint16_t h = library.handle();
      const std::string text = record_text();
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        if (cnc_dwnstart(h) != 0) {
          state.SkipWithError("the start failed");
          break;
        }
        bool failed = false;
        for (int64_t sent = 0; sent < total_bytes && !failed; sent += record_bytes)
          failed = cnc_download(h, text.data(), record_bytes) != 0;
        if (cnc_dwnend(h) != 5 || failed) {  // 5: no program number
          state.SkipWithError("the transfer failed");
          break;
        }
      }
      const double bytes =
          static_cast<double>(total_bytes) * static_cast<double>(state.iterations());
      state.SetBytesProcessed(static_cast<int64_t>(bytes));
      state.counters["transfers/byte"] =
          benchmark::Counter(static_cast<double>(library.sim().transfers() - before) / bytes);
    }
    side.reset();
  }
  platform::set_clock(nullptr);
}
BENCHMARK(BM_Download1MB)->Unit(benchmark::kMillisecond);

void BM_TypedDownload1MB(benchmark::State& state) {
  constexpr int32_t step_bytes = 16 * record_bytes;
  platform::FakeClock clock;
  platform::set_clock(&clock);
  {
    const sim::CncImage cnc = download_cnc();
    bench::AttachedLibrary library(cnc);
    sim::CncServer server(library.sim(), cnc);
    auto side = sim::install_download_handlers(server, library.sim().node(0), {{1, {}}},
                                               std::make_shared<sim::TypedTexts>());
    if (!library.opened()) {
      state.SkipWithError("the library did not open the machine");
    } else {
      const uint16_t h = library.handle();
      std::string text;
      while (text.size() < static_cast<size_t>(step_bytes)) text += record_text();
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        if (cnc_dwnstart3(h, 5) != 0) {
          state.SkipWithError("the start failed");
          break;
        }
        bool failed = false;
        for (int64_t sent = 0; sent < total_bytes && !failed; sent += step_bytes) {
          int32_t length = step_bytes;
          failed = cnc_download3(h, &length, text.data()) != 0 || length != step_bytes;
        }
        if (cnc_dwnend3(h) != 0 || failed) {
          state.SkipWithError("the transfer failed");
          break;
        }
      }
      const double bytes =
          static_cast<double>(total_bytes) * static_cast<double>(state.iterations());
      state.SetBytesProcessed(static_cast<int64_t>(bytes));
      state.counters["transfers/byte"] =
          benchmark::Counter(static_cast<double>(library.sim().transfers() - before) / bytes);
    }
    side.reset();
  }
  platform::set_clock(nullptr);
}
BENCHMARK(BM_TypedDownload1MB)->Unit(benchmark::kMillisecond);

}  // namespace
