// The read calls of the machine-state, NC-data and program families with the board transfers each
// may make on the budget machine: the mill preset with the parameters a monitoring screen and the
// range reads use. bench_transfers prints what each row costs; the budget test keeps every row
// at or below its budget, so a change that adds transfers fails until its budget is raised on
// purpose.
//
// A row is one call with fixed arguments on a preset (the mill unless the row names another: a
// call that only another machine serves with data). `prepare` runs once before the counted calls
// (a call that needs the CNC in a state, such as history recording stopped); the count is taken
// on a steady round after a first one.
#pragma once

#include <cstdint>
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
  // Eight-byte alignment lets the same storage hold records and arrays whose members need it, such
  // as the double arrays of the macro rows. The bytes are not cleared between calls: what one call
  // writes is still there for the next one on the same scratch, so a row that passes input through
  // this buffer has to write it again in its own body, as the cnc_rdmagazine row does with its two
  // pots.
  alignas(8) uint8_t bytes[65536];
  // These slots lie outside bytes, so a record written there cannot overwrite the count passed
  // beside it. Rows set the ones that matter inside the call itself and not in prepare, because
  // measure runs the call twice on one scratch: a count of 8 that the first call lowered would
  // otherwise make the counted call ask for less.
  int16_t i16[4];  // counts and numbers the calls read and update
  // For calls that take a 32-bit count, length or program number by pointer. The rule is the same
  // as for i16: a row that uses a slot as input sets it on every call, as in s.i32[0] = 256 before
  // a 256-byte read.
  int32_t i32[4];
  // Besides line and character counts, slots 0 and 1 serve as the per-channel words that the two
  // sampling descriptors in read_samples point to.
  uint32_t u32[4];
  // Gives the start of bytes as a pointer to T. Nothing is constructed or cleared, and two uses
  // with different types name the same memory, so a call that needs two records at once has to
  // step past the first itself, as the cnc_rdexecpt rows do with "+ 1".
  template <class T>
  T* as() {
    // The check covers a single T. Where a row reads an array through the pointer, the count it
    // passes has to keep count times sizeof(T) within 65536 bytes; the compiler does not see that
    // product.
    static_assert(sizeof(T) <= sizeof bytes);
    // The cast relies on the alignas(8) of bytes: a T that needs stricter alignment than that
    // would not fit here even when its size does.
    return reinterpret_cast<T*>(bytes);
  }
};

using call_fn = int16_t (*)(uint16_t h, scratch& s);

// An aggregate filled by position, so the order of the fields is part of the table's format.
// Trailing fields may be left out: {"cnc_alarm", f, 34} means result 0, no preparation, on the
// mill. A row that needs only another preset still has to spell out what lies between, as in 136,
// 0, {}, sim::Preset::punch. A new field belongs at the end with a default, or the existing rows
// shift.
struct read_call {
  const char* name;      // the call and what its arguments ask
  // A plain function pointer, so a lambda in the table converts to it only while it captures
  // nothing. Whatever a call must keep between its two runs therefore goes into the scratch or
  // into a function-local static.
  call_fn call;          // answers the call's result
  // An upper bound on the count that measure returns, for one call after the first. It does not
  // include prepare or the first call, so one-time costs of those two do not belong in this
  // number.
  uint64_t budget;       // board transfers one call may make
  // Not zero in every row: some calls have nothing to report on this machine and say so by their
  // result, such as 1 for the search results and 10 for the empty message ring. Keeping the
  // expected value in the row tells such an answer from a call that ended early, which would also
  // look cheap in transfers.
  int16_t result = 0;    // what the call answers on the budget machine
  // Null when the row needs no set-up. A nonzero answer makes measure give up before the row's
  // call runs, so a preparation has to return 0 once the CNC is in the wanted state, even if it
  // makes further calls whose results it drops, as the cnc_rdrmtdgn row does.
  call_fn prepare = {};  // run once before the counted calls
  // measure does not look at this field; it runs the row on whatever machine its rig was built
  // with. The caller has to construct the rig with the same preset, or the call meets a machine
  // without the data the budget was taken on.
  sim::Preset preset = sim::Preset::mill;
};

// Used by the alarm history and operation history rows. Nothing in this header starts the
// recording again, so on a given rig it stays stopped for the rows measured afterwards. The result
// is passed on so that a refused stop shows up as the row's result.
inline int16_t stop_history(uint16_t h, scratch&) { return cnc_stopophis(h); }
// The counterpart for the cnc_rdomhis rows, which depend on a different recording than
// stop_history stops; the two preparations are not interchangeable.
inline int16_t stop_operator_history(uint16_t h, scratch&) { return cnc_stopomhis(h); }

// Two sampling channels (one and two words a sample) set up and started: the CNC's producer
// fills its ring. The read takes 20 ring words (at most 20 blocks) into buffers in the scratch.
inline int16_t start_two_channels(uint16_t h, scratch&) {
  // The two entries pair with the two buffer descriptors that read_samples fills. Adding a channel
  // means a third entry here, a higher count in the set-up call and a third descriptor there.
  kv_sampling_channel ch[2] = {{1, 1, {0, 0}, 0xffffffff, 0x040b, 5},
                               {2, 2, {0, 0}, 0xffffffff, 0x040a, 5}};
  uint16_t m[8];
  // The literal 2 has to match the number of entries in ch, since the call gets only a pointer and
  // cannot tell the array's length.
  const int16_t rc = cnc_sdsetchnl(h, 2, ch);
  // The channels must be set up before sampling starts, so a failed set-up is returned at once and
  // the start call is not made. Through measure that code becomes the row's result, with a count
  // of 0.
  return rc != 0 ? rc : cnc_sdstartsmpl(h, 0, 0, m);
}
// Reads from the sampling that start_two_channels began, so it is usable only with that
// preparation. It divides the scratch by hand: descriptors at the start of bytes, channel 1's
// words from byte 1024, channel 2's words further on. The descriptors are written again on each
// call, so nothing depends on how an earlier call left them.
inline int16_t read_samples(uint16_t h, scratch& s) {
  auto* b = reinterpret_cast<kv_sample_buffer*>(s.bytes);
  // The first 1024 bytes are left to the two descriptors, which the call still needs while it
  // stores samples; words placed lower could overwrite the pointers. 1024 is also a multiple of 8,
  // so the words are properly aligned.
  auto* words = reinterpret_cast<uint16_t*>(s.bytes + 1024);
  b[0] = {words, &s.u32[0]};
  // 4096 words are 8192 bytes, so channel 2 starts at byte 1024 + 8192 = 9216 and has 65536 - 9216
  // = 56320 bytes, or 28160 words, behind it. Channel 1 may grow to 4096 words before it reaches
  // channel 2; the 20 ring words of one read stay far below both limits.
  b[1] = {words + 4096, &s.u32[1]};
  // i16[0] is not set here: it is 0 in a fresh scratch, and on the counted call it holds whatever
  // the first call left in it. The call's result goes back unchanged.
  return cnc_sdreadsmpl(h, &s.i16[0], 20, b);
}

// The word parameters of the monitoring cycle, and the long run of the range reads.
inline constexpr uint16_t monitored_first = 6001, monitored_last = 6010;
// Start of a run of parameters that the rig creates itself, apart from the monitored ones.
// range_read and the rig's constructor both count from this constant, so moving it keeps the two
// in step.
inline constexpr uint16_t range_first = 10000;
// How many consecutive numbers the rig defines, here 10000 to 10999. It has to be at least the
// largest N used with range_read; the N=1000 row ends exactly on the last one, 10000 + 1000 - 1 =
// 10999. A longer row needs a larger value here first.
inline constexpr uint16_t range_max = 1000;

// A parameter range read from range_first on over n numbers, axis 0.
template <int16_t N>
int16_t range_read(uint16_t h, scratch& s) {
  // Both ends are inclusive, hence the - 1: N=10 gives 10000 to 10009, and N=1 makes first and
  // last equal. They are fresh locals on every run because the call takes them by pointer; the
  // counted call asks for the same range even if the first one changed them.
  int16_t first = range_first, last = static_cast<int16_t>(range_first + N - 1);
  // Eight bytes are allowed for each number. The product is computed as int and cut to the 16 bits
  // the call takes: N=1000 gives 8000, which fits, but from N=4096 on 8 * N is 32768 or more and
  // no longer does. 8000 bytes also stay well inside the scratch.
  int16_t length = static_cast<int16_t>(8 * N);
  // The budgets of these rows show how the cost grows. From ten numbers on they follow 37 + 3 * N:
  // 67 for N=10, 337 for N=100 and 3037 for N=1000, which is three transfers for each further
  // number. The N=1 row has 39, one less than that formula gives.
  return cnc_rdparar(h, &first, 0, &last, &length, s.bytes);
}

// One monitoring cycle: positions, dynamic data, modal data, alarms, ten word parameters and
// twenty tool offsets.
inline int16_t monitoring_cycle(uint16_t h, scratch& s) {
  // Results are joined with |=, so the cycle answers 0 only if all six calls do. A nonzero value
  // says that something failed but not what: results 2 and 4 would join to 6, which neither call
  // gave. No call is skipped after a failure, so one broken read does not hide the transfers of
  // those after it.
  int16_t rc = 0;
  // Room for eight axes, the same count as the single cnc_rdposition row, which keeps the two
  // comparable.
  int16_t count = 8;
  // Here and in the calls below, the answer goes to the start of the scratch and overwrites the
  // one before it. That is fine because the cycle exists for its transfers and its result; a
  // caller that wanted the data would need separate storage for each record.
  rc |= cnc_rdposition(h, -1, &count, s.as<kv_position>());
  rc |= cnc_rddynamic2(h, -1, sizeof(kv_dynamic2), s.as<kv_dynamic2>());
  rc |= cnc_modal(h, -1, 0, s.as<kv_modal>());
  uint32_t alarm = 0;
  rc |= cnc_alarm2(h, &alarm);
  // Six words of set-up for one read: numbers 6001 to 6010 inclusive are ten parameters, at 8
  // bytes each as in range_read, so 80 bytes. When the monitored range changes, the 10 has to
  // change with it. The variables are set anew in each cycle because the call takes them by
  // pointer.
  int16_t first = monitored_first, last = monitored_last, length = 8 * 10;
  rc |= cnc_rdparar(h, &first, 0, &last, &length, s.bytes);
  // The length is an 8-byte head plus 4 bytes for each of the offsets 1 to 20, so 88. It has to
  // agree with the two numbers before it, as the call is given both.
  rc |= cnc_rdtofsr(h, 1, 0, 20, 8 + 20 * 4, s.as<kv_tool_offsets>());
  // The budget of this cycle is the sum of the rows that make the same reads one at a time: 104
  // for positions, 230 for dynamic data, 49 for modal data, 34 for alarms, 68 for the ten
  // parameters and 63 for the offsets give 548. When one of those budgets changes, this one is
  // expected to move by the same amount.
  return rc;
}

