// The diagnosis round: the diagnosis family's calls with typical arguments and arguments at the
// edges of their ranges, on whatever the fuzzer laid over the CNC's memory and rings.
#include <cstdint>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void diagnosis_round(uint16_t h) {
  // Sampling channels and control.
  // Sampling data read.
  // Sampling by axis and signal kind.
  // Waveform diagnosis.
  // Servo data transfer.
  // Reserved channel.
  kv_srcs_id_info srcs_info{};
  kv_srcs_exec_status srcs_status{};
  kv_srcs_layout srcs_layout{};
  uint16_t drive_value = 0;
  std::vector<uint8_t> srcs_bytes(0x10000);
  int32_t srcs_length = 0x10000;
  KELVO_FUZZ_CALL(cnc_srcsrddrvcp, h, &drive_value);
  KELVO_FUZZ_CALL(cnc_srcsrdlayout, h, &srcs_layout);
  KELVO_FUZZ_CALL(cnc_srcsrsvchnl, h);
  KELVO_FUZZ_CALL(cnc_srcsrdidinfo, h, 0xffff, 255, 0x7c, &srcs_info);
  KELVO_FUZZ_CALL(cnc_srcsrdidinfo, h, 0x10000, -1, -1, &srcs_info);
  srcs_info.selection = 0xffff;
  KELVO_FUZZ_CALL(cnc_srcswridinfo, h, &srcs_info);
  KELVO_FUZZ_CALL(cnc_srcsrdexstat, h, &srcs_status);
  KELVO_FUZZ_CALL(cnc_srcsstartrd, h, 1, 1);
  KELVO_FUZZ_CALL(cnc_srcsrdopdata, h, 0, &srcs_length, srcs_bytes.data());
  srcs_length = 0x7fffffff;
  KELVO_FUZZ_CALL(cnc_srcsrdopdata, h, 0xffff, &srcs_length, srcs_bytes.data());
  KELVO_FUZZ_CALL(cnc_srcsstartwrt, h, 0, 0);
  KELVO_FUZZ_CALL(cnc_srcswropdata, h, 0, 0x10000, srcs_bytes.data());
  KELVO_FUZZ_CALL(cnc_srcswropdata, h, 0xffff, 2, srcs_bytes.data());
  KELVO_FUZZ_CALL(cnc_srcsstopexec, h);
  KELVO_FUZZ_CALL(cnc_srcsfreechnl, h);
  // Graphics command buffer.
  // Remote diagnosis.
  // Screens and NC commands.
  // Screen display program.
  // Operator panel.
  kv_opnl_general general{};
  kv_opnl_names names{};
  kv_opnl_signals signals{};
  KELVO_FUZZ_CALL(cnc_rdopnlgnrl, h, -1, &general);
  KELVO_FUZZ_CALL(cnc_rdopnlgsname, h, -1, &names);
  KELVO_FUZZ_CALL(cnc_rdopnlsgnl, h, -1, &signals);
  general.mask = -1;
  KELVO_FUZZ_CALL(cnc_wropnlgnrl, h, &general);
  names.mask = 0x81;
  KELVO_FUZZ_CALL(cnc_wropnlgsname, h, &names);
  signals.mask = -1;
  KELVO_FUZZ_CALL(cnc_wropnlsgnl, h, &signals);
  // Communication messages.
  std::vector<char> com_text(KV_COM_LOG_TEXT);
  int16_t received = 0;
  KELVO_FUZZ_CALL(cnc_rdcomlogmsg, h, com_text.data());
  KELVO_FUZZ_CALL(cnc_rdcomopemsg, h, com_text.data());
  KELVO_FUZZ_CALL(cnc_rdrcvstat, h, &received);
  KELVO_FUZZ_CALL(cnc_rdsndmsg, h, com_text.data());
  KELVO_FUZZ_CALL(cnc_rdrcvmsg, h, com_text.data());
  // Laser processing-condition tables.
  // Laser settings held in CNC parameters.
  // Laser data read from CNC tables.
  // Laser histories and management times.
  // Laser feedback data table.
}

}  // namespace kelvo::fuzz
