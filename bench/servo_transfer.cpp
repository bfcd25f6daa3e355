// 1 MB read by the servo data transfer from the simulated CNC's producer, with cnc_svdtrddata
// (a byte access per byte) and cnc_svdtrddata2 (block reads), each call asking for up to the
// argument's bytes: on the in-process simulated CNC, and with the CNC in the kelvo-sim program
// (the CNC refills the ring at each library write of the read offset, across the processes).
// "bytes_per_second" is the caller's data rate, "transfers/byte" the board transfers per byte
// read (in process; the through-kelvo-sim runs make the same transfers plus their empty polls).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/attached_library.h"
#include "bench/simulator_program.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"

namespace {

using namespace kelvo;

constexpr uint32_t stream_bytes = 1u << 20;

// One whole read transfer: false when a call fails or the stream does not end.
bool read_stream(uint16_t h, std::vector<uint8_t>& buffer, bool blocks) {
  if (cnc_svdtstartrd(h, 1) != 0) return false;
  uint64_t total = 0;
  int16_t status = 1;
  for (uint64_t calls = 0; status != 3; ++calls) {
    if (calls > 100u * stream_bytes) return false;  // a CNC that stopped producing
    auto length = static_cast<int32_t>(buffer.size());
    const int16_t rc =
        blocks ? cnc_svdtrddata2(h, &status, &length, buffer.data(), nullptr, nullptr, nullptr)
               : cnc_svdtrddata(h, &status, &length, buffer.data());
    if (rc == 10) continue;  // the CNC has not refilled the ring yet
    if (rc != 0) return false;
    total += static_cast<uint64_t>(length);
  }
  return cnc_svdtendrd(h) == 0 && total == stream_bytes;
}

sim::Machine stream_machine() {
  sim::Machine m = sim::make_machine(sim::Preset::mill);
  m.servo_transfer.channels[0].produced = sim::servo_transfer_bytes(0, stream_bytes);
  return m;
}

void in_process(benchmark::State& state, bool blocks) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  {
    const sim::Machine machine = stream_machine();
    const sim::CncImage image = machine.build();
    bench::AttachedLibrary library(image);
    sim::CncServer server(library.sim(), image);
    sim::install_handlers(machine, server, library.sim().node(0));
    std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)));
    uint64_t transfers = 0;
    if (!library.opened()) state.SkipWithError("no handle");
    for (auto _ : state) {
      if (!library.opened()) break;
      const uint64_t before = library.sim().transfers();
      if (!read_stream(library.handle(), buffer, blocks)) {
        state.SkipWithError("the transfer failed");
        break;
      }
      transfers += library.sim().transfers() - before;
    }
    const auto bytes = static_cast<double>(state.iterations()) * stream_bytes;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.counters["transfers/byte"] = static_cast<double>(transfers) / bytes;
  }
  platform::set_clock(nullptr);
}

void via_kelvo_sim(benchmark::State& state, bool blocks) {
  const std::string prefix = bench::prefix(blocks ? "svdt2" : "svdt");
  const std::filesystem::path scenario =
      std::filesystem::temp_directory_path() / (prefix + "scenario.toml");
  {
    std::ofstream out(scenario);
    out << "[[node]]\nnumber = 0\n[[node.servo_transfer]]\nchannel = 0\ncount = " << stream_bytes
        << "\n";
  }
  {
    bench::SimulatorProgram simulator(prefix, "mill", {"--scenario", scenario.string()});
    bench::Application app(prefix);
    std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)));
    if (!simulator.ready() || !app.ok()) state.SkipWithError("no simulator or no handle");
    for (auto _ : state) {
      if (!simulator.ready() || !app.ok()) break;
      if (!read_stream(app.handle(), buffer, blocks)) {
        state.SkipWithError("the transfer failed");
        break;
      }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream_bytes));
  }
  std::error_code ignored;
  std::filesystem::remove(scenario, ignored);
}

void BM_SvdtRdData1MB(benchmark::State& state) { in_process(state, false); }
void BM_SvdtRdData2_1MB(benchmark::State& state) { in_process(state, true); }
void BM_SvdtRdData1MBViaKelvoSim(benchmark::State& state) { via_kelvo_sim(state, false); }
void BM_SvdtRdData2_1MBViaKelvoSim(benchmark::State& state) { via_kelvo_sim(state, true); }
BENCHMARK(BM_SvdtRdData1MB)->Arg(0x1000)->Arg(0xffff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvdtRdData2_1MB)->Arg(0x1000)->Arg(0xffff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvdtRdData1MBViaKelvoSim)->Arg(0xffff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvdtRdData2_1MBViaKelvoSim)->Arg(0xffff)->Unit(benchmark::kMillisecond);

}  // namespace
