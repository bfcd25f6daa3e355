// A program of 100 KB read whole through cnc_rdprogline, in process on the fake clock: the CNC
// sends the lines in records on the upload ring. Bytes per second, and "transfers/byte" the
// board transfers each byte of text costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/download_handlers.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "sim/program_lines_handlers.h"
#include "sim/upload_handlers.h"

namespace {

using namespace kelvo;

constexpr uint32_t program = 7;
constexpr size_t program_bytes = 100 * 1024;

std::string large_program() {
  std::string text = "O7\n";
  for (int i = 0; text.size() + 32 < program_bytes; ++i)
    text += "G01X" + std::to_string(i % 1000) + ".Y" + std::to_string(i % 777) + ".F200\n";
  return text + "M30\n%";
}

void BM_ReadLines(benchmark::State& state) {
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
    sim::BusMemory& mem = library.sim().node(0);
    auto upload = sim::install_upload_handlers(server, mem, {});
    sim::install_program_lines_handlers(server, mem, upload);
    if (!library.opened()) {
      state.SkipWithError("the library did not open the machine");
    } else {
      std::vector<char> buffer(program_bytes + 1024);
      const uint16_t h = library.handle();
      uint64_t bytes = 0;
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        uint32_t lines = 100000;
        auto length = static_cast<uint32_t>(buffer.size());
        if (cnc_rdprogline(h, program, 0, buffer.data(), &lines, &length) != 0 ||
            length != text.size()) {
          state.SkipWithError("the lines were not read");
          break;
        }
        bytes += length;
      }
      const uint64_t transfers = library.sim().transfers() - before;
      state.SetBytesProcessed(static_cast<int64_t>(bytes));
      state.counters["transfers/byte"] =
          benchmark::Counter(bytes == 0 ? 0.0 : static_cast<double>(transfers) / bytes);
    }
  }
  platform::set_clock(nullptr);
}

BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
