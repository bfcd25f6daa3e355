// A program of 1 MB read through cnc_upload on both routes, in process on the fake clock: decoded
// by the library from program memory, and sent by the CNC in records on the upload ring. Bytes
// per second, and "transfers/byte" the board transfers each byte of text costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "sim/upload_handlers.h"

namespace {

using namespace kelvo;

constexpr uint32_t decoded_program = 1;
constexpr uint32_t sent_program = 9001;
constexpr size_t program_bytes = 1 << 20;
constexpr uint16_t room = 1024;  // the application's text area

std::string large_program(uint32_t number) {
  std::string text = "O" + std::to_string(number) + "\n";
  for (int i = 0; text.size() + 32 < program_bytes; ++i)
    text += "G01X" + std::to_string(i % 1000) + ".Y" + std::to_string(i % 777) + ".F200\n";
  return text + "M30\n%";
}

std::vector<uint8_t> le32(int32_t v) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

// The mill with the large program in program memory, and the same text inside its unlocked
// protected range for the CNC to send.
sim::CncImage machine(const std::string& text) {
  sim::CncImage cnc = sim::CncImage::mill();
  cnc.path(1).table(sim::upload::lower_table, le32(9000));
  cnc.path(1).table(sim::upload::upper_table, le32(9099));
  sim::ParamBuilder params(cnc);
  params.add({.number = 9968, .type = 0, .values = {1}});
  params.add({.number = sim::upload::range_switch_param,
              .type = 0,
              .values = {sim::upload::range_switch_bit}});
  params.add({.number = sim::upload::protect_param, .type = 3, .values = {4711}});
  params.add({.number = sim::upload::unlock_param, .type = 3, .values = {4711}});
  params.build();
  sim::ProgramBuilder programs(cnc);
  programs.memory_chunks(static_cast<uint32_t>(text.size() / 80 + 64)).add(decoded_program, text);
  programs.build();
  return cnc;
}

void BM_Upload(benchmark::State& state, uint32_t number) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  const std::string text = large_program(number);
  {
    const sim::CncImage cnc = machine(text);
    bench::AttachedLibrary library(cnc);
    sim::CncServer server(library.sim(), cnc);
    auto service = sim::install_upload_handlers(server, library.sim().node(0),
                                                {.programs = {{1, {{sent_program, text}}}}});
    if (!library.opened()) {
      state.SkipWithError("the library did not open the machine");
    } else {
      std::vector<uint8_t> buffer(4 + room);
      auto* record = reinterpret_cast<kv_upload*>(buffer.data());
      const uint16_t h = library.handle();
      uint64_t bytes = 0;
      const uint64_t before = library.sim().transfers();
      for (auto _ : state) {
        if (cnc_upstarto8(h, static_cast<int32_t>(number)) != 0) {
          state.SkipWithError("the upload did not start");
          break;
        }
        for (;;) {
          uint16_t length = room;
          if (cnc_upload(h, record, &length) != 0 || length == 0) break;
          bytes += length;
        }
        if (cnc_upend(h) != 0) {
          state.SkipWithError("the upload did not end");
          break;
        }
      }
      const uint64_t transfers = library.sim().transfers() - before;
      state.SetBytesProcessed(static_cast<int64_t>(bytes));
      state.counters["transfers/byte"] =
          benchmark::Counter(bytes == 0 ? 0.0 : static_cast<double>(transfers) / bytes);
    }
  }
  platform::set_clock(nullptr);
}

BENCHMARK_CAPTURE(BM_Upload, decoded_by_the_library, decoded_program)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK_CAPTURE(BM_Upload, sent_by_the_cnc, sent_program)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace
