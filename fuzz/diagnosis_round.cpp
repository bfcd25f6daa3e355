// The diagnosis round: the diagnosis family's calls with typical arguments and arguments at the
// edges of their ranges, on whatever the fuzzer laid over the CNC's memory and rings.
#include <cstdint>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void diagnosis_round(uint16_t h) {
  // Room for the longest block a call moves from what the CNC's memory says (a whole ring).
  std::vector<uint8_t> bytes(0x10000);
  // Sampling channels and control.
  // Sampling data read.
  // Sampling by axis and signal kind.
  // Waveform diagnosis.
  // Servo data transfer.
  int16_t status = 0, status2 = 0;
  int32_t length = 0x100, length2 = 0x100;
  KELVO_FUZZ_CALL(cnc_svdtstartrd, h, 1);
  KELVO_FUZZ_CALL(cnc_svdtrddata, h, &status, &length, bytes.data());
  length = 0x10000;
  KELVO_FUZZ_CALL(cnc_svdtrddata, h, &status, &length, bytes.data());
  KELVO_FUZZ_CALL(cnc_svdtendrd, h);
  KELVO_FUZZ_CALL(cnc_svdtstartrd2, h, 1, 2);
  length = 0xffff;
  length2 = 0x8000;
  KELVO_FUZZ_CALL(cnc_svdtrddata2, h, &status, &length, bytes.data(), &status2, &length2,
                  bytes.data() + 0x8000);
  KELVO_FUZZ_CALL(cnc_svdtendrd2, h);
  KELVO_FUZZ_CALL(cnc_svdtstopexec, h);
  KELVO_FUZZ_CALL(cnc_svdtstartwr, h, 3);
  length = 0x10000;
  KELVO_FUZZ_CALL(cnc_svdtwrdata, h, &status, &length, bytes.data());
  KELVO_FUZZ_CALL(cnc_svdtendwr, h);
  KELVO_FUZZ_CALL(cnc_svdtstartwr2, h, 3, 4);
  length = 0x100;
  length2 = -1;
  KELVO_FUZZ_CALL(cnc_svdtwrdata2, h, &status, &length, bytes.data(), &status2, &length2,
                  bytes.data());
  length = 0xffff;
  length2 = 0x1000;
  KELVO_FUZZ_CALL(cnc_svdtwrdata2, h, &status, &length, bytes.data(), nullptr, nullptr, nullptr);
  KELVO_FUZZ_CALL(cnc_svdtendwr2, h);
  KELVO_FUZZ_CALL(cnc_svdtstopexec, h);
  // Reserved channel.
  // Graphics command buffer.
  int16_t command_length = 0x100;
  int16_t cancel = 0;
  KELVO_FUZZ_CALL(cnc_rdgrphcanflg, h, &cancel);
  KELVO_FUZZ_CALL(cnc_clrgrphcmd, h);
  KELVO_FUZZ_CALL(cnc_startdrawpos, h);
  KELVO_FUZZ_CALL(cnc_rdgrphcmd, h, &command_length, bytes.data());
  command_length = 0x7fff;
  KELVO_FUZZ_CALL(cnc_rdgrphcmd, h, &command_length, bytes.data());
  KELVO_FUZZ_CALL(cnc_wrgrphcmdptr, h, 1);
  KELVO_FUZZ_CALL(cnc_wrgrphcmdptr, h, 255);
  KELVO_FUZZ_CALL(cnc_stopdrawpos, h);
  KELVO_FUZZ_CALL(cnc_startdyngrph, h);
  command_length = -1;
  KELVO_FUZZ_CALL(cnc_rdgrphcmd, h, &command_length, bytes.data());
  KELVO_FUZZ_CALL(cnc_wrgrphcmdptr, h, -1);
  KELVO_FUZZ_CALL(cnc_stopdyngrph, h);
  // Remote diagnosis.
  KELVO_FUZZ_CALL(cnc_chkrmtdgn, h);
  KELVO_FUZZ_CALL(cnc_wrcommstatus, h, 1);
  KELVO_FUZZ_CALL(cnc_wrcommstatus, h, 2);
  KELVO_FUZZ_CALL(cnc_startrmtdgn, h);
  int32_t remote_length = 0;
  KELVO_FUZZ_CALL(cnc_rdrmtdgn, h, &remote_length, bytes.data());
  remote_length = 0x10000;
  KELVO_FUZZ_CALL(cnc_wrrmtdgn, h, &remote_length, bytes.data());
  remote_length = -1;
  KELVO_FUZZ_CALL(cnc_wrrmtdgn, h, &remote_length, bytes.data());
  KELVO_FUZZ_CALL(cnc_stoprmtdgn, h);
  // Screens and NC commands.
  // Screen display program.
  // Operator panel.
  // Communication messages.
  // Laser processing-condition tables.
  // Laser settings held in CNC parameters.
  // Laser data read from CNC tables.
  // Laser histories and management times.
  // Laser feedback data table.
}

}  // namespace kelvo::fuzz
