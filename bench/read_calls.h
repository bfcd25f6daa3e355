// The read calls of the machine-state and NC-data families with the board transfers each may
// make on the budget machine: the mill preset with the parameters a monitoring screen and the
// range reads use. bench_transfers prints what each row costs; the budget test keeps every row
// at or below its budget, so a change that adds transfers fails until its budget is raised on
// purpose.
//
// A row is one call with fixed arguments. `prepare` runs once before the counted calls (a call
// that needs the CNC in a state, such as history recording stopped); the count is taken on a
// steady round after a first one.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "sim/sim_board.h"

namespace kelvo::read_calls {

// Room for the largest record any row reads.
struct scratch {
  alignas(8) uint8_t bytes[65536];
  template <class T>
  T* as() {
    static_assert(sizeof(T) <= sizeof bytes);
    return reinterpret_cast<T*>(bytes);
  }
};

using call_fn = int16_t (*)(uint16_t h, scratch& s);

struct read_call {
  const char* name;      // the call and what its arguments ask
  call_fn call;          // answers the call's result (0 for every row)
  uint64_t budget;       // board transfers one call may make
  call_fn prepare = {};  // run once before the counted calls
};

// The word parameters of the monitoring cycle, and the long run of the range reads.
inline constexpr uint16_t monitored_first = 6001, monitored_last = 6010;
inline constexpr uint16_t range_first = 10000;
inline constexpr uint16_t range_max = 1000;

// A parameter range read from range_first on over n numbers, axis 0.
template <int16_t N>
int16_t range_read(uint16_t h, scratch& s) {
  int16_t first = range_first, last = static_cast<int16_t>(range_first + N - 1);
  int16_t length = static_cast<int16_t>(8 * N);
  return cnc_rdparar(h, &first, 0, &last, &length, s.bytes);
}

// One monitoring cycle: positions, dynamic data, modal data, alarms, ten word parameters and
// twenty tool offsets.
inline int16_t monitoring_cycle(uint16_t h, scratch& s) {
  int16_t rc = 0;
  int16_t count = 8;
  rc |= cnc_rdposition(h, -1, &count, s.as<kv_position>());
  rc |= cnc_rddynamic2(h, -1, sizeof(kv_dynamic2), s.as<kv_dynamic2>());
  rc |= cnc_modal(h, -1, 0, s.as<kv_modal>());
  uint32_t alarm = 0;
  rc |= cnc_alarm2(h, &alarm);
  int16_t first = monitored_first, last = monitored_last, length = 8 * 10;
  rc |= cnc_rdparar(h, &first, 0, &last, &length, s.bytes);
  rc |= cnc_rdtofsr(h, 1, 0, 20, 8 + 20 * 4, s.as<kv_tool_offsets>());
  return rc;
}

// The table. Budgets are the transfers each call makes today.
inline const std::vector<read_call>& rows() {
  static const std::vector<read_call> table = {
      {"monitoring cycle", monitoring_cycle, 1137},
      {"cnc_rdposition -1",
       [](uint16_t h, scratch& s) {
         int16_t count = 8;
         return cnc_rdposition(h, -1, &count, s.as<kv_position>());
       },
       358},
      {"cnc_rddynamic2 -1",
       [](uint16_t h, scratch& s) {
         return cnc_rddynamic2(h, -1, sizeof(kv_dynamic2), s.as<kv_dynamic2>());
       },
       303},
      {"cnc_modal -1", [](uint16_t h, scratch& s) { return cnc_modal(h, -1, 0, s.as<kv_modal>()); },
       100},
      {"cnc_rdmacror2 100",
       [](uint16_t h, scratch& s) {
         uint32_t count = 100;
         return cnc_rdmacror2(h, 100, &count, s.as<double>());
       },
       1187},
      {"cnc_rdgrpinfo 1-4",
       [](uint16_t h, scratch& s) { return cnc_rdgrpinfo(h, 1, 4, 8 + 4 * 16, s.bytes); }, 870},
      {"cnc_rdalmhistry 1-10",
       [](uint16_t h, scratch& s) { return cnc_rdalmhistry(h, 1, 10, 6 + 10 * 48, s.bytes); }, 330,
       [](uint16_t h, scratch&) { return cnc_stopophis(h); }},
      {"cnc_rdparar 6001-6010",
       [](uint16_t h, scratch& s) {
         int16_t first = monitored_first, last = monitored_last, length = 8 * 10;
         return cnc_rdparar(h, &first, 0, &last, &length, s.bytes);
       },
       265},
      {"cnc_rdparar N=1", range_read<1>, 100000000},
      {"cnc_rdparar N=10", range_read<10>, 100000000},
      {"cnc_rdparar N=100", range_read<100>, 100000000},
      {"cnc_rdparar N=1000", range_read<1000>, 100000000},
  };
  return table;
}

// The budget machine on a simulated board in this process, with the library attached and a
// handle open on it.
class rig {
 public:
  rig() {
    board_ = std::make_shared<sim::SimBoard>();
    board_->set_logging(std::getenv("KELVO_LOG_TRANSFERS") != nullptr);
    sim::Machine machine = sim::make_machine(sim::Preset::mill);
    sim::PathData& path = machine.path(1);
    for (uint16_t n = monitored_first; n <= monitored_last; ++n)
      path.set_param({.number = n, .type = sim::type_word, .values = {n}});
    for (uint16_t i = 0; i < range_max; ++i)
      path.set_param({.number = static_cast<uint16_t>(range_first + i),
                      .type = sim::type_word,
                      .values = {i}});
    cnc_ = machine.build();
    cnc_.write_to(board_->node(0));
    board_->install();
    server_ = std::make_unique<sim::CncServer>(*board_, cnc_);
    sim::install_handlers(machine, *server_, board_->node(0));
    for (platform::Folder f :
         {platform::Folder::CommonAppData, platform::Folder::Windows, platform::Folder::DriveDRoot})
      platform::set_folder(f, "");
    constexpr uint32_t module_handle = 0x10000000;
    attached_ = core::process_attach(module_handle) == 1;
    if (attached_ && cnc_allclibhndl2(0, &h_) != 0) h_ = 0;
  }
  ~rig() {
    if (h_ != 0) cnc_freelibhndl(h_);
    if (attached_) core::process_detach();
    server_.reset();
    board_->uninstall();
    platform::reset_folders();
  }
  rig(const rig&) = delete;
  rig& operator=(const rig&) = delete;

  uint16_t handle() const { return h_; }  // 0 when the library did not open the machine
  uint64_t transfers() const { return board_->transfers(); }
  sim::SimBoard& board() { return *board_; }

  // The transfers of one steady call of the row (after `prepare` and a first call), and its
  // result in `rc`.
  uint64_t measure(const read_call& row, int16_t& rc) {
    auto s = std::make_unique<scratch>();
    if (row.prepare != nullptr && (rc = row.prepare(h_, *s)) != 0) return 0;
    if ((rc = row.call(h_, *s)) != 0) return 0;
    const uint64_t before = transfers();
    rc = row.call(h_, *s);
    return transfers() - before;
  }

 private:
  std::shared_ptr<sim::SimBoard> board_;
  sim::CncImage cnc_;
  std::unique_ptr<sim::CncServer> server_;
  bool attached_ = false;
  uint16_t h_ = 0;
};

}  // namespace kelvo::read_calls
