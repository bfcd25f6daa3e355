// One request round trip (the request lock, a 12-byte request with 8 data bytes, its response
// read back) with the CNC on the in-process board, and with the CNC in a simulator process of its
// own reached through the shared-memory board. The engines' 1 ms polls run on a fake clock, so
// that the transport is measured; the last case keeps the real clock and shows what an
// application waits. Then a 1 KB cnc_rdfbusmem and a 1 KB cnc_wrfbusmem (one byte per device
// transfer, as the call makes them) through the kelvo-sim program: the goal is a write within
// twice a read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/simulator_program.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/shared_simulator.h"
#include "sim/sim_board.h"

namespace {

using namespace kelvo;
using bench::Application;
using bench::prefix;
using bench::SimulatorProgram;

constexpr uint16_t echo_code = 1999;

sim::Answer echo(const sim::ReceivedRequest& r) { return sim::Answer::ok(r.data); }

// One exchange through the request engine; false when it failed.
bool round_trip(uint16_t h) {
  const uint8_t sent[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t got[8] = {};
  const int16_t rc = core::frame("round_trip", h, [&]() -> int16_t {
    if (core::take_lock(core::request_channel) != 0) return -6;
    const int16_t result = core::send_read_requests(
        echo_code, 0, 0,
        [&](uint16_t code, uint32_t slot, int32_t& item) {
          core::fill_request_12(slot, code, 1, 2, 3, sent, sizeof sent);
          ++item;
          return int16_t{0};
        },
        [&](uint32_t buffer, uint16_t length) {
          for (uint32_t i = 0; i < sizeof got && 6 + i < length; ++i)
            got[i] = core::read_window_byte(buffer + 6 + i);
          return int16_t{0};
        });
    core::give_lock(core::request_channel);
    return result;
  });
  return rc == 0 && std::memcmp(got, sent, sizeof sent) == 0;
}

// A simulator in a forked process, serving the mill on node 0 until it is destroyed.
class SimulatorProcess {
 public:
  explicit SimulatorProcess(const std::string& object_prefix) {
    platform::set_object_prefix(object_prefix);
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      std::string error;
      auto s = sim::SharedSimulator::create(error);
      if (s == nullptr) ::_exit(1);
      s->add_cnc(0, sim::CncImage::mill()).on(echo_code, echo);
      running().store(s.get());
      ::signal(SIGTERM, [](int) {
        if (sim::SharedSimulator* r = running().load()) r->stop();
      });
      s->start_serving();
      const char ready = 'r';
      if (::write(fds[1], &ready, 1) != 1) ::_exit(2);
      s->run();
      s.reset();
      ::_exit(0);
    }
    ::close(fds[1]);
    char ready = 0;
    ready_ = pid_ > 0 && ::read(fds[0], &ready, 1) == 1;
    ::close(fds[0]);
  }
  ~SimulatorProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool ready() const { return ready_; }

 private:
  static std::atomic<sim::SharedSimulator*>& running() {
    static std::atomic<sim::SharedSimulator*> r{nullptr};
    return r;
  }
  pid_t pid_ = -1;
  bool ready_ = false;
};

void run(benchmark::State& state, uint16_t h) {
  for (auto _ : state) {
    if (!round_trip(h)) {
      state.SkipWithError("the round trip failed");
      break;
    }
  }
}

void BM_RoundTripInProcess(benchmark::State& state) {
  platform::FakeClock clock;
  platform::set_clock(&clock);
  auto board = std::make_shared<sim::SimBoard>();
  board->set_logging(false);
  const sim::CncImage cnc = sim::CncImage::mill();
  cnc.write_to(board->node(0));
  sim::CncServer server(*board, cnc);
  server.on(echo_code, echo);
  board->install();
  {
    Application app(prefix("local"));
    if (app.ok()) {
      run(state, app.handle());
    } else {
      state.SkipWithError("no handle");
    }
  }
  board->uninstall();
  platform::set_clock(nullptr);
}
BENCHMARK(BM_RoundTripInProcess);

void BM_RoundTripSimulatorProcess(benchmark::State& state) {
  const bool real_clock = state.range(0) != 0;
  platform::FakeClock clock;
  if (!real_clock) {
    platform::set_clock(&clock);
    // Fake milliseconds pass with every poll: the other process gets all the time it needs.
    core::engine_config().response_timeout_ms = 100000000;
  }
  {
    SimulatorProcess simulator(prefix(real_clock ? "real" : "fake"));
    Application app(prefix(real_clock ? "real" : "fake"));
    if (simulator.ready() && app.ok()) {
      run(state, app.handle());
    } else {
      state.SkipWithError("no simulator or no handle");
    }
  }
  core::reset_engine_config();
  platform::set_clock(nullptr);
}
BENCHMARK(BM_RoundTripSimulatorProcess)->ArgName("real_clock")->Arg(0)->Arg(1);

void BM_BusMemory1KThroughKelvoSim(benchmark::State& state) {
  const bool write = state.range(0) != 0;
  const std::string object_prefix = prefix(write ? "write" : "read");
  SimulatorProgram simulator(object_prefix);
  Application app(object_prefix);
  if (!simulator.ready() || !app.ok()) {
    state.SkipWithError("no simulator or no handle");
    return;
  }
  std::vector<uint8_t> bytes(1024, 0x5a);
  for (auto _ : state) {
    const int16_t rc = write ? cnc_wrfbusmem(app.handle(), 0, 0x20, 0xc80000, 1024, bytes.data())
                             : cnc_rdfbusmem(app.handle(), 0, 0x20, 0xc80000, 1024, bytes.data());
    if (rc != 0) {
      state.SkipWithError("the call failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_BusMemory1KThroughKelvoSim)->ArgName("write")->Arg(0)->Arg(1);

}  // namespace
