// 1 MB of program text through each transfer route with the CNC in the kelvo-sim program, the
// application in this process reaching it through the shared-memory board: cnc_download,
// cnc_upload on both routes (decoded by the library from program memory, and sent by the CNC in
// records), cnc_dnc, cb_download and cb_upload. The library's polls run on a fake clock whose
// milliseconds pass with every poll, with the CNC time-out raised so that the other process gets
// the time it needs; what is measured is the transport. The library makes the same board
// transfers as with the CNC in process, so the in-process benchmarks (bench_download,
// bench_upload, bench_dnc, bench_transfer_ring) give the transfers per byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/simulator_program.h"
#include "core/engines.h"
#include "kelvo32.h"
#include "platform/platform.h"

namespace {

using namespace kelvo;

constexpr size_t megabyte = 1 << 20;

// Blocks of program text, `n` bytes in all.
std::string blocks(size_t n) {
  std::string text;
  while (text.size() < n) text += "G01X12.5Y-3.F200\n";
  text.resize(n);
  return text;
}

// The kelvo-sim program serving a preset and the library with a handle on it, on a fake clock.
class ViaSimulator {
 public:
  ViaSimulator(const char* what, const char* preset)
      : simulator_(bench::prefix(what), preset), app_(bench::prefix(what)) {
    platform::set_clock(&clock_);
    core::engine_config().response_timeout_ms = 100000000;
  }
  ~ViaSimulator() {
    core::reset_engine_config();
    platform::set_clock(nullptr);
  }
  bool ready() const { return simulator_.ready() && app_.ok(); }
  uint16_t handle() const { return app_.handle(); }

 private:
  bench::SimulatorProgram simulator_;
  bench::Application app_;
  platform::FakeClock clock_;
};

void bytes_done(benchmark::State& state, size_t per_iteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * per_iteration));
}

void BM_DownloadViaKelvoSim(benchmark::State& state) {
  ViaSimulator via("download", "mill");
  if (!via.ready()) return state.SkipWithError("no simulator or no handle");
  const uint16_t h = via.handle();
  const std::string record = blocks(256);  // no program number: the CNC takes it and keeps none
  for (auto _ : state) {
    if (cnc_dwnstart(h) != 0) return state.SkipWithError("the start failed");
    for (size_t sent = 0; sent < megabyte; sent += record.size())
      if (cnc_download(h, record.data(), static_cast<int16_t>(record.size())) != 0)
        return state.SkipWithError("a record failed");
    if (cnc_dwnend(h) != 5) return state.SkipWithError("the end failed");
  }
  bytes_done(state, megabyte);
}
BENCHMARK(BM_DownloadViaKelvoSim)->Unit(benchmark::kMillisecond);

// Uploads of a preset's program, repeated until 1 MB has come: program 1 of the mill, which the
// library decodes, or program 9001 of the loader, which the CNC sends.
void BM_UploadViaKelvoSim(benchmark::State& state) {
  const bool cnc_side = state.range(0) != 0;
  ViaSimulator via(cnc_side ? "upload-cnc" : "upload-pc", cnc_side ? "loader" : "mill");
  if (!via.ready()) return state.SkipWithError("no simulator or no handle");
  const uint16_t h = via.handle();
  const int16_t number = cnc_side ? 9001 : 1;
  kv_upload record{};
  for (auto _ : state) {
    size_t received = 0;
    while (received < megabyte) {
      if (cnc_upstart(h, number) != 0) return state.SkipWithError("the start failed");
      for (int empty = 0; empty < 1000000;) {
        uint16_t length = KV_UPLOAD_TEXT;
        const int16_t rc = cnc_upload(h, &record, &length);
        if (rc == KV_BUFFER) {
          ++empty;  // the CNC has not sent the next record yet
          continue;
        }
        if (rc != 0) return state.SkipWithError("a data step failed");
        if (length == 0) break;  // past the closing "%"
        received += length;
      }
      if (cnc_upend(h) != 0) return state.SkipWithError("the end failed");
    }
    state.counters["bytes/iteration"] = static_cast<double>(received);
  }
  bytes_done(state, megabyte);
}
BENCHMARK(BM_UploadViaKelvoSim)->ArgName("cnc_side")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// DNC feeds of 64 KB, "%" first and last (the CNC ends its DNC operation at the closing "%"),
// until 1 MB has gone.
void BM_DncViaKelvoSim(benchmark::State& state) {
  ViaSimulator via("dnc", "mill");
  if (!via.ready()) return state.SkipWithError("no simulator or no handle");
  const uint16_t h = via.handle();
  const std::string record = blocks(256);
  constexpr size_t feed = 64 * 1024;
  for (auto _ : state) {
    for (size_t sent = 0; sent < megabyte; sent += feed) {
      if (cnc_dncstart(h) != 0 || cnc_dnc(h, "%", 1) != 0)
        return state.SkipWithError("the start failed");
      for (size_t at = 0; at < feed; at += record.size())
        if (cnc_dnc(h, record.data(), static_cast<int16_t>(record.size())) != 0)
          return state.SkipWithError("a record failed");
      if (cnc_dnc(h, "%", 1) != 0 || cnc_dncend(h) != 0)
        return state.SkipWithError("the end failed");
    }
  }
  bytes_done(state, megabyte);
}
BENCHMARK(BM_DncViaKelvoSim)->Unit(benchmark::kMillisecond);

// 1 MB down through the program transfer ring in steps of 8 KB, then back up.
void BM_TransferRingViaKelvoSim(benchmark::State& state) {
  const bool upload = state.range(0) != 0;
  ViaSimulator via(upload ? "ring-up" : "ring-down", "mill");
  if (!via.ready()) return state.SkipWithError("no simulator or no handle");
  const uint16_t h = via.handle();
  const std::string text = blocks(megabyte);
  std::vector<char> buffer(8 * 1024);  // below the 16 KB buffer of the ring
  auto down = [&] {
    if (cb_dwnstart(h, 1, static_cast<int32_t>(text.size())) != 0) return false;
    for (size_t at = 0; at < text.size();) {
      int32_t n = static_cast<int32_t>(std::min(buffer.size(), text.size() - at));
      const int16_t rc = cb_download(h, &n, text.data() + at);
      if (rc == KV_BUFFER) continue;  // the CNC has not taken the last step yet
      if (rc != 0) return false;
      at += static_cast<size_t>(n);
    }
    return cb_dwnend(h) == 0;
  };
  auto up = [&] {
    uint32_t bytes = 0;
    uint16_t programs = 0;
    if (cb_upstart(h, &bytes, &programs) != 0) return false;
    size_t received = 0;
    for (int empty = 0; received < bytes && empty < 1000000;) {
      int32_t n = static_cast<int32_t>(buffer.size());
      const int16_t rc = cb_upload(h, &n, buffer.data());
      if (rc == KV_BUFFER) {
        ++empty;
        continue;
      }
      if (rc != 0) return false;
      received += static_cast<size_t>(n);
    }
    return cb_upend(h) == 0 && received == text.size();
  };
  if (upload && !down()) return state.SkipWithError("the download before the uploads failed");
  for (auto _ : state)
    if (!(upload ? up() : down())) return state.SkipWithError("the transfer failed");
  bytes_done(state, megabyte);
}
BENCHMARK(BM_TransferRingViaKelvoSim)
    ->ArgName("upload")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
