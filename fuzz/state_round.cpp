// The machine-state round: identity, positions, names, alarms, operator messages, modal data,
// the executing program and the timers, with typical arguments. Output buffers are heap blocks
// of exactly the size the call is told.
#include <memory>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {
namespace {

// Runs the machine-state calls of kelvo32.h one after another on a single open handle, giving each
// call a buffer that matches the room it is told about or is documented to need. state_round hands
// the handle to the steps in turn; apart from it and the CNC behind it they share nothing. Result
// codes are dropped, except that of the timer read, which decides whether the timer is written
// back. The start and reset commands are the last calls of the round, so the reads before them see
// the CNC before it is told to run.
void identity(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_sysinfo, h, out<kv_sysinfo>().get());
  KELVO_FUZZ_CALL(cnc_statinfo, h, out<kv_statinfo>().get());
  KELVO_FUZZ_CALL(cnc_statinfo2, h, out<kv_statinfo2>().get());
  KELVO_FUZZ_CALL(cnc_sysconfig, h, out<kv_sysconfig>().get());
  KELVO_FUZZ_CALL(cnc_rdsyssoft, h, out<kv_syssoft>().get());
  KELVO_FUZZ_CALL(cnc_rdsyssoft2, h, out<kv_syssoft2>().get());
  KELVO_FUZZ_CALL(cnc_rdmdlconfig, h, out<kv_mdlconfig>().get());
  KELVO_FUZZ_CALL(cnc_getcncmodel, h, out<uint16_t>().get());
  KELVO_FUZZ_CALL(cnc_rdcncid, h, std::vector<uint32_t>(4).data());
  KELVO_FUZZ_CALL(cnc_chkversion, h, out<uint32_t>().get());
  KELVO_FUZZ_CALL(cnc_rdnspdl, h, out<uint16_t>().get());
  KELVO_FUZZ_CALL(cnc_rdmdlconfig2, h, std::vector<uint8_t>(KV_MDLCONFIG_MAX).data());
}

// The readers share one signature, so a single loop covers them in both documented shapes: axis -1
// with the whole 36-byte record (4 head bytes and eight values), and one axis with 8 bytes (4 of
// head, 4 of value). A reader added to the list must take the same arguments.
void positions(uint16_t h) {
  using Read = int16_t (*)(uint16_t, int16_t, int16_t, kv_axis_values*);
  for (Read read :
       {cnc_absolute, cnc_absolute2, cnc_machine, cnc_relative, cnc_relative2, cnc_distance,
        cnc_distance2, cnc_distancem, cnc_skip, cnc_srvdelay, cnc_accdecdly, cnc_rd5axovrlap}) {
    KELVO_FUZZ_CALL(read, h, -1, sizeof(kv_axis_values), out<kv_axis_values>().get());
    // Only 8 bytes are allocated although the pointer type names a 36-byte record, so a reader
    // that stores a second value leaves the heap block.
    auto one = std::vector<uint8_t>(8);
    KELVO_FUZZ_CALL(read, h, 1, 8, reinterpret_cast<kv_axis_values*>(one.data()));
  }
  KELVO_FUZZ_CALL(cnc_rdmovrlap, h, -1, sizeof(kv_move_overlap), out<kv_move_overlap>().get());
  KELVO_FUZZ_CALL(cnc_rdmovrlapm, h, -1, sizeof(kv_move_overlap_m), out<kv_move_overlap_m>().get());
  KELVO_FUZZ_CALL(cnc_rd5axmandt, h, out<kv_5ax_manual>().get());
  // Writes: relative positions preset, overlaps cancelled and 5-axis pulses cleared.
  auto relative = out<kv_axis_values>();
  KELVO_FUZZ_CALL(cnc_wrrelpos, h, 8, relative.get());
  // -1 stands for all axes, 1 is a single axis, and 9 lies just past the eight axis slots of the
  // records.
  for (int16_t axis : {-1, 1, 9}) {
    KELVO_FUZZ_CALL(cnc_canmovrlap, h, axis);
    KELVO_FUZZ_CALL(cnc_clr5axpls, h, axis);
  }
}

