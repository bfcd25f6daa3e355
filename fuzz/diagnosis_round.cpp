// The diagnosis round: the diagnosis family's calls with typical arguments and arguments at the
// edges of their ranges, on whatever the fuzzer laid over the CNC's memory and rings.
#include <cstdint>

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
  // Graphics command buffer.
  // Remote diagnosis.
  // Screens and NC commands.
  // Screen display program.
  // Operator panel.
  // Communication messages.
  // Laser processing-condition tables.
  for (const int16_t first : {int16_t{1}, int16_t{101}, int16_t{201}, int16_t{301}, int16_t{-1}}) {
    kv_slope_condition slope[5]{};
    kv_edge_condition edge[5]{};
    kv_piercing_condition pierce[3]{};
    kv_processing_condition process[10]{};
    int16_t count = 5;
    KELVO_FUZZ_CALL(cnc_rdpscdedge, h, first, &count, edge);
    count = 5;
    KELVO_FUZZ_CALL(cnc_wrpscdedge, h, first, &count, edge);
    count = 3;
    KELVO_FUZZ_CALL(cnc_rdpscdpirc, h, first, &count, pierce);
    count = 3;
    KELVO_FUZZ_CALL(cnc_wrpscdpirc, h, first, &count, pierce);
    count = 10;
    KELVO_FUZZ_CALL(cnc_rdpscdproc, h, first, &count, process);
    count = 10;
    KELVO_FUZZ_CALL(cnc_wrpscdproc, h, first, &count, process);
    count = 5;
    KELVO_FUZZ_CALL(cnc_rdpscdslop, h, first, &count, slope);
    count = 5;
    KELVO_FUZZ_CALL(cnc_wrpscdslop, h, first, &count, slope);
  }
  // Laser settings held in CNC parameters.
  // Laser data read from CNC tables.
  // Laser histories and management times.
  for (const int32_t first : {0, 4, 29, -1, 40}) {
    kv_offset_history offsets[30]{};
    kv_discharge_alarm alarms[5]{};
    kv_management_time times[40]{};
    int32_t count = 30;
    KELVO_FUZZ_CALL(cnc_rdpwofsthis, h, first, &count, offsets);
    count = 5;
    KELVO_FUZZ_CALL(cnc_rddischrgalm, h, first, &count, alarms);
    count = 40;
    KELVO_FUZZ_CALL(cnc_rdmngtime, h, first, &count, times);
    KELVO_FUZZ_CALL(cnc_wrmngtime, h, first, times);
  }
  // Laser feedback data table.
}

}  // namespace kelvo::fuzz
