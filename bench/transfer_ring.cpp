// One megabyte through the program transfer ring, on the in-process simulated CNC and the fake
// clock: a download of it with cb_download in steps of the argument's size (the CNC takes each
// step at once), and an upload of it with cb_upload (the CNC refills the buffer after each step).
// The area's buffer is 0x4000 bytes. "bytes_per_second" is the caller's data rate,
// "transfers/byte" the board transfers per byte moved.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/transfer_ring_handlers.h"

namespace {

using namespace kelvo;

constexpr size_t megabyte = 1u << 20;

// Exactly `n` bytes: whole blocks are added until the text is long enough, then the last one is
// cut, so the text can end inside a block and has no closing "%". The running number makes
// neighbouring blocks differ, so that pieces out of place show in the comparisons below.
std::string program_text(size_t n) {
  std::string text = "%\n";
  for (int i = 0; text.size() < n; ++i) text += "G01X" + std::to_string(i % 1000) + ".F300\n";
  text.resize(n);
  return text;
}

sim::CncImage ring_cnc() {
  sim::CncImage cnc = sim::CncImage::mill();
  cnc.transfer_area(5, 0x4000);
  return cnc;
}

// Each part is built on the one before: the library attaches with the fake clock already set, the
// server works on the library's board, and the ring handlers are installed on that server.
struct ring_rig {
  ring_rig() : cnc(ring_cnc()) {
    platform::set_clock(&clock);
    library = std::make_unique<bench::AttachedLibrary>(cnc);
    server = std::make_unique<sim::CncServer>(library->sim(), cnc);
    ring = sim::install_transfer_ring_handlers(*server, library->sim().node(0));
  }
  // Taken down in reverse by hand, because the clock is a member: the library must be gone before
  // the clock is unset, and the clock unset before it is destroyed.
  ~ring_rig() {
    ring.reset();
    server.reset();
    library.reset();
    platform::set_clock(nullptr);
  }
  platform::FakeClock clock;
  sim::CncImage cnc;
  std::unique_ptr<bench::AttachedLibrary> library;
  std::unique_ptr<sim::CncServer> server;
  std::shared_ptr<sim::TransferRingCnc> ring;
};

void BM_Download(benchmark::State& state) {
  ring_rig rig;
  const uint16_t h = rig.library->handle();
  const std::string text = program_text(megabyte);
  const int32_t step = static_cast<int32_t>(state.range(0));
  uint64_t transfers = 0;
  for (auto _ : state) {
    const uint64_t before = rig.library->sim().transfers();
    if (cb_dwnstart(h, 1, static_cast<int32_t>(text.size())) != 0) state.SkipWithError("start");
    for (size_t at = 0; at < text.size();) {
      // The last step is shorter when the size does not divide the text: steps of 16383 leave 64
      // bytes after 64 full ones.
      int32_t n = static_cast<int32_t>(std::min<size_t>(step, text.size() - at));
      // The position advances by `n` as the call leaves it, so a count of 0 has to end the loop,
      // which would otherwise never finish.
      if (cb_download(h, &n, text.data() + at) != 0 || n <= 0) {
        state.SkipWithError("download");
        break;
      }
      at += static_cast<size_t>(n);
    }
    if (cb_dwnend(h) != 0) state.SkipWithError("end");
    // The start and end calls are counted too, so "transfers/byte" carries their share.
    transfers += rig.library->sim().transfers() - before;
  }
  // Checked outside the timed loop, and only for the last program received.
  if (rig.ring->programs().empty() || rig.ring->programs().back() != text)
    state.SkipWithError("the CNC received another text");
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["transfers/byte"] = static_cast<double>(transfers) / bytes;
}
BENCHMARK(BM_Download)->Arg(1024)->Arg(0x3fff)->Unit(benchmark::kMillisecond);

void BM_Upload(benchmark::State& state) {
  ring_rig rig;
  const uint16_t h = rig.library->handle();
  const std::string text = program_text(megabyte);
  // Offered once; every iteration uploads this same text.
  rig.ring->offer(text);
  std::vector<char> buffer(static_cast<size_t>(state.range(0)));
  uint64_t transfers = 0;
  std::string back;
  for (auto _ : state) {
    const uint64_t before = rig.library->sim().transfers();
    uint32_t value1 = 0;
    uint16_t value2 = 0;
    if (cb_upstart(h, &value1, &value2) != 0) state.SkipWithError("start");
    back.clear();
    for (;;) {
      // Set again before each call, which replaces the buffer's size with the bytes delivered.
      int32_t n = static_cast<int32_t>(buffer.size());
      const int16_t rc = cb_upload(h, &n, buffer.data());
      // 10 is the normal end of the upload, so it is tested before the other non-zero results,
      // which are failures.
      if (rc == 10) break;
      if (rc != 0) {
        state.SkipWithError("upload");
        break;
      }
      back.append(buffer.data(), static_cast<size_t>(n));
    }
    if (cb_upend(h) != 0) state.SkipWithError("end");
    transfers += rig.library->sim().transfers() - before;
  }
  // `back` is cleared at each start, so this compares the last upload alone.
  if (back != text) state.SkipWithError("another text came back");
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(text.size());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["transfers/byte"] = static_cast<double>(transfers) / bytes;
}
BENCHMARK(BM_Upload)->Arg(1024)->Arg(0x3fff)->Unit(benchmark::kMillisecond);

}  // namespace