// count is both the room on entry and the number of entries written on return, so it is set again
// before each call. Without that, a CNC with three axes would leave 3 behind, and the next call
// would be told of less room than its vector has; a leftover 0 would be refused with code 2.
void names(uint16_t h) {
  int16_t count = 8;
  KELVO_FUZZ_CALL(cnc_rdaxisname, h, &count, std::vector<kv_axis_name>(8).data());
  for (int16_t type = 0; type <= 1; ++type) {
    count = 8;
    KELVO_FUZZ_CALL(cnc_exaxisname, h, type, &count, std::vector<kv_name_entry>(8).data());
  }
  count = 4;
  KELVO_FUZZ_CALL(cnc_rdspdlname, h, &count, std::vector<kv_name_entry>(4).data());
  count = 4;
  KELVO_FUZZ_CALL(cnc_rdspdlnamem, h, &count, std::vector<kv_name_entry>(4).data());
}

void alarms(uint16_t h) {
  KELVO_FUZZ_CALL(cnc_alarm, h, out<kv_alarm>().get());
  KELVO_FUZZ_CALL(cnc_alarm2, h, out<uint32_t>().get());
  for (int16_t message = 0; message <= 1; ++message)
    for (int16_t type : {-1, 0, 3}) {
      // 400 bytes hold many 4-byte records when message is 0, but with message 1 only ten 38-byte
      // records and the end word (382 bytes). Ten 40-byte records of cnc_rdalminfo2 would fill the
      // block and leave no room for the end word. Type -1 is outside the documented types and
      // takes the refusal path.
      std::vector<uint8_t> buffer(400);
      KELVO_FUZZ_CALL(cnc_rdalminfo, h, message, type, 400, buffer.data());
      KELVO_FUZZ_CALL(cnc_rdalminfo2, h, message, type, 400, buffer.data());
    }
  KELVO_FUZZ_CALL(cnc_rdspdlalm, h, std::vector<uint8_t>(KV_MAX_SPINDLES).data());
  // Clearing comes after the reads, which would otherwise find the alarms already gone.
  for (int16_t kind : {0, 1}) KELVO_FUZZ_CALL(cnc_clralm, h, kind);
}

void messages(uint16_t h) {
  for (int16_t kind : {-1, 0, 1}) {
    KELVO_FUZZ_CALL(cnc_rdopmsg, h, kind, sizeof(kv_opmsg), out<kv_opmsg>().get());
    // The length covers one 70-byte record, while a read of four records would need 280 bytes.
    KELVO_FUZZ_CALL(cnc_rdopmsg2, h, kind, sizeof(kv_opmsg2), out<kv_opmsg2>().get());
    int16_t count = 4;
    KELVO_FUZZ_CALL(cnc_rdopmsg3, h, kind, &count, std::vector<kv_opmsg>(4).data());
    count = 4;
    KELVO_FUZZ_CALL(cnc_rdopmsg3m, h, kind, &count, std::vector<kv_opmsg>(4).data());
    count = 4;
    KELVO_FUZZ_CALL(cnc_rdopmsgmps, h, kind, &count, std::vector<kv_opmsg>(4).data());
  }
  KELVO_FUZZ_CALL(cnc_rdlnopmsg, h, std::vector<char>(KV_LNOPMSG_SIZE).data());
  KELVO_FUZZ_CALL(cnc_sendmessage, h, "TOOL CHANGE");
  // The message has to be sent before cnc_optmsgans, which fetches the operator's answer to it;
  // both calls answer -1 while a message is still waiting.
  KELVO_FUZZ_CALL(cnc_dispoptmsg, h, "PRESS CYCLE START");
  KELVO_FUZZ_CALL(cnc_optmsgans, h, out<int16_t>().get());
  for (int16_t kind : {0, 1}) KELVO_FUZZ_CALL(cnc_clrmsgbuff, h, kind);
}

