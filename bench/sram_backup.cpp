// An SRAM backup of a 256 KB area (two segments of 128 KB in the loader's memory, space 11) on
// the in-process simulated CNC and the fake clock: cnc_srambkstart, cnc_srambackup in steps of
// the argument's size (each step checks the CNC's backup state on the loader path), and
// cnc_srambkend; and the same through cnc_sramget2, which checks no state.
// "bytes_per_second" is the caller's data rate, "transfers/byte" the board transfers per byte
// moved.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/attached_library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/presets.h"
#include "sim/sram_data.h"

namespace {

using namespace kelvo;

constexpr uint32_t half = 128 * 1024;
constexpr uint32_t image_bytes = 2 * half;

sim::CncImage backup_cnc() {
  sim::Machine m = sim::make_machine(sim::Preset::loader);
  m.sram.areas = {{.name = "BIG", .space = 11, .segments = {half, half}, .seed = 0x3c}};
  m.sram.state_paths = {5};
  return m.build();
}

struct backup_rig {
  backup_rig() {
    platform::set_clock(&clock);
    library = std::make_unique<bench::AttachedLibrary>(backup_cnc());
  }
  ~backup_rig() {
    library.reset();
    platform::set_clock(nullptr);
  }
  platform::FakeClock clock;
  std::unique_ptr<bench::AttachedLibrary> library;
};

// One backup of the whole area in steps of `step` bytes: false when a call fails.
bool back_up(uint16_t h, std::vector<uint8_t>& image, int32_t step, bool checked) {
  if ((checked ? cnc_srambkstart(h, "BIG", 0) : cnc_sramgetstart2(h, "BIG")) != 0) return false;
  int16_t more = 1;
  for (uint32_t at = 0; more != 0;) {
    int32_t length = step;
    const int16_t rc = checked ? cnc_srambackup(h, &more, image.data() + at, &length)
                               : cnc_sramget2(h, &more, image.data() + at, &length);
    if (rc != 0 || length <= 0) return false;
    at += static_cast<uint32_t>(length);
  }
  return (checked ? cnc_srambkend(h) : cnc_sramgetend2(h)) == 0;
}

void run(benchmark::State& state, bool checked) {
  backup_rig rig;
  if (!rig.library->opened()) return state.SkipWithError("no handle");
  std::vector<uint8_t> image(image_bytes);
  const auto step = static_cast<int32_t>(state.range(0));
  uint64_t transfers = 0;
  for (auto _ : state) {
    const uint64_t before = rig.library->sim().transfers();
    if (!back_up(rig.library->handle(), image, step, checked))
      return state.SkipWithError("the backup failed");
    transfers += rig.library->sim().transfers() - before;
  }
  const auto bytes = static_cast<double>(state.iterations()) * image_bytes;
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["transfers/byte"] = static_cast<double>(transfers) / bytes;
}

void BM_SramBackup256KB(benchmark::State& state) { run(state, true); }
void BM_SramGet2_256KB(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_SramBackup256KB)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SramGet2_256KB)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace
