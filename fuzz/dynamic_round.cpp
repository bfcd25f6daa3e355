// The dynamic-data round: dynamic data, feeds and speeds, servo and spindle meters and axis data
// by kind, for one axis, all axes, a wrong axis and lengths and counts below and above the data.
// Output buffers are heap blocks of exactly the size the call is told.
#include <memory>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {
namespace {

void dynamic(uint16_t h) {
  struct Read {
    int16_t axis;
    int16_t length;
  };
  constexpr int16_t all = sizeof(kv_dynamic), all2 = sizeof(kv_dynamic2);
  for (const Read r : {Read{-1, all}, Read{1, 24 + 16}, Read{3, 24 + 16}, Read{9, 24 + 16},
                       Read{-1, 24 + 16}, Read{1, 8}}) {
    Block<kv_dynamic> d(static_cast<size_t>(r.length));
    KELVO_FUZZ_CALL(cnc_rddynamic, h, r.axis, r.length, d.get());
  }
  for (auto read : {cnc_rddynamico8, cnc_rddynamic2})
    for (const Read r : {Read{-1, all2}, Read{1, 28 + 16}, Read{0, 28 + 16}, Read{-1, 28 + 16}}) {
      Block<kv_dynamic2> d(static_cast<size_t>(r.length));
      KELVO_FUZZ_CALL(read, h, r.axis, r.length, d.get());
    }
  for (const Read r : {Read{-1, 156}, Read{2, 44}, Read{-1, 44}}) {
    Block<kv_dynamic2> d(static_cast<size_t>(r.length));
    KELVO_FUZZ_CALL(cnc_rddynamic3, h, r.axis, r.length, d.get());
  }
  for (const Read r : {Read{-1, 540}, Read{1, 44}, Read{-1, 44}}) {
    Block<kv_dynamic3m> d(static_cast<size_t>(r.length));
    KELVO_FUZZ_CALL(cnc_rddynamic3m, h, r.axis, r.length, d.get());
  }
  KELVO_FUZZ_CALL(cnc_rdseqnum, h, out<kv_actual>().get());
  KELVO_FUZZ_CALL(cnc_rdblkcount, h, out<uint32_t>().get());
  KELVO_FUZZ_CALL(cnc_actf, h, out<kv_actual>().get());
  KELVO_FUZZ_CALL(cnc_acts, h, out<kv_actual>().get());
}

void spindles(uint16_t h) {
  for (int16_t spindle : {-1, 1, 2, 5}) {
    KELVO_FUZZ_CALL(cnc_acts2, h, spindle, out<kv_spindle_speeds>().get());
    for (auto read : {cnc_rdspload, cnc_rdspmaxrpm, cnc_rdspgear})
      KELVO_FUZZ_CALL(read, h, spindle, out<kv_spindle_words>().get());
    for (int16_t gear : {1, 3, 4})
      KELVO_FUZZ_CALL(cnc_rdspdlspeed, h, spindle, gear, out<kv_spindle_rpm>().get());
  }
  for (int16_t type : {-1, 0, 1, 2}) {
    KELVO_FUZZ_CALL(cnc_rdspeed, h, type, out<kv_speed>().get());
    for (int16_t room : {1, KV_MAX_SPINDLES, 2 * KV_MAX_SPINDLES}) {
      int16_t count = room;
      std::vector<kv_spindle_meter> meters(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(cnc_rdspmeter, h, type, &count, meters.data());
    }
  }
  KELVO_FUZZ_CALL(cnc_rdspcss, h, out<kv_css>().get());
  KELVO_FUZZ_CALL(cnc_rdctrldi, h, out<kv_control_signals>().get());
  KELVO_FUZZ_CALL(cnc_rdctrldo, h, out<kv_control_signals>().get());
}

void servo(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_rdloopgain, h, out<kv_axis_longs>().get());
  KELVO_FUZZ_CALL(cnc_rdcurrent, h, out<kv_axis_words>().get());
  KELVO_FUZZ_CALL(cnc_rdsrvspeed, h, out<kv_axis_longs>().get());
  KELVO_FUZZ_CALL(cnc_rdopmode, h, out<kv_spindle_modes>().get());
  KELVO_FUZZ_CALL(cnc_rdposerrs, h, out<kv_spindle_longs>().get());
  KELVO_FUZZ_CALL(cnc_rdposerrs2, h, out<kv_two_longs>().get());
  KELVO_FUZZ_CALL(cnc_rdposerrz, h, out<int32_t>().get());
  KELVO_FUZZ_CALL(cnc_rdsynerrsy, h, out<int32_t>().get());
  KELVO_FUZZ_CALL(cnc_rdsynerrrg, h, out<int32_t>().get());
  KELVO_FUZZ_CALL(cnc_rdproctime, h, out<kv_proctime>().get());
  for (int16_t room : {1, KV_MAX_AXES, 2 * KV_MAX_AXES}) {
    int16_t count = room;
    std::vector<kv_servo_meter> meters(static_cast<size_t>(room));
    KELVO_FUZZ_CALL(cnc_rdsvmeter, h, &count, meters.data());
  }
  for (int16_t type : {-1, 1, 2})
    KELVO_FUZZ_CALL(cnc_rdsvfeedback, h, type, out<kv_svfeedback>().get());
  KELVO_FUZZ_CALL(cnc_rdbaxis, h, out<kv_baxis>().get());
}

void axis_data(uint16_t h) {
  for (int16_t type : {-1, 0, 3, 4}) {
    for (int16_t room : {1, 2 * KV_MAX_AXES}) {
      int16_t count = room;
      std::vector<kv_position> positions(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(cnc_rdposition, h, type, &count, positions.data());
      count = room;
      std::vector<kv_hndintrpt> handles(static_cast<size_t>(room));
      KELVO_FUZZ_CALL(cnc_rdhndintrpt, h, type < 2 ? type : 1, &count, handles.data());
    }
  }
  struct Kinds {
    int16_t cls;
    std::vector<int16_t> types;
  };
  const Kinds kinds[] = {{1, {0, 1, 2, 3}}, {1, {4, 5, 12, 14}}, {2, {0}},
                         {3, {0, 1, 2}},    {5, {0, 1}},         {1, {6}}};
  for (const Kinds& k : kinds)
    for (int16_t room : {1, KV_MAX_AXES}) {
      int16_t count = room;
      const auto types = static_cast<int16_t>(k.types.size());
      std::vector<kv_axis_datum> data(static_cast<size_t>(room * types));
      KELVO_FUZZ_CALL(cnc_rdaxisdata, h, k.cls, k.types.data(), types, &count, data.data());
    }
}

}  // namespace

void dynamic_round(uint16_t h) {
  dynamic(h);
  spindles(h);
  servo(h);
  axis_data(h);
}

}  // namespace kelvo::fuzz