void program(uint16_t h) {
  for (int16_t type : {0, -1}) KELVO_FUZZ_CALL(cnc_modal, h, type, 0, out<kv_modal>().get());
  // Blocks start at 1 because these three calls answer 1 for block 0. Group -1 asks for all groups
  // with room for eight entries, so count has to bound what is written.
  for (int16_t block = 1; block <= 2; ++block) {
    int16_t count = 8;
    KELVO_FUZZ_CALL(cnc_rdgcode, h, -1, block, &count, std::vector<kv_gcode>(8).data());
    count = 8;
    KELVO_FUZZ_CALL(cnc_rdgcodem, h, -1, block, &count, std::vector<kv_gcode>(8).data());
    count = 8;
    KELVO_FUZZ_CALL(cnc_rdcommand, h, -1, block, &count, std::vector<kv_command>(8).data());
  }
  KELVO_FUZZ_CALL(cnc_rdmultipieceno, h, out<int32_t>().get());
  KELVO_FUZZ_CALL(cnc_rdprgnum, h, out<kv_program_numbers>().get());
  KELVO_FUZZ_CALL(cnc_rdprgnumo8, h, out<kv_program_numbers_o8>().get());
  KELVO_FUZZ_CALL(cnc_exeprgname, h, out<kv_exec_program_name>().get());
  KELVO_FUZZ_CALL(cnc_rdactpt, h, out<int32_t>().get(), out<int32_t>().get());
  KELVO_FUZZ_CALL(cnc_rdexecpt, h, out<kv_exec_pointer>().get(), out<kv_exec_pointer>().get());
  KELVO_FUZZ_CALL(cnc_rdexecptm, h, out<kv_exec_pointer>().get(), out<kv_exec_pointer>().get());
  KELVO_FUZZ_CALL(cnc_rduvactpt, h, out<int32_t>().get(), out<int32_t>().get(),
                  out<int32_t>().get());
  // length must equal the size of the vector: the call takes it as the room of the text and
  // replaces it with the characters kept. The text has no terminating zero.
  int16_t length = 256, blocks = 0;
  KELVO_FUZZ_CALL(cnc_rdexecprog, h, &length, &blocks, std::vector<char>(256).data());
  KELVO_FUZZ_CALL(cnc_rdrepeatval, h, out<int32_t>().get());
  KELVO_FUZZ_CALL(cnc_rdrepeatval_ext, h, out<int32_t>().get(), out<int32_t>().get());
  KELVO_FUZZ_CALL(cnc_rdmdipntr, h, out<kv_mdi_pointer>().get());
  KELVO_FUZZ_CALL(cnc_rdmdipntro8, h, out<kv_mdi_pointer_o8>().get());
  KELVO_FUZZ_CALL(cnc_rdprstrinfo, h, out<kv_restart_info>().get());
  KELVO_FUZZ_CALL(cnc_rdprstrinfom, h, out<kv_restart_info_m>().get());
  for (int16_t type = 0; type <= 1; ++type) {
    auto timer = out<kv_timer>();
    // The type is an input of the read: 0 selects the date, 1 the time. The record goes back
    // through cnc_settimer only after a successful read, so the clock is set to values it has just
    // reported.
    timer->type = type;
    if (KELVO_FUZZ_CALL(cnc_gettimer, h, timer.get()) == 0)
      KELVO_FUZZ_CALL(cnc_settimer, h, timer.get());
  }
  // Commands: the MDI and execution pointers moved, searches, start and resets.
  KELVO_FUZZ_CALL(cnc_wrmdipntr, h, 1);
  for (int32_t program : {-1, 1}) {
    // Declared inside the loop because the call may store an answer word in it. With flag 1 that
    // happens only when the value passed in is 0, so the second program needs a fresh zero too.
    int32_t block = 0;
    KELVO_FUZZ_CALL(cnc_wractpt, h, program, 1, &block);
  }
  KELVO_FUZZ_CALL(cnc_seqsrch, h, 10);
  KELVO_FUZZ_CALL(cnc_rstrseqsrch, h, 10, 0, 0, 0);
  // Start goes before the two resets, so they are sent after a run has been requested.
  KELVO_FUZZ_CALL(cnc_start, h);
  KELVO_FUZZ_CALL(cnc_reset, h);
  KELVO_FUZZ_CALL(cnc_reset2, h);
}

}  // namespace

// Kept outside the unnamed namespace because fuzz/target.cpp declares the round by name in
// kelvo::fuzz and takes its address; with internal linkage that reference would not link.
void state_round(uint16_t h) {
  identity(h);
  positions(h);
  names(h);
  alarms(h);
  messages(h);
  program(h);
}

}  // namespace kelvo::fuzz
