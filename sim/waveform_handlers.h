// The CNC side of the waveform diagnosis requests, on the tables of sim/waveform_data.h:
//   624 start: records the path's WaveRecording into table 200 from the write position of table
//       196 at the stride of the layout, moves the write position, stamps date and time, and
//       leaves the recording finished (or running, when it does not end by itself);
//   625 stop: the recording finished;
//   626 set-up: the 58 bytes {condition, trigger code, byte, address, parameter 3120 (ignored),
//       set-up word, eight channels} into the tables of the layout in force; channels 0 to 5
//       keep the lowest axis of their mask as their axis byte (extended layout; the items a
//       record follow), channels 6 and 7 their code (kind 13: code 99 and the signal in table
//       197). A signal code the CNC does not know answers 5 with detail 1 (trigger) or 10 +
//       channel; fewer than 58 bytes answer 2; a path without the tables answers 5.
#pragma once

#include <cstdint>
#include <map>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"
#include "sim/waveform_data.h"

namespace kelvo::sim {

// `recordings`: what a start records on each path (others: a WaveRecording as it stands).
void install_waveform_handlers(CncServer& server, BusMemory& mem,
                               std::map<uint16_t, WaveRecording> recordings = {});

}  // namespace kelvo::sim
