// The cost of bus access on the simulated board: one bare device read, and a word and a long read
// through the bus layer. "transfers/call" counts the board transfers one call makes.
#include "core/bus.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "core/connection.h"
#include "core/current.h"
#include "core/process.h"
#include "platform/platform.h"
#include "sim/sim_board.h"

namespace {

using namespace kelvo;

// Each benchmark builds a Board, which installs a simulated board and sets up the process state
// and current connection by hand, without attaching the library. The loop then reads around
// 0xc00100, straight from the board or through the bus layer. The transfer count is sampled after
// this setup, so report charges only the loop's reads.
class Board {
 public:
  Board() : board_(std::make_shared<sim::SimBoard>()) {
    board_->set_logging(false);
    board_->node(0).poke32(sim::window_space, 0xc00100, 0x12345678);
    board_->install();
    core::process().device = platform::open_device(sim::SimBoard::device_name);
    core::process().platform_nt = true;
    core::process().board_type = 2;
    conn_ = std::make_unique<core::connection>();
    core::set_current_connection(conn_.get());
  }
  // Undoes the constructor in reverse: the current connection is cleared before conn_ is
  // destroyed, and the device is released while the board is still installed.
  ~Board() {
    core::set_current_connection(nullptr);
    core::process().device.reset();
    board_->uninstall();
  }
  sim::SimBoard& sim() { return *board_; }

 private:
  std::shared_ptr<sim::SimBoard> board_;
  std::unique_ptr<core::connection> conn_;
};

// Needs the finished loop's iteration count: 3000 transfers over 1000 iterations give 3.
void report(benchmark::State& state, Board& board, uint64_t before) {
  state.counters["transfers/call"] =
      benchmark::Counter(static_cast<double>(board.sim().transfers() - before) /
                         static_cast<double>(state.iterations()));
}

void BM_DeviceRead(benchmark::State& state) {
  Board board;
  const uint64_t before = board.sim().transfers();
  // The space goes above bit 23, the address in the low 24 bits.
  const uint64_t position = (uint32_t{sim::window_space} << 24) | 0xc00100u;
  uint32_t v = 0;
  for (auto _ : state) {
    board.sim().read(position, &v, 4);
    benchmark::DoNotOptimize(v);
  }
  report(state, board, before);
}
BENCHMARK(BM_DeviceRead);

void BM_WordRead(benchmark::State& state) {
  Board board;
  const uint64_t before = board.sim().transfers();
  for (auto _ : state) benchmark::DoNotOptimize(core::bus_read_word(sim::window_space, 0xc00100));
  report(state, board, before);
}
BENCHMARK(BM_WordRead);

void BM_LongRead(benchmark::State& state) {
  Board board;
  // Offsets 1 and 2 read partly past the four bytes poked by Board; the value is discarded, so
  // only the cost counts.
  const uint32_t addr = 0xc00100 + static_cast<uint32_t>(state.range(0));
  const uint64_t before = board.sim().transfers();
  for (auto _ : state) benchmark::DoNotOptimize(core::bus_read_long(sim::window_space, addr));
  report(state, board, before);
}
BENCHMARK(BM_LongRead)->Arg(0)->Arg(1)->Arg(2);  // by alignment: 1, 3 and 2 transfers

}  // namespace