// The table: one row per read call (a few calls with a second set of arguments).
inline const std::vector<read_call>& rows() {
  // Built on the first call and shared by every file that includes this header, since the function
  // is inline. Lengths in the rows are written out as head plus count times element, so they can
  // be checked against the numbers asked for: macros 100 to 129 are 30 values, 8 + 30 * 8 = 248
  // bytes. Change a range and its length together, and the row's name with them, since the name
  // states the arguments.
  static const std::vector<read_call> table = {
      {"monitoring cycle", monitoring_cycle, 548},
      {"cnc_rdparar N=1", range_read<1>, 39},
      {"cnc_rdparar N=10", range_read<10>, 67},
      {"cnc_rdparar N=100", range_read<100>, 337},
      {"cnc_rdparar N=1000", range_read<1000>, 3037},
      {"cnc_sysinfo", [](uint16_t h, scratch& s) { return cnc_sysinfo(h, s.as<kv_sysinfo>()); }, 35},
      {"cnc_statinfo", [](uint16_t h, scratch& s) { return cnc_statinfo(h, s.as<kv_statinfo>()); }, 41},
      {"cnc_statinfo2", [](uint16_t h, scratch& s) { return cnc_statinfo2(h, s.as<kv_statinfo2>()); }, 61},
      {"cnc_sysconfig", [](uint16_t h, scratch& s) { return cnc_sysconfig(h, s.as<kv_sysconfig>()); }, 108},
      {"cnc_rdsyssoft", [](uint16_t h, scratch& s) { return cnc_rdsyssoft(h, s.as<kv_syssoft>()); }, 132},
      {"cnc_rdsyssoft2", [](uint16_t h, scratch& s) { return cnc_rdsyssoft2(h, s.as<kv_syssoft2>()); }, 183},
      {"cnc_rdmdlconfig", [](uint16_t h, scratch& s) { return cnc_rdmdlconfig(h, s.as<kv_mdlconfig>()); }, 86},
      {"cnc_rdmdlconfig2", [](uint16_t h, scratch& s) { return cnc_rdmdlconfig2(h, s.bytes); }, 49},
      {"cnc_getcncmodel", [](uint16_t h, scratch& s) { return cnc_getcncmodel(h, s.as<uint16_t>()); }, 32},
      {"cnc_rdcncid", [](uint16_t h, scratch& s) { return cnc_rdcncid(h, s.as<uint32_t>()); }, 69},
      {"cnc_chkversion", [](uint16_t h, scratch& s) { return cnc_chkversion(h, s.as<uint32_t>()); }, 32},
      {"cnc_rdnspdl", [](uint16_t h, scratch& s) { return cnc_rdnspdl(h, s.as<uint16_t>()); }, 29},
      {"cnc_absolute -1", [](uint16_t h, scratch& s) { return cnc_absolute(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 38},
      {"cnc_absolute 1", [](uint16_t h, scratch& s) { return cnc_absolute(h, 1, 8, s.as<kv_axis_values>()); }, 35},
      {"cnc_absolute2 -1", [](uint16_t h, scratch& s) { return cnc_absolute2(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 38},
      {"cnc_machine -1", [](uint16_t h, scratch& s) { return cnc_machine(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 48},
      {"cnc_relative -1", [](uint16_t h, scratch& s) { return cnc_relative(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 38},
      {"cnc_relative2 -1", [](uint16_t h, scratch& s) { return cnc_relative2(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 38},
      {"cnc_distance -1", [](uint16_t h, scratch& s) { return cnc_distance(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 38},
      {"cnc_distance2 -1", [](uint16_t h, scratch& s) { return cnc_distance2(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 47},
      {"cnc_distancem -1", [](uint16_t h, scratch& s) { return cnc_distancem(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 38},
      {"cnc_skip -1", [](uint16_t h, scratch& s) { return cnc_skip(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 36},
      {"cnc_srvdelay -1", [](uint16_t h, scratch& s) { return cnc_srvdelay(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 36},
      {"cnc_accdecdly -1", [](uint16_t h, scratch& s) { return cnc_accdecdly(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 36},
      {"cnc_rdmovrlap -1", [](uint16_t h, scratch& s) { return cnc_rdmovrlap(h, -1, sizeof(kv_move_overlap), s.as<kv_move_overlap>()); }, 61},
      {"cnc_rdmovrlapm -1", [](uint16_t h, scratch& s) { return cnc_rdmovrlapm(h, -1, sizeof(kv_move_overlap_m), s.as<kv_move_overlap_m>()); }, 61},
      {"cnc_rd5axmandt", [](uint16_t h, scratch& s) { return cnc_rd5axmandt(h, s.as<kv_5ax_manual>()); }, 45},
      {"cnc_rd5axovrlap -1", [](uint16_t h, scratch& s) { return cnc_rd5axovrlap(h, -1, sizeof(kv_axis_values), s.as<kv_axis_values>()); }, 42},
      {"cnc_rdaxisname", [](uint16_t h, scratch& s) { s.i16[0] = 8; return cnc_rdaxisname(h, &s.i16[0], s.as<kv_axis_name>()); }, 41},
      {"cnc_exaxisname axes", [](uint16_t h, scratch& s) { s.i16[0] = 8; return cnc_exaxisname(h, 0, &s.i16[0], s.as<kv_name_entry>()); }, 41},
      {"cnc_exaxisname spindles", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_exaxisname(h, 1, &s.i16[0], s.as<kv_name_entry>()); }, 30},
      {"cnc_rdspdlname", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdspdlname(h, &s.i16[0], s.as<kv_name_entry>()); }, 30},
      {"cnc_rdspdlnamem", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdspdlnamem(h, &s.i16[0], s.as<kv_name_entry>()); }, 39},
      {"cnc_alarm", [](uint16_t h, scratch& s) { return cnc_alarm(h, s.as<kv_alarm>()); }, 34},
      {"cnc_alarm2", [](uint16_t h, scratch& s) { return cnc_alarm2(h, s.as<uint32_t>()); }, 34},
      {"cnc_rdalminfo texts, type 4", [](uint16_t h, scratch& s) { return cnc_rdalminfo(h, 1, 4, 400, s.bytes); }, 99},
      {"cnc_rdalminfo2 texts, type 4", [](uint16_t h, scratch& s) { return cnc_rdalminfo2(h, 1, 4, 400, s.bytes); }, 99},
      {"cnc_rdspdlalm", [](uint16_t h, scratch& s) { return cnc_rdspdlalm(h, s.bytes); }, 34},
      {"cnc_rdopmsg 0", [](uint16_t h, scratch& s) { return cnc_rdopmsg(h, 0, sizeof(kv_opmsg), s.as<kv_opmsg>()); }, 42},
      {"cnc_rdopmsg2 -1", [](uint16_t h, scratch& s) { return cnc_rdopmsg2(h, -1, 4 * sizeof(kv_opmsg2), s.as<kv_opmsg2>()); }, 75},
      {"cnc_rdopmsg3 -1", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdopmsg3(h, -1, &s.i16[0], s.as<kv_opmsg>()); }, 96},
      {"cnc_rdopmsg3m -1", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdopmsg3m(h, -1, &s.i16[0], s.as<kv_opmsg>()); }, 96},
      {"cnc_rdopmsgmps -1", [](uint16_t h, scratch& s) { s.i16[0] = 5; return cnc_rdopmsgmps(h, -1, &s.i16[0], s.as<kv_opmsg>()); }, 54},
      {"cnc_rdlnopmsg", [](uint16_t h, scratch& s) { return cnc_rdlnopmsg(h, reinterpret_cast<char*>(s.bytes)); }, 40},
      {"cnc_optmsgans", [](uint16_t h, scratch& s) { return cnc_optmsgans(h, s.as<int16_t>()); }, 29},
      {"cnc_modal -1", [](uint16_t h, scratch& s) { return cnc_modal(h, -1, 0, s.as<kv_modal>()); }, 49},
      {"cnc_modal -2", [](uint16_t h, scratch& s) { return cnc_modal(h, -2, 0, s.as<kv_modal>()); }, 99},
      {"cnc_modal -3", [](uint16_t h, scratch& s) { return cnc_modal(h, -3, 0, s.as<kv_modal>()); }, 51},
      {"cnc_rdgcode -1", [](uint16_t h, scratch& s) { s.i16[0] = 30; return cnc_rdgcode(h, -1, 1, &s.i16[0], s.as<kv_gcode>()); }, 54},
      {"cnc_rdgcodem -1", [](uint16_t h, scratch& s) { s.i16[0] = 30; return cnc_rdgcodem(h, -1, 1, &s.i16[0], s.as<kv_gcode>()); }, 54},
      {"cnc_rdcommand -1", [](uint16_t h, scratch& s) { s.i16[0] = 30; return cnc_rdcommand(h, -1, 1, &s.i16[0], s.as<kv_command>()); }, 114},
      {"cnc_rdcommand -2", [](uint16_t h, scratch& s) { s.i16[0] = 30; return cnc_rdcommand(h, -2, 1, &s.i16[0], s.as<kv_command>()); }, 114},
      {"cnc_rdcommand -3", [](uint16_t h, scratch& s) { s.i16[0] = 8; return cnc_rdcommand(h, -3, 1, &s.i16[0], s.as<kv_command>()); }, 68},
      {"cnc_rdmultipieceno", [](uint16_t h, scratch& s) { return cnc_rdmultipieceno(h, s.as<int32_t>()); }, 32},
      {"cnc_rdprgnum", [](uint16_t h, scratch& s) { return cnc_rdprgnum(h, s.as<kv_program_numbers>()); }, 48},
      {"cnc_rdprgnumo8", [](uint16_t h, scratch& s) { return cnc_rdprgnumo8(h, s.as<kv_program_numbers_o8>()); }, 30},
      {"cnc_exeprgname", [](uint16_t h, scratch& s) { return cnc_exeprgname(h, s.as<kv_exec_program_name>()); }, 30},
      {"cnc_rdactpt", [](uint16_t h, scratch& s) { return cnc_rdactpt(h, &s.i32[0], &s.i32[1]); }, 84},
      {"cnc_rdexecpt", [](uint16_t h, scratch& s) { return cnc_rdexecpt(h, s.as<kv_exec_pointer>(), s.as<kv_exec_pointer>() + 1); }, 83},
      {"cnc_rdexecptm", [](uint16_t h, scratch& s) { return cnc_rdexecptm(h, s.as<kv_exec_pointer>(), s.as<kv_exec_pointer>() + 1); }, 83},
      {"cnc_rduvactpt", [](uint16_t h, scratch& s) { return cnc_rduvactpt(h, &s.i32[0], &s.i32[1], &s.i32[2]); }, 69},
      {"cnc_rdexecprog", [](uint16_t h, scratch& s) { s.i16[0] = 256; s.i16[1] = 5; return cnc_rdexecprog(h, &s.i16[0], &s.i16[1], reinterpret_cast<char*>(s.bytes)); }, 79},
      {"cnc_rdrepeatval", [](uint16_t h, scratch& s) { return cnc_rdrepeatval(h, s.as<int32_t>()); }, 28},
      {"cnc_rdmdipntr", [](uint16_t h, scratch& s) { return cnc_rdmdipntr(h, s.as<kv_mdi_pointer>()); }, 136, 0, {}, sim::Preset::punch},
      {"cnc_rdmdipntro8", [](uint16_t h, scratch& s) { return cnc_rdmdipntro8(h, s.as<kv_mdi_pointer_o8>()); }, 118, 0, {}, sim::Preset::punch},
      {"cnc_rdprstrinfo", [](uint16_t h, scratch& s) { return cnc_rdprstrinfo(h, s.as<kv_restart_info>()); }, 81},
      {"cnc_rdprstrinfom", [](uint16_t h, scratch& s) { return cnc_rdprstrinfom(h, s.as<kv_restart_info_m>()); }, 81},
      {"cnc_gettimer", [](uint16_t h, scratch& s) { return cnc_gettimer(h, s.as<kv_timer>()); }, 23},
      {"cnc_rdalmhisno", [](uint16_t h, scratch& s) { return cnc_rdalmhisno(h, s.as<uint16_t>()); }, 35, 0, stop_history},
      {"cnc_rdalmhistry 1-10", [](uint16_t h, scratch& s) { return cnc_rdalmhistry(h, 1, 10, 6 + 10 * 48, s.bytes); }, 151, 0, stop_history},
      {"cnc_rdalmhistry3 1-10", [](uint16_t h, scratch& s) { return cnc_rdalmhistry3(h, 1, 10, 6 + 10 * 52, s.bytes); }, 151, 0, stop_history},
      {"cnc_rdomhisinfo", [](uint16_t h, scratch& s) { return cnc_rdomhisinfo(h, s.as<kv_omhisinfo>()); }, 33, 0, stop_operator_history},
      {"cnc_rdomhisno", [](uint16_t h, scratch& s) { return cnc_rdomhisno(h, s.as<uint16_t>()); }, 33, 0, stop_operator_history},
      {"cnc_rdomhistry 1, 10", [](uint16_t h, scratch& s) { s.i16[0] = 10; return cnc_rdomhistry(h, 1, &s.i16[0], s.as<kv_omhis>()); }, 48, 0, stop_operator_history},
      {"cnc_rdomhistry2 1-10", [](uint16_t h, scratch& s) { return cnc_rdomhistry2(h, 1, 10, 4096, s.bytes); }, 57, 0, stop_operator_history},
      {"cnc_rdophisno", [](uint16_t h, scratch& s) { return cnc_rdophisno(h, s.as<uint16_t>()); }, 27, 0, stop_history},
      {"cnc_rdophistry 1-10", [](uint16_t h, scratch& s) { return cnc_rdophistry(h, 1, 10, 4096, s.bytes); }, 59, 0, stop_history},
      {"cnc_rdhissgnl", [](uint16_t h, scratch& s) { return cnc_rdhissgnl(h, s.as<kv_hissgnl>()); }, 53},
      {"cnc_rdhissgnl2", [](uint16_t h, scratch& s) { return cnc_rdhissgnl2(h, s.as<kv_hissgnl2>()); }, 53},
      {"cnc_rdhissgnl3", [](uint16_t h, scratch& s) { return cnc_rdhissgnl3(h, s.as<kv_hissgnl3>()); }, 53},
      {"cnc_rddynamic -1", [](uint16_t h, scratch& s) { return cnc_rddynamic(h, -1, sizeof(kv_dynamic), s.as<kv_dynamic>()); }, 248},
      {"cnc_rddynamico8 -1", [](uint16_t h, scratch& s) { return cnc_rddynamico8(h, -1, sizeof(kv_dynamic2), s.as<kv_dynamic2>()); }, 230},
      {"cnc_rddynamic2 -1", [](uint16_t h, scratch& s) { return cnc_rddynamic2(h, -1, sizeof(kv_dynamic2), s.as<kv_dynamic2>()); }, 230},
      {"cnc_rddynamic2 1", [](uint16_t h, scratch& s) { return cnc_rddynamic2(h, 1, 44, s.as<kv_dynamic2>()); }, 218},
      {"cnc_rddynamic3 -1", [](uint16_t h, scratch& s) { return cnc_rddynamic3(h, -1, 156, s.as<kv_dynamic2>()); }, 248},
      {"cnc_rddynamic3m -1", [](uint16_t h, scratch& s) { return cnc_rddynamic3m(h, -1, sizeof(kv_dynamic3m), s.as<kv_dynamic3m>()); }, 248},
      {"cnc_rdseqnum", [](uint16_t h, scratch& s) { return cnc_rdseqnum(h, s.as<kv_actual>()); }, 32},
      {"cnc_rdblkcount", [](uint16_t h, scratch& s) { return cnc_rdblkcount(h, s.as<uint32_t>()); }, 32},
      {"cnc_actf", [](uint16_t h, scratch& s) { return cnc_actf(h, s.as<kv_actual>()); }, 32},
      {"cnc_acts", [](uint16_t h, scratch& s) { return cnc_acts(h, s.as<kv_actual>()); }, 35},
      {"cnc_acts2 -1", [](uint16_t h, scratch& s) { return cnc_acts2(h, -1, s.as<kv_spindle_speeds>()); }, 43},
      {"cnc_rdspeed -1", [](uint16_t h, scratch& s) { return cnc_rdspeed(h, -1, s.as<kv_speed>()); }, 98},
      {"cnc_rdspdlspeed -1, 1", [](uint16_t h, scratch& s) { return cnc_rdspdlspeed(h, -1, 1, s.as<kv_spindle_rpm>()); }, 32},
      {"cnc_rdspload -1", [](uint16_t h, scratch& s) { return cnc_rdspload(h, -1, s.as<kv_spindle_words>()); }, 41},
      {"cnc_rdspmaxrpm -1", [](uint16_t h, scratch& s) { return cnc_rdspmaxrpm(h, -1, s.as<kv_spindle_words>()); }, 41},
      {"cnc_rdspgear -1", [](uint16_t h, scratch& s) { return cnc_rdspgear(h, -1, s.as<kv_spindle_words>()); }, 41},
      {"cnc_rdspmeter -1", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdspmeter(h, -1, &s.i16[0], s.as<kv_spindle_meter>()); }, 96},
      {"cnc_rdspcss", [](uint16_t h, scratch& s) { return cnc_rdspcss(h, s.as<kv_css>()); }, 63},
      {"cnc_rdctrldi", [](uint16_t h, scratch& s) { return cnc_rdctrldi(h, s.as<kv_control_signals>()); }, 66},
      {"cnc_rdctrldo", [](uint16_t h, scratch& s) { return cnc_rdctrldo(h, s.as<kv_control_signals>()); }, 66},
      {"cnc_rdloopgain", [](uint16_t h, scratch& s) { return cnc_rdloopgain(h, s.as<kv_axis_longs>()); }, 36},
      {"cnc_rdcurrent", [](uint16_t h, scratch& s) { return cnc_rdcurrent(h, s.as<kv_axis_words>()); }, 44},
      {"cnc_rdsrvspeed", [](uint16_t h, scratch& s) { return cnc_rdsrvspeed(h, s.as<kv_axis_longs>()); }, 43},
      {"cnc_rdopmode", [](uint16_t h, scratch& s) { return cnc_rdopmode(h, s.as<kv_spindle_modes>()); }, 34},
      {"cnc_rdposerrs", [](uint16_t h, scratch& s) { return cnc_rdposerrs(h, s.as<kv_spindle_longs>()); }, 36},
      {"cnc_rdposerrs2", [](uint16_t h, scratch& s) { return cnc_rdposerrs2(h, s.as<kv_two_longs>()); }, 33},
      {"cnc_rdposerrz", [](uint16_t h, scratch& s) { return cnc_rdposerrz(h, s.as<int32_t>()); }, 32},
      {"cnc_rdsynerrsy", [](uint16_t h, scratch& s) { return cnc_rdsynerrsy(h, s.as<int32_t>()); }, 32},
      {"cnc_rdsynerrrg", [](uint16_t h, scratch& s) { return cnc_rdsynerrrg(h, s.as<int32_t>()); }, 32},
      {"cnc_rdproctime", [](uint16_t h, scratch& s) { return cnc_rdproctime(h, s.as<kv_proctime>()); }, 58},
      {"cnc_rdsvmeter", [](uint16_t h, scratch& s) { s.i16[0] = 8; return cnc_rdsvmeter(h, &s.i16[0], s.as<kv_servo_meter>()); }, 65},
      {"cnc_rdsvfeedback -1", [](uint16_t h, scratch& s) { return cnc_rdsvfeedback(h, -1, s.as<kv_svfeedback>()); }, 47},
      {"cnc_rdbaxis", [](uint16_t h, scratch& s) { return cnc_rdbaxis(h, s.as<kv_baxis>()); }, 53, 0, {}, sim::Preset::lathe},
      {"cnc_rdposition -1", [](uint16_t h, scratch& s) { s.i16[0] = 8; return cnc_rdposition(h, -1, &s.i16[0], s.as<kv_position>()); }, 104},
      {"cnc_rdhndintrpt -1", [](uint16_t h, scratch& s) { s.i16[0] = 8; return cnc_rdhndintrpt(h, -1, &s.i16[0], s.as<kv_hndintrpt>()); }, 77},
      {"cnc_rdaxisdata positions", [](uint16_t h, scratch& s) { const int16_t types[] = {0, 1, 2, 3}; s.i16[0] = 8; return cnc_rdaxisdata(h, 1, types, 4, &s.i16[0], s.as<kv_axis_datum>()); }, 341},
      {"cnc_rdparam 6001", [](uint16_t h, scratch& s) { return cnc_rdparam(h, 6001, 0, sizeof(kv_param), s.as<kv_param>()); }, 40},
      {"cnc_rdset 0", [](uint16_t h, scratch& s) { return cnc_rdset(h, 0, 0, sizeof(kv_param), s.as<kv_param>()); }, 40},
      {"cnc_rdparar 6001-6010", [](uint16_t h, scratch& s) { s.i16[0] = 6001; s.i16[1] = 6010; s.i16[2] = 80; return cnc_rdparar(h, &s.i16[0], 0, &s.i16[1], &s.i16[2], s.bytes); }, 68},
      {"cnc_rdsetr 0-9", [](uint16_t h, scratch& s) { s.i16[0] = 0; s.i16[1] = 9; s.i16[2] = 400; return cnc_rdsetr(h, &s.i16[0], 0, &s.i16[1], &s.i16[2], s.bytes); }, 42},
      {"cnc_rdparainfo 6001, 10", [](uint16_t h, scratch& s) { return cnc_rdparainfo(h, 6001, 10, s.as<kv_param_info>()); }, 267},
      {"cnc_rdsetinfo 0, 10", [](uint16_t h, scratch& s) { return cnc_rdsetinfo(h, 0, 10, s.as<kv_param_info>()); }, 2835},
      {"cnc_rdparanum", [](uint16_t h, scratch& s) { return cnc_rdparanum(h, s.as<kv_param_num>()); }, 1375},
      {"cnc_rdsetnum", [](uint16_t h, scratch& s) { return cnc_rdsetnum(h, s.as<kv_param_num>()); }, 429},
      {"cnc_diagnoss 400", [](uint16_t h, scratch& s) { return cnc_diagnoss(h, 400, 0, 400, s.as<kv_diag>()); }, 46},
      {"cnc_diagnosr 300-310", [](uint16_t h, scratch& s) { s.i16[0] = 300; s.i16[1] = 310; s.i16[2] = 4096; return cnc_diagnosr(h, &s.i16[0], -1, &s.i16[1], &s.i16[2], s.bytes); }, 168},
      {"cnc_rddiaginfo 300, 10", [](uint16_t h, scratch& s) { return cnc_rddiaginfo(h, 300, 10, s.as<kv_param_info>()); }, 187},
      {"cnc_rddiagnum", [](uint16_t h, scratch& s) { return cnc_rddiagnum(h, s.as<kv_param_num>()); }, 122},
      {"cnc_rdhsprminfo 1420", [](uint16_t h, scratch& s) { return cnc_rdhsprminfo(h, 1420, s.as<kv_hs_param_block>()); }, 43},
      {"cnc_rdmaxgrp", [](uint16_t h, scratch& s) { return cnc_rdmaxgrp(h, s.as<kv_tlife_size>()); }, 34},
      {"cnc_rdmaxtool", [](uint16_t h, scratch& s) { return cnc_rdmaxtool(h, s.as<kv_tlife_size>()); }, 34},
      {"cnc_rdngrp", [](uint16_t h, scratch& s) { return cnc_rdngrp(h, s.as<kv_tlife_ngrp>()); }, 96},
      {"cnc_rdntool 1", [](uint16_t h, scratch& s) { return cnc_rdntool(h, 1, s.as<kv_tlife_value>()); }, 50},
      {"cnc_rdlife 1", [](uint16_t h, scratch& s) { return cnc_rdlife(h, 1, s.as<kv_tlife_value>()); }, 38},
      {"cnc_rdcount 1", [](uint16_t h, scratch& s) { return cnc_rdcount(h, 1, s.as<kv_tlife_value>()); }, 40},
      {"cnc_rdgrpid 0", [](uint16_t h, scratch& s) { return cnc_rdgrpid(h, 0, s.as<kv_tlife_value>()); }, 37},
      {"cnc_rdgrpid2 0", [](uint16_t h, scratch& s) { return cnc_rdgrpid2(h, 0, s.as<kv_tlife_grpid2>()); }, 37},
      {"cnc_rdusegrpid", [](uint16_t h, scratch& s) { return cnc_rdusegrpid(h, s.as<kv_tlife_usegrp>()); }, 42},
      {"cnc_rd1length 1, 0", [](uint16_t h, scratch& s) { return cnc_rd1length(h, 1, 0, s.as<kv_tlife_value>()); }, 45},
      {"cnc_rd1radius 1, 0", [](uint16_t h, scratch& s) { return cnc_rd1radius(h, 1, 0, s.as<kv_tlife_value>()); }, 45},
      {"cnc_rd2length 1, 1", [](uint16_t h, scratch& s) { return cnc_rd2length(h, 1, 1, s.as<kv_tlife_value>()); }, 47},
      {"cnc_rd2radius 1, 1", [](uint16_t h, scratch& s) { return cnc_rd2radius(h, 1, 1, s.as<kv_tlife_value>()); }, 47},
      {"cnc_t1info 1, 0", [](uint16_t h, scratch& s) { return cnc_t1info(h, 1, 0, s.as<kv_tlife_value>()); }, 45},
      {"cnc_t2info 1, 1", [](uint16_t h, scratch& s) { return cnc_t2info(h, 1, 1, s.as<kv_tlife_value>()); }, 47},
      {"cnc_toolnum 1, 1", [](uint16_t h, scratch& s) { return cnc_toolnum(h, 1, 1, s.as<kv_tlife_value>()); }, 47},
      {"cnc_rd1tlifedata 1, 0", [](uint16_t h, scratch& s) { return cnc_rd1tlifedata(h, 1, 0, s.as<kv_tlife_tool>()); }, 70},
      {"cnc_rd1tlifedat2 1, 0", [](uint16_t h, scratch& s) { return cnc_rd1tlifedat2(h, 1, 0, s.as<kv_tlife_tool2>()); }, 70},
      {"cnc_rd2tlifedata 1, 1", [](uint16_t h, scratch& s) { return cnc_rd2tlifedata(h, 1, 1, s.as<kv_tlife_tool>()); }, 65},
      {"cnc_rdgrpinfo 1-4", [](uint16_t h, scratch& s) { return cnc_rdgrpinfo(h, 1, 4, 8 + 4 * 16, s.bytes); }, 108},
      {"cnc_rdgrpinfo2 1-2", [](uint16_t h, scratch& s) { return cnc_rdgrpinfo2(h, 1, 2, 8 + 2 * 4, s.bytes); }, 42, 0, {}, sim::Preset::loader},
      {"cnc_rdgrpinfo3 1-2", [](uint16_t h, scratch& s) { return cnc_rdgrpinfo3(h, 1, 2, 8 + 2 * 4, s.bytes); }, 42, 0, {}, sim::Preset::loader},
      {"cnc_rdgrpinfo4 1, 4", [](uint16_t h, scratch& s) { s.i16[0] = 0; return cnc_rdgrpinfo4(h, 1, 0, 4, &s.i16[0], s.as<kv_tlife_grpinfo4>()); }, 147},
      {"cnc_rdexchgtgrp", [](uint16_t h, scratch& s) { s.i16[0] = 8; return cnc_rdexchgtgrp(h, &s.i16[0], s.as<kv_tlife_exchange>()); }, 39},
      {"cnc_rdtoolgrp 1", [](uint16_t h, scratch& s) { return cnc_rdtoolgrp(h, 1, 4096, s.bytes); }, 101},
      {"cnc_rdtoolrng 1-4", [](uint16_t h, scratch& s) { return cnc_rdtoolrng(h, 1, 4, 8 + 4 * 12, s.bytes); }, 104},
      {"cnc_rdusetlno 1-4", [](uint16_t h, scratch& s) { return cnc_rdusetlno(h, 1, 4, 8 + 4 * 4, s.bytes); }, 57},
      {"cnc_rdmacro 100", [](uint16_t h, scratch& s) { return cnc_rdmacro(h, 100, sizeof(kv_macro), s.as<kv_macro>()); }, 45},
      {"cnc_rdmacro 1000", [](uint16_t h, scratch& s) { return cnc_rdmacro(h, 1000, sizeof(kv_macro), s.as<kv_macro>()); }, 73},
      {"cnc_rdmacror 100-129", [](uint16_t h, scratch& s) { return cnc_rdmacror(h, 100, 129, 8 + 30 * 8, s.as<kv_macro_range>()); }, 233},
      {"cnc_rdmacror2 100, 100", [](uint16_t h, scratch& s) { s.u32[0] = 100; return cnc_rdmacror2(h, 100, &s.u32[0], s.as<double>()); }, 745},
      {"cnc_rdmacroinfo", [](uint16_t h, scratch& s) { return cnc_rdmacroinfo(h, s.as<kv_macro_info>()); }, 33},
      {"cnc_getmactype", [](uint16_t h, scratch& s) { return cnc_getmactype(h, s.as<uint16_t>()); }, 9},
      {"cnc_getexemacstat", [](uint16_t h, scratch& s) { return cnc_getexemacstat(h, s.as<uint16_t>()); }, 32},
      {"cnc_rdpmacro 10000", [](uint16_t h, scratch& s) { return cnc_rdpmacro(h, 10000, s.as<kv_pmacro>()); }, 55},
      {"cnc_rdpmacror 10000-10009", [](uint16_t h, scratch& s) { return cnc_rdpmacror(h, 10000, 10009, 12 + 10 * 8, s.as<kv_pmacro_range>()); }, 176},
      {"cnc_rdpmacror2 10000, 20", [](uint16_t h, scratch& s) { s.i32[0] = 20; return cnc_rdpmacror2(h, 10000, &s.i32[0], 0, s.as<double>()); }, 310},
      {"cnc_rdpmacroinfo", [](uint16_t h, scratch& s) { return cnc_rdpmacroinfo(h, s.as<kv_pmacro_info>()); }, 40},
      {"cnc_rdpmacroinfo2", [](uint16_t h, scratch& s) { return cnc_rdpmacroinfo2(h, s.as<kv_pmacro_info2>()); }, 40},
      {"cnc_getpmactype", [](uint16_t h, scratch& s) { return cnc_getpmactype(h, s.as<uint16_t>()); }, 9},
      {"cnc_rdfixoffs 1, -1", [](uint16_t h, scratch& s) { return cnc_rdfixoffs(h, 1, -1, s.as<kv_fixoffs_value>()); }, 41},
      {"cnc_rdfixofs 1-8, -1", [](uint16_t h, scratch& s) { return cnc_rdfixofs(h, 1, -1, 8, 4096, s.as<kv_fixofs>()); }, 62},
      {"cnc_rdactfixofs -1", [](uint16_t h, scratch& s) { return cnc_rdactfixofs(h, -1, s.as<kv_actfixofs>()); }, 99},
      {"cnc_rdtofs 1", [](uint16_t h, scratch& s) { return cnc_rdtofs(h, 1, 0, sizeof(kv_tool_offset), s.as<kv_tool_offset>()); }, 40},
      {"cnc_rdtofsr 1-20", [](uint16_t h, scratch& s) { return cnc_rdtofsr(h, 1, 0, 20, 8 + 20 * 4, s.as<kv_tool_offsets>()); }, 63},
      {"cnc_rdtofsinfo", [](uint16_t h, scratch& s) { return cnc_rdtofsinfo(h, s.as<kv_tool_offset_info>()); }, 30},
      {"cnc_rdzofs 1, -1", [](uint16_t h, scratch& s) { return cnc_rdzofs(h, 1, -1, 4 + 8 * 4, s.as<kv_work_offset>()); }, 39},
      {"cnc_rdzofsr 0-6, -1", [](uint16_t h, scratch& s) { return cnc_rdzofsr(h, 0, -1, 6, 4096, s.as<kv_work_offsets>()); }, 58},
      {"cnc_rdzofsinfo", [](uint16_t h, scratch& s) { return cnc_rdzofsinfo(h, s.as<kv_work_offset_info>()); }, 33},
      {"cnc_rdwkcdshft -1", [](uint16_t h, scratch& s) { return cnc_rdwkcdshft(h, -1, sizeof(kv_work_shift), s.as<kv_work_shift>()); }, 55, 0, {}, sim::Preset::lathe},
      {"cnc_rdwkcdsfms -1", [](uint16_t h, scratch& s) { return cnc_rdwkcdsfms(h, -1, sizeof(kv_work_shift), s.as<kv_work_shift>()); }, 56, 0, {}, sim::Preset::lathe},
      {"cnc_rdcoordnum", [](uint16_t h, scratch& s) { return cnc_rdcoordnum(h, s.as<uint16_t>()); }, 32},
      {"cnc_rdbtofsr 1-9", [](uint16_t h, scratch& s) { return cnc_rdbtofsr(h, 1, 0, 9, sizeof(kv_b_offsets), s.as<kv_b_offsets>()); }, 51, 0, {}, sim::Preset::lathe},
      {"cnc_rdbtofsinfo", [](uint16_t h, scratch& s) { return cnc_rdbtofsinfo(h, s.as<kv_b_offset_info>()); }, 36, 0, {}, sim::Preset::lathe},
      {"cnc_rdpitchinfo", [](uint16_t h, scratch& s) { return cnc_rdpitchinfo(h, s.as<uint16_t>()); }, 33},
      {"cnc_rdpitchr 0-19", [](uint16_t h, scratch& s) { return cnc_rdpitchr(h, 0, 19, 4096, s.as<kv_pitch_error>()); }, 43},
      {"cnc_rdsafetyzone 1, 4", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdsafetyzone(h, 1, &s.i16[0], s.as<kv_safety_zone>()); }, 252, 0, {}, sim::Preset::punch},
      {"cnc_rdtoolzone 1, 4", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdtoolzone(h, 1, &s.i16[0], s.as<kv_tool_zone>()); }, 260, 0, {}, sim::Preset::punch},
      {"cnc_rdacttlzone", [](uint16_t h, scratch& s) { return cnc_rdacttlzone(h, s.as<kv_active_tool_zone>()); }, 125, 0, {}, sim::Preset::punch},
      {"cnc_rdsetzone", [](uint16_t h, scratch& s) { return cnc_rdsetzone(h, s.as<int16_t>()); }, 88, 0, {}, sim::Preset::punch},
      {"cnc_rdtooldata 1, 4", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdtooldata(h, 1, &s.i16[0], s.as<kv_punch_tool>()); }, 209, 0, {}, sim::Preset::punch},
      {"cnc_rdtoolinfo", [](uint16_t h, scratch& s) { return cnc_rdtoolinfo(h, s.as<kv_punch_tool_info>()); }, 88, 0, {}, sim::Preset::punch},
      {"cnc_rdmultitldt 1, 4", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdmultitldt(h, 1, &s.i16[0], s.as<kv_multi_tool>()); }, 159, 0, {}, sim::Preset::punch},
      {"cnc_rdmtapdata 1, 4", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdmtapdata(h, 1, &s.i16[0], s.as<kv_magazine_tool>()); }, 99, 0, {}, sim::Preset::punch},
      {"cnc_rdtlctldata", [](uint16_t h, scratch& s) { return cnc_rdtlctldata(h, s.as<kv_tool_life_control>()); }, 50, 0, {}, sim::Preset::punch},
      {"cnc_rdtool 1, 3", [](uint16_t h, scratch& s) { s.i16[0] = 3; return cnc_rdtool(h, 1, &s.i16[0], s.as<kv_tool>()); }, 259},
      {"cnc_rdmagazine 2", [](uint16_t h, scratch& s) { s.i16[0] = 2; const kv_magazine pots[] = {{1, 1, 0}, {1, 2, 0}}; std::memcpy(s.bytes, pots, sizeof pots); return cnc_rdmagazine(h, &s.i16[0], s.as<kv_magazine>()); }, 124},
      {"cnc_rdmgrpdata 1, 4", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_rdmgrpdata(h, 1, &s.i16[0], s.as<kv_tool_group>()); }, 111},
      {"cnc_adcnv 0, 0", [](uint16_t h, scratch& s) { return cnc_adcnv(h, 0, 0, s.as<kv_ad_value>()); }, 32},
      {"cnc_rdcomparam", [](uint16_t h, scratch& s) { return cnc_rdcomparam(h, s.as<kv_comm_param>()); }, 77},
      {"cnc_rdintchk 1, 1", [](uint16_t h, scratch& s) { return cnc_rdintchk(h, 1, 1, 1, 12, s.as<kv_interference>()); }, 38, 0, {}, sim::Preset::two_path},
      {"cnc_rddncdgndt", [](uint16_t h, scratch& s) { return cnc_rddncdgndt(h, s.as<kv_dnc2_diagnosis>()); }, 42, 0, {}, sim::Preset::lathe},
      {"cnc_dncprgname", [](uint16_t h, scratch& s) { return cnc_dncprgname(h, s.as<kv_dnc_program>()); }, 41},
      {"cnc_rddncfname", [](uint16_t h, scratch& s) { return cnc_rddncfname(h, reinterpret_cast<char*>(s.bytes)); }, 41},
      {"cnc_rdintinfo", [](uint16_t h, scratch& s) { return cnc_rdintinfo(h, s.as<uint16_t>()); }, 34, 0, {}, sim::Preset::two_path},
      {"cnc_rdinterference", [](uint16_t h, scratch& s) { return cnc_rdinterference(h, s.as<kv_interference_answer>()); }, 108},
      {"cnc_rdcdslctprm 1", [](uint16_t h, scratch& s) { s.i16[0] = 0x1ff; return cnc_rdcdslctprm(h, 1, &s.i16[0], s.as<kv_cutting_conditions>()); }, 332},
      {"cnc_rdcdslctprmm 1", [](uint16_t h, scratch& s) { s.i16[0] = 0x1ff; return cnc_rdcdslctprmm(h, 1, &s.i16[0], s.as<kv_cutting_conditions_m>()); }, 332},
      {"cnc_buff", [](uint16_t h, scratch& s) { return cnc_buff(h, s.as<kv_free_slots>()); }, 30},
      {"cnc_upload 32 bytes of program 1", [](uint16_t h, scratch& s) { uint16_t n = 32; return cnc_upload(h, s.as<kv_upload>(), &n); }, 46, 0, [](uint16_t h, scratch&) { return cnc_upstart(h, 1); }},
      {"cnc_cupload a record of program 9001", [](uint16_t h, scratch& s) { uint16_t n = KV_UPLOAD_TEXT; return cnc_cupload(h, s.as<kv_upload>(), &n); }, 289, 0, [](uint16_t h, scratch&) { return cnc_upstart(h, 9001); }, sim::Preset::loader},
      {"cnc_upload3 a record of path 1's parameters as text", [](uint16_t h, scratch& s) { int32_t n = 256; return cnc_upload3(h, &n, reinterpret_cast<char*>(s.bytes)); }, 99, 0, [](uint16_t h, scratch&) { return cnc_upstart3(h, 1, 0, 0); }},
      {"cb_transinfo", [](uint16_t h, scratch& s) { return cb_transinfo(h, s.as<kv_transfer_info>()); }, 28},
      {"cnc_rdprogline 3 lines of program 1", [](uint16_t h, scratch& s) { s.u32[0] = 3; s.u32[1] = 256; return cnc_rdprogline(h, 1, 0, reinterpret_cast<char*>(s.bytes), &s.u32[0], &s.u32[1]); }, 102},
      {"cnc_rdprogline2 3 lines of program 1", [](uint16_t h, scratch& s) { s.u32[0] = 3; s.u32[1] = 256; return cnc_rdprogline2(h, 1, 0, reinterpret_cast<char*>(s.bytes), &s.u32[0], &s.u32[1]); }, 102},
      {"cnc_rdprogdata 3 lines of program 1", [](uint16_t h, scratch& s) { s.u32[0] = 3; s.u32[1] = 256; return cnc_rdprogdata(h, 1, 0, reinterpret_cast<char*>(s.bytes), &s.u32[0], &s.u32[1]); }, 102},
      {"cnc_searchresult", [](uint16_t h, scratch& s) { return cnc_searchresult(h, &s.i32[0]); }, 33, 1, [](uint16_t h, scratch&) { return cnc_searchword(h, 1, 0, 0, 0, 0, "M30"); }},
      {"cnc_searchresult2", [](uint16_t h, scratch& s) { return cnc_searchresult2(h, &s.i32[0]); }, 33, 1, [](uint16_t h, scratch&) { return cnc_searchword2(h, 1, 0, 0, 0, 0, "M30"); }},
      {"cnc_rdpglockstat 4", [](uint16_t h, scratch& s) { s.i32[0] = 4; return cnc_rdpglockstat(h, &s.i32[0], s.as<int32_t>()); }, 36},
      {"cnc_rdmdiprgstat", [](uint16_t h, scratch& s) { return cnc_rdmdiprgstat(h, &s.i16[0]); }, 32, 12},
      {"cnc_getregprgnum", [](uint16_t h, scratch& s) { return cnc_getregprgnum(h, &s.i16[0], &s.i16[1], &s.i16[2]); }, 42},
      {"cnc_getsysfolder_num", [](uint16_t h, scratch& s) { return cnc_getsysfolder_num(h, &s.i16[0]); }, 27},
      {"cnc_rdprogdir type 2", [](uint16_t h, scratch& s) { return cnc_rdprogdir(h, 2, 0, 9999, 256, reinterpret_cast<char*>(s.bytes)); }, 121},
      {"cnc_rdprogdiro8 type 1", [](uint16_t h, scratch& s) { return cnc_rdprogdiro8(h, 1, 0, 9999, 256, reinterpret_cast<char*>(s.bytes)); }, 108},
      {"cnc_rdproginfo type 0", [](uint16_t h, scratch& s) { return cnc_rdproginfo(h, 0, 12, s.bytes); }, 39},
      {"cnc_rdprogdir2 type 2, 2", [](uint16_t h, scratch& s) { s.i16[0] = 0; s.i16[1] = 2; return cnc_rdprogdir2(h, 2, &s.i16[0], &s.i16[1], s.as<kv_prog_dir2>()); }, 105},
      {"cnc_rdprogdir2o8 type 2, 2", [](uint16_t h, scratch& s) { s.i32[0] = 0; s.i16[1] = 2; return cnc_rdprogdir2o8(h, 2, &s.i32[0], &s.i16[1], s.as<kv_prog_dir2o8>()); }, 105},
      {"cnc_rdprogdir3 type 2, 2", [](uint16_t h, scratch& s) { s.i32[0] = 0; s.i16[1] = 2; return cnc_rdprogdir3(h, 2, &s.i32[0], &s.i16[1], s.as<kv_prog_dir3>()); }, 107},
      {"cnc_rdprogdir4 type 2, 1, 2", [](uint16_t h, scratch& s) { s.i16[1] = 2; return cnc_rdprogdir4(h, 2, 1, &s.i16[1], s.as<kv_prog_dir3>()); }, 107},
      {"cnc_rdprgdirtime 2", [](uint16_t h, scratch& s) { s.i32[0] = 0; s.i16[1] = 2; return cnc_rdprgdirtime(h, &s.i32[0], &s.i16[1], s.as<kv_prog_dir_time>()); }, 87},
      {"cnc_rdpdf_line 3 lines of O1", [](uint16_t h, scratch& s) { s.u32[0] = 3; s.u32[1] = 256; return cnc_rdpdf_line(h, "O1", 0, reinterpret_cast<char*>(s.bytes), &s.u32[0], &s.u32[1]); }, 102},
      {"cnc_rdpdf_alldir 0, 3 with texts", [](uint16_t h, scratch& s) { static const kv_folder_request request = [] { kv_folder_request r{}; r.detail = 1; return r; }(); s.i16[0] = 3; return cnc_rdpdf_alldir(h, &s.i16[0], &request, s.as<kv_folder_entry>()); }, 212},
      {"cnc_rdpdf_alldir 2, 1", [](uint16_t h, scratch& s) { static const kv_folder_request request = [] { kv_folder_request r{}; r.first = 2; return r; }(); s.i16[0] = 1; return cnc_rdpdf_alldir(h, &s.i16[0], &request, s.as<kv_folder_entry>()); }, 108},
      {"ds_searchresult, none waiting", [](uint16_t h, scratch&) { return ds_searchresult(h); }, 35, 1},
      {"etb_rdparam 1", [](uint16_t h, scratch& s) { return etb_rdparam(h, 1, s.as<kv_etb_param>()); }, 102},
      {"etb_rdparam 5", [](uint16_t h, scratch& s) { return etb_rdparam(h, 5, s.as<kv_etb_param>()); }, 60},
      {"etb_rderrmsg 1", [](uint16_t h, scratch& s) { return etb_rderrmsg(h, 1, s.as<kv_etb_errmsg>()); }, 180},
      {"ds_rdmntinfo channel 1", [](uint16_t h, scratch& s) { return ds_rdmntinfo(h, 1, s.as<kv_mnt_info>()); }, 65},
      {"ds_rdhddinfo", [](uint16_t h, scratch& s) { return ds_rdhddinfo(h, s.as<kv_hdd_info>()); }, 87},
      {"ds_rdhdddir 4 of the current directory", [](uint16_t h, scratch& s) { s.i16[0] = 4; return ds_rdhdddir(h, nullptr, 0, &s.i16[0], s.as<kv_hdd_dir_entry>()); }, 301},
      {"ds_rdhostinfo", [](uint16_t h, scratch& s) { return ds_rdhostinfo(h, &s.i32[0], 0); }, 65},
      {"ds_rdhostdir 2", [](uint16_t h, scratch& s) { s.i16[0] = 2; return ds_rdhostdir(h, 0, 0, &s.i16[0], s.as<kv_host_dir_entry>(), 0); }, 101},
      {"ds_rdhostdir2 2 with details", [](uint16_t h, scratch& s) { s.i16[0] = 2; return ds_rdhostdir2(h, 1, 0, &s.i16[0], &s.i32[1], s.as<kv_host_dir_entry>(), 0); }, 121},
      {"ds_rdhostno", [](uint16_t h, scratch& s) { return ds_rdhostno(h, &s.i16[0]); }, 48},
      {"ds_rddnchddfile", [](uint16_t h, scratch& s) { return ds_rddnchddfile(h, reinterpret_cast<char*>(s.bytes)); }, 64},
      {"ds_rddnchostfile", [](uint16_t h, scratch& s) { return ds_rddnchostfile(h, &s.i16[0], reinterpret_cast<char*>(s.bytes + 8)); }, 66},
      {"ds_rdm198hdddir", [](uint16_t h, scratch& s) { return ds_rdm198hdddir(h, reinterpret_cast<char*>(s.bytes)); }, 50},
      {"ds_rdm198host", [](uint16_t h, scratch& s) { return ds_rdm198host(h, &s.i16[0]); }, 48},
      {"cnc_cexesramsize", [](uint16_t h, scratch& s) { return cnc_cexesramsize(h, &s.i32[0]); }, 33, 0, {}, sim::Preset::two_path},
      {"cnc_cexesraminfo", [](uint16_t h, scratch& s) { return cnc_cexesraminfo(h, &s.i16[0], &s.i32[0], &s.i32[1]); }, 33, 0, {}, sim::Preset::two_path},
      {"cnc_rdcexesram 256 bytes", [](uint16_t h, scratch& s) { s.i32[0] = 256; return cnc_rdcexesram(h, 0, s.bytes, &s.i32[0]); }, 289, 0, {}, sim::Preset::two_path},
      {"cnc_rdflnetsram type 1, 256 bytes", [](uint16_t h, scratch& s) { s.i32[0] = 256; return cnc_rdflnetsram(h, 1, 0, &s.i32[0], s.bytes); }, 292, 0, {}, sim::Preset::two_path},
      {"cnc_rdflnetsram type 2, 256 bytes", [](uint16_t h, scratch& s) { s.i32[0] = 256; return cnc_rdflnetsram(h, 2, 0, &s.i32[0], s.bytes); }, 294, 0, {}, sim::Preset::two_path},
      {"cnc_rdsraminfo of the loader's 3 areas", [](uint16_t h, scratch& s) { return cnc_rdsraminfo(h, s.as<kv_sram_info>()); }, 131, 0, {}, sim::Preset::loader},
      {"cnc_getsraminfo of the loader's 3 areas", [](uint16_t h, scratch& s) { return cnc_getsraminfo(h, s.as<kv_sram_info>()); }, 131, 0, {}, sim::Preset::loader},
      {"cnc_sramstatus 4 of the loader's 3 texts", [](uint16_t h, scratch& s) { s.i16[0] = 4; return cnc_sramstatus(h, 0, &s.i16[0], s.as<kv_sram_status>()); }, 235, 0, {}, sim::Preset::loader},
      {"cnc_rdfrominfo module 1", [](uint16_t h, scratch& s) { return cnc_rdfrominfo(h, 1, s.as<kv_from_info>()); }, 127, 0, {}, sim::Preset::loader},
      {"cnc_getfrominfo every module", [](uint16_t h, scratch& s) { return cnc_getfrominfo(h, -1, &s.i16[0], reinterpret_cast<kv_from_device_info*>(s.bytes)); }, 647, 0, {}, sim::Preset::loader},
      {"cnc_dtsvrdpgdir 32 of the current directory", [](uint16_t h, scratch& s) { return cnc_dtsvrdpgdir(h, "", 32, s.as<kv_dtsv_dir>()); }, 178},
      {"cnc_dtsvrdset", [](uint16_t h, scratch& s) { return cnc_dtsvrdset(h, s.as<kv_dtsv_settings>()); }, 143},
      {"cnc_dtsvrdcram 256", [](uint16_t h, scratch& s) { s.i32[0] = 256; return cnc_dtsvrdcram(h, 0xf800, &s.i32[0], s.bytes); }, 103},
      {"cnc_dtsvmntinfo", [](uint16_t h, scratch& s) { return cnc_dtsvmntinfo(h, s.as<kv_dtsv_mntinfo>()); }, 46},
      {"cnc_dtsvrderrmsg 0", [](uint16_t h, scratch& s) { return cnc_dtsvrderrmsg(h, 0, reinterpret_cast<char*>(s.bytes)); }, 168},
      {"cnc_dtsvrderrmsg 1", [](uint16_t h, scratch& s) { return cnc_dtsvrderrmsg(h, 1, reinterpret_cast<char*>(s.bytes)); }, 166},
      {"ds_rdmode", [](uint16_t h, scratch& s) { return ds_rdmode(h, &s.i16[0]); }, 35},
      {"cnc_dtsvgetdncpg", [](uint16_t h, scratch& s) { return cnc_dtsvgetdncpg(h, reinterpret_cast<char*>(s.bytes)); }, 48},
      {"cnc_dtsvgetmode", [](uint16_t h, scratch& s) { return cnc_dtsvgetmode(h, &s.i16[0]); }, 42},
      {"cnc_dtsvupdnstat nothing ended", [](uint16_t h, scratch&) { return cnc_dtsvupdnstat(h); }, 38, 1},
      {"pmc_kpmsiz", [](uint16_t h, scratch& s) { return pmc_kpmsiz(h, &s.u32[0]); }, 31},
      {"pmc_rdkpm 64 bytes", [](uint16_t h, scratch& s) { return pmc_rdkpm(h, 0, s.bytes, 64); }, 95},
      {"pmc_rdkpm2 64 bytes on path 2", [](uint16_t h, scratch& s) { return pmc_rdkpm2(h, 0, s.bytes, 64); }, 147, 0, [](uint16_t h, scratch&) { return cnc_setpath(h, 2); }, sim::Preset::two_path},
      {"pmc_rdpmcinfo all types", [](uint16_t h, scratch& s) { return pmc_rdpmcinfo(h, KV_PMC_ALL_TYPES, s.as<kv_pmc_area_info>()); }, 31},
      {"pmc_rdpmctitle", [](uint16_t h, scratch& s) { return pmc_rdpmctitle(h, s.as<kv_pmc_title>()); }, 286},
      {"pmc_rdpmcmem 16 words", [](uint16_t h, scratch& s) { return pmc_rdpmcmem(h, KV_DATA_WORD, 0x100, 16, s.bytes); }, 43},
      {"pmc_getdtailerr", [](uint16_t h, scratch& s) { return pmc_getdtailerr(h, s.as<kv_pmc_detail_error>()); }, 31},
      {"pmc_rdcntlgrp", [](uint16_t h, scratch& s) { return pmc_rdcntlgrp(h, s.as<int16_t>()); }, 40},
      {"pmc_rdcntldata 3 groups", [](uint16_t h, scratch& s) { return pmc_rdcntldata(h, 1, 3, KV_PMC_CONTROL_DATA_LENGTH(3), s.as<kv_pmc_control_data>()); }, 52},
      {"pmc_crdmsg empty ring", [](uint16_t h, scratch& s) { int16_t n = 64; return pmc_crdmsg(h, &n, s.bytes); }, 60, 10},
      {"pmc_prfrdinfo", [](uint16_t h, scratch& s) { return pmc_prfrdinfo(h, s.as<kv_prf_info>()); }, 42},
      {"pmc_prfrdconfig", [](uint16_t h, scratch& s) { return pmc_prfrdconfig(h, s.as<kv_prf_config>()); }, 60},
      {"pmc_prfrdbusprm", [](uint16_t h, scratch& s) { return pmc_prfrdbusprm(h, s.as<kv_prf_bus_params>()); }, 254},
      {"pmc_prfrdslvprm slave 2", [](uint16_t h, scratch& s) { return pmc_prfrdslvprm(h, 2, s.bytes); }, 441, 0, {}, sim::Preset::lathe},
      {"pmc_prfrdallcadr slave 2", [](uint16_t h, scratch& s) { return pmc_prfrdallcadr(h, 2, s.as<kv_prf_config_address>()); }, 64, 0, {}, sim::Preset::lathe},
      {"pmc_prfrdslvaddr", [](uint16_t h, scratch& s) { return pmc_prfrdslvaddr(h, s.as<kv_prf_slave_address>()); }, 56},
      {"pmc_prfrdslvstat", [](uint16_t h, scratch& s) { return pmc_prfrdslvstat(h, s.as<kv_prf_slave_status>()); }, 47},
      {"pmc_prfrdslvid slot 0", [](uint16_t h, scratch& s) { return pmc_prfrdslvid(h, 0, s.as<kv_prf_slave_id>()); }, 49},
      {"pmc_prfrdslvprm2 slot 0", [](uint16_t h, scratch& s) { return pmc_prfrdslvprm2(h, 0, s.as<kv_prf_slave_params2>()); }, 300},
      {"pmc_prfrddido entry 1", [](uint16_t h, scratch& s) { return pmc_prfrddido(h, 1, s.as<kv_prf_dido>()); }, 942},
      {"pmc_prfrdindiadr", [](uint16_t h, scratch& s) { return pmc_prfrdindiadr(h, s.as<kv_prf_indication>()); }, 45},
      {"pmc_prfrdopmode", [](uint16_t h, scratch& s) { return pmc_prfrdopmode(h, &s.i16[0]); }, 43},
      {"pmc_rdalmmsg the mill's 3", [](uint16_t h, scratch& s) { s.i16[0] = 3; return pmc_rdalmmsg(h, 1, &s.i16[0], &s.i16[1], reinterpret_cast<kv_pmc_alarm_text*>(s.bytes)); }, 194},
      {"pmc_rdprmstart and pmc_rdprmend", [](uint16_t h, scratch&) { const int16_t rc = pmc_rdprmstart(h); return rc != 0 ? rc : pmc_rdprmend(h); }, 90},
      {"pmc_rdpmcparam 512 bytes", [](uint16_t h, scratch& s) { s.i32[0] = 512; return pmc_rdpmcparam(h, &s.i32[0], reinterpret_cast<char*>(s.bytes)); }, 243, 0, [](uint16_t h, scratch&) { return pmc_rdprmstart(h); }},
      {"cnc_sdbetainfo 3 records", [](uint16_t h, scratch& s) { s.i16[0] = 8; return cnc_sdbetainfo(h, &s.i16[0], s.as<kv_beta_info>()); }, 1000},
      {"cnc_sdread1shot", [](uint16_t h, scratch& s) { return cnc_sdread1shot(h, s.as<uint16_t>()); }, 1000},
      {"cnc_sdreadsmpl 20 blocks of 2 channels", read_samples, 1000, 0, start_two_channels},
      {"cnc_wavestat", [](uint16_t h, scratch& s) { return cnc_wavestat(h, &s.i16[0]); }, 43},
      {"cnc_rdwaveprm", [](uint16_t h, scratch& s) { return cnc_rdwaveprm(h, s.as<kv_wave_param>()); }, 87},
      {"cnc_rdwaveprm2", [](uint16_t h, scratch& s) { return cnc_rdwaveprm2(h, s.as<kv_wave_param2>()); }, 87},
      {"cnc_rdwavedata 64 samples", [](uint16_t h, scratch& s) { s.i32[0] = 64; return cnc_rdwavedata(h, 1, 2, 0, &s.i32[0], s.as<kv_wave_data>()); }, 118},
      {"cnc_svdtrddata 16 bytes", [](uint16_t h, scratch& s) { s.i32[0] = 16; return cnc_svdtrddata(h, &s.i16[0], &s.i32[0], s.bytes); }, 88, 0, [](uint16_t h, scratch&) { return cnc_svdtstartrd(h, 1); }},
      {"cnc_svdtrddata2 256 bytes", [](uint16_t h, scratch& s) { s.i32[0] = 256; return cnc_svdtrddata2(h, &s.i16[0], &s.i32[0], s.bytes, nullptr, nullptr, nullptr); }, 121, 0, [](uint16_t h, scratch&) { return cnc_svdtstartrd(h, 1); }},
      {"cnc_rdgrphcmd 40 bytes", [](uint16_t h, scratch& s) { s.i16[0] = 64; return cnc_rdgrphcmd(h, &s.i16[0], s.bytes); }, 72, 0, [](uint16_t h, scratch&) { return cnc_startdrawpos(h); }},
      {"cnc_rdgrphcanflg", [](uint16_t h, scratch& s) { return cnc_rdgrphcanflg(h, &s.i16[0]); }, 29},
      {"cnc_rdrmtdgn nothing waiting", [](uint16_t h, scratch& s) { return cnc_rdrmtdgn(h, &s.i32[0], s.bytes); }, 29, 10, [](uint16_t h, scratch& s) { const int16_t rc = cnc_startrmtdgn(h); cnc_rdrmtdgn(h, &s.i32[0], s.bytes); cnc_rdrmtdgn(h, &s.i32[0], s.bytes); return rc; }},
      {"cnc_chkrmtdgn", [](uint16_t h, scratch&) { return cnc_chkrmtdgn(h); }, 32},
      {"cnc_srcsrdidinfo all parts", [](uint16_t h, scratch& s) { return cnc_srcsrdidinfo(h, 0, 0, 0x7c, s.as<kv_srcs_id_info>()); }, 153, 0, [](uint16_t h, scratch&) { return cnc_srcsrsvchnl(h); }},
      {"cnc_srcsrdexstat", [](uint16_t h, scratch& s) { return cnc_srcsrdexstat(h, s.as<kv_srcs_exec_status>()); }, 40, 0, [](uint16_t h, scratch&) { return cnc_srcsrsvchnl(h); }},
      {"cnc_srcsrdopdata 64 bytes", [](uint16_t h, scratch& s) { s.i32[0] = 64; return cnc_srcsrdopdata(h, 0, &s.i32[0], s.bytes + 8); }, 99, 0, [](uint16_t h, scratch&) { return cnc_srcsrsvchnl(h); }},
      {"cnc_srcsrdlayout", [](uint16_t h, scratch& s) { return cnc_srcsrdlayout(h, s.as<kv_srcs_layout>()); }, 170, 0, {}, sim::Preset::lathe},
      {"cnc_srcsrddrvcp", [](uint16_t h, scratch& s) { return cnc_srcsrddrvcp(h, s.as<uint16_t>()); }, 70, 0, {}, sim::Preset::lathe},
      {"cnc_rdopnlgnrl all", [](uint16_t h, scratch& s) { return cnc_rdopnlgnrl(h, 0xff, s.as<kv_opnl_general>()); }, 48, 0, {}, sim::Preset::lathe},
      {"cnc_rdopnlgsname all", [](uint16_t h, scratch& s) { return cnc_rdopnlgsname(h, 0xff, s.as<kv_opnl_names>()); }, 104, 0, {}, sim::Preset::lathe},
      {"cnc_rdopnlsgnl all", [](uint16_t h, scratch& s) { return cnc_rdopnlsgnl(h, 0x1fbf, s.as<kv_opnl_signals>()); }, 52, 0, {}, sim::Preset::lathe},
      {"cnc_rdcomlogmsg", [](uint16_t h, scratch& s) { return cnc_rdcomlogmsg(h, reinterpret_cast<char*>(s.bytes)); }, 96},
      {"cnc_rdcomopemsg", [](uint16_t h, scratch& s) { return cnc_rdcomopemsg(h, reinterpret_cast<char*>(s.bytes)); }, 89},
      {"cnc_rdsndmsg", [](uint16_t h, scratch& s) { return cnc_rdsndmsg(h, reinterpret_cast<char*>(s.bytes)); }, 678},
      {"cnc_rdrcvstat", [](uint16_t h, scratch& s) { return cnc_rdrcvstat(h, &s.i16[0]); }, 32},
      {"cnc_getdspmode", [](uint16_t h, scratch& s) { return cnc_getdspmode(h, &s.i16[0]); }, 66},
      {"cnc_getcrntscrn second board type", [](uint16_t h, scratch& s) { return cnc_getcrntscrn(h, &s.i16[0]); }, 10, 1},
      {"cnc_getlanguage", [](uint16_t h, scratch& s) { return cnc_getlanguage(h, &s.i16[0]); }, 34},
      {"cnc_rdpscdedge 201, 5", [](uint16_t h, scratch& s) { s.i16[0] = 5; return cnc_rdpscdedge(h, 201, &s.i16[0], s.as<kv_edge_condition>()); }, 103, 0, {}, sim::Preset::laser},
      {"cnc_rdpscdpirc 101, 3", [](uint16_t h, scratch& s) { s.i16[0] = 3; return cnc_rdpscdpirc(h, 101, &s.i16[0], s.as<kv_piercing_condition>()); }, 72, 0, {}, sim::Preset::laser},
      {"cnc_rdpscdproc 1, 10", [](uint16_t h, scratch& s) { s.i16[0] = 10; return cnc_rdpscdproc(h, 1, &s.i16[0], s.as<kv_processing_condition>()); }, 163, 0, {}, sim::Preset::laser},
      {"cnc_rdpscdslop 301, 5", [](uint16_t h, scratch& s) { s.i16[0] = 5; return cnc_rdpscdslop(h, 301, &s.i16[0], s.as<kv_slope_condition>()); }, 143, 0, {}, sim::Preset::laser},
      {"cnc_rdpwofsthis 0, 12", [](uint16_t h, scratch& s) { s.i32[0] = 12; return cnc_rdpwofsthis(h, 0, &s.i32[0], s.as<kv_offset_history>()); }, 183, 0, {}, sim::Preset::laser},
      {"cnc_rddischrgalm 0, 5", [](uint16_t h, scratch& s) { s.i32[0] = 5; return cnc_rddischrgalm(h, 0, &s.i32[0], s.as<kv_discharge_alarm>()); }, 435, 0, {}, sim::Preset::laser},
      {"cnc_rdmngtime 0, 40", [](uint16_t h, scratch& s) { s.i32[0] = 40; return cnc_rdmngtime(h, 0, &s.i32[0], s.as<kv_management_time>()); }, 191, 0, {}, sim::Preset::laser},
      {"cnc_rdlppfbdt 0, 1 set, every value", [](uint16_t h, scratch& s) { s.i16[0] = 1; static kv_feedback_selection pick; pick = {0, 0x0f, -1, 0, -1, 0}; return cnc_rdlppfbdt(h, &pick, &s.i16[0], s.as<kv_feedback_data>()); }, 94, 0, {}, sim::Preset::laser},
      {"cnc_rdlactnum", [](uint16_t h, scratch& s) { return cnc_rdlactnum(h, s.as<kv_laser_actual>()); }, 40, 0, {}, sim::Preset::laser},
      {"cnc_rdlpwrdat", [](uint16_t h, scratch& s) { return cnc_rdlpwrdat(h, s.as<kv_laser_power>()); }, 43, 0, {}, sim::Preset::laser},
      {"cnc_rdlcmddat", [](uint16_t h, scratch& s) { return cnc_rdlcmddat(h, s.as<kv_laser_command>()); }, 161, 0, {}, sim::Preset::laser},
      {"cnc_rdlcmmt", [](uint16_t h, scratch& s) { return cnc_rdlcmmt(h, reinterpret_cast<char*>(s.bytes)); }, 58, 0, {}, sim::Preset::laser},
      {"cnc_rdlerrz", [](uint16_t h, scratch& s) { return cnc_rdlerrz(h, &s.i16[0]); }, 34, 0, {}, sim::Preset::laser},
      {"cnc_rddischarge", [](uint16_t h, scratch& s) { return cnc_rddischarge(h, s.as<kv_discharge_record>()); }, 128, 0, {}, sim::Preset::laser},
      {"cnc_rdlpwrctrl", [](uint16_t h, scratch& s) { return cnc_rdlpwrctrl(h, &s.i16[0]); }, 42, 0, {}, sim::Preset::laser},
      {"cnc_rdlpwrslt", [](uint16_t h, scratch& s) { return cnc_rdlpwrslt(h, &s.i16[0]); }, 47, 0, {}, sim::Preset::laser},
      {"cnc_rdlpwrcpst", [](uint16_t h, scratch& s) { return cnc_rdlpwrcpst(h, &s.i16[0]); }, 48, 0, {}, sim::Preset::laser},
      {"cnc_rdldsplc", [](uint16_t h, scratch& s) { return cnc_rdldsplc(h, &s.i16[0]); }, 50, 0, {}, sim::Preset::laser},
      {"cnc_rdlpwrdty", [](uint16_t h, scratch& s) { return cnc_rdlpwrdty(h, s.as<kv_laser_power_duty>()); }, 66, 0, {}, sim::Preset::laser},
      {"cnc_rdlagslt", [](uint16_t h, scratch& s) { return cnc_rdlagslt(h, s.as<kv_laser_gas_select>()); }, 70, 0, {}, sim::Preset::laser},
      {"cnc_rdledgprc", [](uint16_t h, scratch& s) { return cnc_rdledgprc(h, s.as<kv_laser_edge_processing>()); }, 51, 0, {}, sim::Preset::laser},
      {"cnc_rdlprcprc", [](uint16_t h, scratch& s) { return cnc_rdlprcprc(h, s.as<kv_laser_processing>()); }, 57, 0, {}, sim::Preset::laser},
      {"cnc_rdlagst", [](uint16_t h, scratch& s) { return cnc_rdlagst(h, s.as<kv_laser_gas_settings>()); }, 119, 0, {}, sim::Preset::laser},
  };
  // The reference stays valid until the program ends, so callers may keep pointers to single rows.
  // The table is const: a test that wants other budgets has to copy rows. Such copies are cheap,
  // as a row holds a literal's address, function pointers and numbers.
  return table;
}

// The budget machine (the mill, or the preset a row names) on a simulated board in this process,
// with the library attached and a handle open on it.
class rig {
 public:
  // Brings the whole set-up to a ready handle. A library that does not attach, or a machine that
  // does not open, raises no exception here; the object then exists with handle() at 0, which the
  // caller has to test. The order of the steps matters: parameters, image, board, server and
  // folders all have to be in place before the library attaches.
  explicit rig(sim::Preset preset = sim::Preset::mill) {
    board_ = std::make_shared<sim::SimBoard>();
    // The rig reads nothing from the board but its transfer count, so it runs with the log off.
    board_->set_logging(false);
    sim::Machine machine = sim::make_machine(preset);
    // The extra parameters go to path 1 only. On a preset with a second path, a row that switches
    // to path 2 does not find them there through this code.
    sim::PathData& path = machine.path(1);
    // Each monitored parameter gets its own number as its value, so 6001 holds 6001 and a read
    // that returned a neighbour's value could be recognised. These are set on every preset, not
    // only on the mill.
    for (uint16_t n = monitored_first; n <= monitored_last; ++n)
      path.set_param({.number = n, .type = sim::type_word, .values = {n}});
    // Here the value is the offset in the run: parameter 10000 holds 0 and 10999 holds 999. The
    // cast is needed because adding two uint16_t values gives an int, and a braced initializer
    // does not accept that narrowing.
    for (uint16_t i = 0; i < range_max; ++i)
      path.set_param({.number = static_cast<uint16_t>(range_first + i),
                      .type = sim::type_word,
                      .values = {i}});
    // The image is made from the machine as it stands now, so changes to its parameters belong
    // above this line. cnc_ starts out default-constructed and gets its real content here, before
    // the server is given it.
    cnc_ = machine.build();
    // The image is written before the board is installed, so at no time is a board without CNC
    // data on offer.
    cnc_.write_to(board_->node(0));
    board_->install();
    // Created here and not in an initializer list because it needs the finished image as well as
    // the board.
    server_ = std::make_unique<sim::CncServer>(*board_, cnc_);
    // The handlers are added before the library attaches, so that requests it makes while
    // attaching or opening the handle can already be answered.
    sim::install_handlers(machine, *server_, board_->node(0));
    // These overrides are set before process_attach, so the library starts with them in effect and
    // not with the folders of the computer the benchmark runs on. The destructor takes them back
    // with reset_folders.
    for (platform::Folder f :
         {platform::Folder::CommonAppData, platform::Folder::Windows, platform::Folder::DriveDRoot})
      platform::set_folder(f, "");
    constexpr uint32_t module_handle = 0x10000000;
    // Only the answer 1 counts as attached. With any other answer no handle is opened, and the
    // destructor does not detach what was never attached.
    attached_ = core::process_attach(module_handle) == 1;
    // The && keeps the open call from running without an attached library. After a failed open h_
    // is set to 0 whatever the call left in it, so that a nonzero h_ always stands for a handle
    // that has to be freed.
    if (attached_ && cnc_allclibhndl2(0, &h_) != 0) h_ = 0;
  }
  // Takes things down from the user's side inwards: handle, library, server, board, and the
  // folders last. Each step is guarded or harmless after a partial set-up, so a rig whose library
  // did not attach goes through the same path and just skips the first two.
  ~rig() {
    // Freed while the library is attached and the server still exists, so the call finds the same
    // surroundings as any other call on the handle.
    if (h_ != 0) cnc_freelibhndl(h_);
    if (attached_) core::process_detach();
    // The explicit reset is what puts this step in order. Left to the member's own destruction,
    // the server would go only after this body had finished, and so after its board had been
    // uninstalled.
    server_.reset();
    board_->uninstall();
    // Takes no argument, so it drops folder overrides in general and not just the three set above.
    // With the attachment being a matter of the process too, rigs should live one after another:
    // ending one while another is in use would pull these out from under it.
    platform::reset_folders();
  }
  // A copy would hold the same handle and the same attached_ flag, so both destructors would free
  // and detach. Declaring the copy operations also means that no move operations are generated, so
  // a rig stays where it was built; pass it by reference.
  rig(const rig&) = delete;
  rig& operator=(const rig&) = delete;

  // measure passes this handle on without testing it, so check it once after construction.
  uint16_t handle() const { return h_; }  // 0 when the library did not open the machine
  // A running count for the board, not for one call. On its own it also contains whatever went
  // before, so only the difference between two readings says what a call cost.
  uint64_t transfers() const { return board_->transfers(); }

  // The transfers of one steady call of the row (after `prepare` and a first call), and its
  // result in `rc` (the preparation's when that fails).
  uint64_t measure(const read_call& row, int16_t& rc) {
    // On the heap because it takes more than 64 KB, which is a lot for a stack frame. make_unique
    // value-initializes it, so every byte and slot starts at 0, and being new for each measurement
    // it carries nothing over from another row.
    auto s = std::make_unique<scratch>();
    // The assignment inside the condition both stores and tests the preparation's result. When it
    // is not 0 the row's call is not made and the count returned is 0, so the caller has to look
    // at rc before it takes 0 for a very cheap call. prepare gets the same scratch as the call and
    // may leave something in it.
    if (row.prepare != nullptr && (rc = row.prepare(h_, *s)) != 0) return 0;
    // The result is dropped on purpose; this run only takes the costs of a first use out of the
    // count. It also moves on any state the call consumes: after cnc_upstart, the first cnc_upload
    // takes the opening 32 bytes of the program and the counted one the piece that follows.
    row.call(h_, *s);
    // Read after the preparation and the first call, so neither is part of the difference.
    const uint64_t before = transfers();
    // This second result is the one the caller gets, and the one to hold against the row's result
    // field. If the call fails here, the count returned belongs to the failed attempt.
    rc = row.call(h_, *s);
    // With 1200 before and 1234 after, the row cost 34. Neither the budget nor the expected result
    // is checked here; both comparisons are left to the caller, which lets the same function serve
    // for printing and for testing.
    return transfers() - before;
  }

 private:
  // Members are destroyed in reverse order of declaration, so board_ comes first in order to
  // outlive the image and the server made with it. Keep new members that use the board below it.
  std::shared_ptr<sim::SimBoard> board_;
  // A member and not a local of the constructor, because the server is constructed with it and
  // goes on working after the constructor has returned.
  sim::CncImage cnc_;
  // A pointer so that the server can be created in the middle of the constructor and ended in the
  // middle of the destructor, at the points where the board is ready for it and still installed.
  std::unique_ptr<sim::CncServer> server_;
  // True only between a successful process_attach and the destructor. It is kept apart from h_
  // because the library can be attached while no handle could be opened, and it must be detached
  // in that case too.
  bool attached_ = false;
  // 0 stands for no open handle, from before the constructor runs its open call until that call
  // succeeds.
  uint16_t h_ = 0;
};

}  // namespace kelvo::read_calls
