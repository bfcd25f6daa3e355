// The waveform diagnosis of a simulated CNC: its set-up, recording state and data ring in tables
// 195 to 200 of a path, in either layout, as the CNC keeps them (sim/waveform_handlers.h serves
// the requests that start, stop and set up a recording).
//
//   WaveformData w = WaveformData::extended_mill();
//   w.axis_bytes = {0x03, 0x01, 0, 0, 0, 0};
//   build_waveform(cnc, 1, w);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

// A PMC signal as the CNC keeps it: its letter's code (14 G, 15 X, 16 Y, 22 F), byte and address.
struct WaveSignal {
  uint8_t code = 0;
  uint8_t byte = 0;
  uint16_t address = 0;
};

// What a start request (624) records.
struct WaveRecording {
  uint32_t records = 4096;  // data records written from the write position on
  bool ends = true;         // the recording ends by itself; else it runs until a stop (625)
  // The stamp of the recording: yymmdd (or yyyymmdd) and hhmmss; none: the host's clock.
  std::optional<uint32_t> date;
  std::optional<uint32_t> time;
};

struct WaveformData {
  bool extended = true;     // word 0 of table 195 is 100
  uint16_t condition = 0;   // the trigger condition
  uint16_t setup_word = 0;  // word 2 of table 195
  uint16_t parameter = 0;   // parameter 3120 (declared by the machine, not by build_waveform)
  WaveSignal trigger;
  std::array<uint8_t, 6> axis_bytes{};  // channels 0 to 5 (extended layout)
  std::array<uint16_t, 2> codes{};      // channel codes of channels 6 and 7
  std::array<WaveSignal, 2> signals{};  // the signals of channels 6 and 7 (code 99)
  // Items a record in the extended layout (table 196 +0x28); none: the set bits of the axis
  // bytes, one item for each axis of each channel.
  std::optional<uint8_t> items;
  uint16_t ring_size = 0x2000;  // bytes of table 200
  uint16_t write_position = 0;  // the CNC's next write, a byte offset in table 200
  bool running = false;         // a recording runs
  // Records laid into the ring at build, as a recording of them left it (write position moved,
  // stamp set); 0: the ring holds zeros.
  uint32_t recorded = 0;
  uint32_t date = 0;  // the stamp of that recording
  uint32_t time = 0;
  WaveRecording on_start;  // what each start request records

  // The stride of a record in bytes.
  uint32_t stride() const;
  // A machining centre's extended set-up: X and Y (channels 0 and 1) and X again (channel 2),
  // a ring of 4096 records, a recording laid in.
  static WaveformData extended_mill();
  // A lathe's classic set-up: channel 6 the X axis's servo value (code 11), channel 7 a PMC
  // signal (G0007.2, code 99); a ring of 2048 records, a recording laid in.
  static WaveformData classic_lathe();
};

// The value of a channel of `kind` on `axis` in record `record` of a recording (a made-up servo
// course, or for a PMC signal 100 while it is on and 0 while it is off).
uint16_t wave_sample(uint16_t kind, uint16_t axis, uint32_t record);

// What a data record holds, as the CNC lays it from its set-up.
struct WaveItem {
  uint16_t kind;
  uint16_t axis;
};
struct WaveLayout {
  bool extended = true;
  std::vector<WaveItem> items;  // in record order (zeros after them up to the stride)
  uint32_t stride = 0;          // bytes of a record
};
// Items of the extended layout's axis bytes: a bit per axis (bit k: axis k + 1).
uint32_t wave_items_of(const std::array<uint8_t, 6>& axis_bytes);
// The layout from the bytes of tables 196 and 195 (shorter tables read as zeros).
WaveLayout wave_layout_of(bool extended, const std::vector<uint8_t>& record,
                          const std::vector<uint8_t>& setup);
// Writes `records` records into the ring from `write` on, moving it: the extended layout wraps
// at the ring's end, the classic layout stops there. Answers the records written; none when the
// stride is 0, above the ring, or the write position lies off the ring.
uint32_t lay_wave_records(std::vector<uint8_t>& ring, const WaveLayout& layout, uint16_t& write,
                          uint32_t records);

// Tables 195 to 200 of the path from the declaration.
void build_waveform(CncImage& cnc, uint16_t path, const WaveformData& data);

struct Machine;
// The presets' waveform data: the mill and the punch press in the extended layout, the lathes'
// first path in the classic layout; parameter 3120 on those paths.
void add_waveform_data(Machine& machine);
// What a start records on each path that declares waveform data.
std::map<uint16_t, WaveRecording> waveform_recordings(const Machine& machine);

}  // namespace kelvo::sim
