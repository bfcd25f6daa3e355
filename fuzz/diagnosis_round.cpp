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
  {
    int16_t state = 0;
    KELVO_FUZZ_CALL(cnc_wavestat, h, &state);
    kv_wave_param param{};
    if (KELVO_FUZZ_CALL(cnc_rdwaveprm, h, &param) == 0) KELVO_FUZZ_CALL(cnc_wrwaveprm, h, &param);
    kv_wave_param2 param2{};
    if (KELVO_FUZZ_CALL(cnc_rdwaveprm2, h, &param2) == 0)
      KELVO_FUZZ_CALL(cnc_wrwaveprm2, h, &param2);
    param.trigger_letter = 'Q';
    param.channels[7].kind = KV_WAVE_SIGNAL_KIND;
    KELVO_FUZZ_CALL(cnc_wrwaveprm, h, &param);
    // Room for 64 samples; every channel and the edges of the axis, start and count.
    uint16_t data[KV_WAVE_DATA_HEAD / 2 + 64];
    auto* record = reinterpret_cast<kv_wave_data*>(data);
    for (int16_t channel :
         {int16_t{0}, int16_t{1}, int16_t{5}, int16_t{6}, int16_t{7}, int16_t{8}, int16_t{-1}}) {
      int32_t count = 64;
      KELVO_FUZZ_CALL(cnc_rdwavedata, h, channel, 1, 0, &count, record);
    }
    for (int32_t start : {1, 4095, 0x7fffffff}) {
      int32_t count = 64;
      KELVO_FUZZ_CALL(cnc_rdwavedata, h, 0, 2, start, &count, record);
    }
    int32_t none = 0;
    KELVO_FUZZ_CALL(cnc_rdwavedata, h, 2, 0x7fff, -1, &none, record);
    KELVO_FUZZ_CALL(cnc_wavestart, h);
    KELVO_FUZZ_CALL(cnc_wavestop, h);
  }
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
