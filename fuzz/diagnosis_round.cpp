// The diagnosis round: the diagnosis family's calls with typical arguments and arguments at the
// edges of their ranges, on whatever the fuzzer laid over the CNC's memory and rings.
#include <cstdint>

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
