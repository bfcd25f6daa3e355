// The diagnosis round: the diagnosis family's calls with typical arguments and arguments at the
// edges of their ranges, on whatever the fuzzer laid over the CNC's memory and rings.
#include <cstdint>
#include <string>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void diagnosis_round(uint16_t h) {
  (void)h;
  // Sampling channels and control.
  // Sampling data read.
  // Sampling by axis and signal kind.
  // Waveform diagnosis.
  // Servo data transfer.
  // Reserved channel.
  // Graphics command buffer.
  // Remote diagnosis.
  // Screens and NC commands.
  int16_t word = 0;
  KELVO_FUZZ_CALL(cnc_setcurscrn, h, 0);
  KELVO_FUZZ_CALL(cnc_setcurscrn, h, -1);
  KELVO_FUZZ_CALL(cnc_getdspmode, h, &word);
  KELVO_FUZZ_CALL(cnc_startnccmd, h);
  KELVO_FUZZ_CALL(cnc_startnccmd2, h, "G91G28Z0");
  const std::string longest(KV_NC_COMMAND_TEXT_MAX, 'X');
  KELVO_FUZZ_CALL(cnc_startnccmd2, h, longest.c_str());
  KELVO_FUZZ_CALL(cnc_startnccmd2, h, (longest + "X").c_str());
  KELVO_FUZZ_CALL(cnc_stopnccmd, h);
  KELVO_FUZZ_CALL(cnc_getcrntscrn, h, &word);
  KELVO_FUZZ_CALL(cnc_slctscrn, h, -1);
  KELVO_FUZZ_CALL(cnc_getlanguage, h, &word);
  // Screen display program.
  char print_name[KV_PRINT_FILE_NAME_SIZE];
  KELVO_FUZZ_CALL(cnc_sdfstatchg, h, 1, 7, 5, 0);
  KELVO_FUZZ_CALL(cnc_sdfstatchg, h, 9, 0, 0, -1);
  KELVO_FUZZ_CALL(cnc_sdfmnghwnd, h, 0, 0, 0x3fff);
  KELVO_FUZZ_CALL(cnc_getprntname, h, print_name);
  // Operator panel.
  // Communication messages.
  // Laser processing-condition tables.
  // Laser settings held in CNC parameters.
  // Laser data read from CNC tables.
  // Laser histories and management times.
  // Laser feedback data table.
}

}  // namespace kelvo::fuzz
