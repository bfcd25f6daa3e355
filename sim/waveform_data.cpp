#include "sim/waveform_data.h"

#include <cmath>
#include <utility>

#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {

namespace wf = waveform;

uint32_t WaveformData::stride() const {
  if (!extended) return wf::classic_stride;
  return 2u * (items ? *items : wave_items_of(axis_bytes));
}

WaveformData WaveformData::extended_mill() {
  WaveformData w;
  w.extended = true;
  w.condition = 1;  // trigger on the signal's rising edge
  w.setup_word = 2;
  w.parameter = 500;
  w.trigger = {.code = wf::code_x, .byte = 4, .address = 8};  // X0008.4
  w.axis_bytes = {1, 2, 1, 0, 0, 0};
  w.codes = {wf::signal_code, 0};
  w.signals = {WaveSignal{.code = wf::code_g, .byte = 0, .address = 7}, WaveSignal{}};
  w.ring_size = static_cast<uint16_t>(w.stride() * 4096);
  w.recorded = 4096 + 1000;  // the ring has wrapped
  w.date = 260314;
  w.time = 92641;
  return w;
}

WaveformData WaveformData::classic_lathe() {
  WaveformData w;
  w.extended = false;
  w.condition = 2;
  w.setup_word = 1;
  w.parameter = 250;
  w.trigger = {.code = wf::code_g, .byte = 2, .address = 7};
  w.codes = {11, wf::signal_code};  // kind 1 of axis 1; a PMC signal
  w.signals = {WaveSignal{}, WaveSignal{.code = wf::code_g, .byte = 2, .address = 7}};
  w.ring_size = static_cast<uint16_t>(wf::classic_stride * 2048);
  w.recorded = 1500;
  w.date = 20251102;  // a four-digit year; the CNC's readers take its last two digits
  w.time = 160512;
  w.on_start.records = 2048;
  return w;
}

uint16_t wave_sample(uint16_t kind, uint16_t axis, uint32_t record) {
  if (kind == wf::signal_kind) return (record / 200) % 2 == 1 ? 100 : 0;
  // A servo value swinging about its middle: each kind and axis its own amplitude and period.
  const double amplitude = 400.0 + 150.0 * kind + 60.0 * axis;
  const double period = 360.0 + 40.0 * axis + 25.0 * kind;
  const double phase = 0.7 * axis;
  const double v = 2048.0 + amplitude * std::sin(6.283185307179586 * record / period + phase);
  return static_cast<uint16_t>(std::lround(v));
}

uint32_t wave_items_of(const std::array<uint8_t, 6>& axis_bytes) {
  uint32_t n = 0;
  for (uint8_t b : axis_bytes)
    for (int bit = 0; bit < 8; ++bit) n += (b >> bit) & 1u;
  return n;
}

namespace {

// The fixed kinds of channels 0 to 5.
constexpr uint16_t fixed_kinds[6] = {0, 1, 2, 5, 6, 7};

uint8_t byte_at(const std::vector<uint8_t>& t, uint32_t at) { return at < t.size() ? t[at] : 0; }
uint16_t word_at(const std::vector<uint8_t>& t, uint32_t at) {
  return static_cast<uint16_t>(byte_at(t, at) | byte_at(t, at + 1) << 8);
}

// Kind and axis of channel 6 or 7 by its code.
WaveItem item_of_code(uint16_t code) {
  if (code == wf::signal_code) return {wf::signal_kind, 0};
  if (code == 161) return {12, 0};
  if (code == 90) return {9, 0};
  return {static_cast<uint16_t>(code / 10), static_cast<uint16_t>(code % 10)};
}

}  // namespace

WaveLayout wave_layout_of(bool extended, const std::vector<uint8_t>& record,
                          const std::vector<uint8_t>& setup) {
  WaveLayout layout;
  layout.extended = extended;
  if (extended) {
    for (uint32_t c = 0; c < 6; ++c) {
      const uint8_t mask = byte_at(record, wf::axis_bytes + c);
      for (uint16_t bit = 0; bit < 8; ++bit)
        if ((mask >> bit) & 1u) layout.items.push_back({fixed_kinds[c], uint16_t(bit + 1)});
    }
    layout.stride = 2u * byte_at(record, wf::items);
  } else {
    layout.items = {item_of_code(word_at(setup, wf::code6)),
                    item_of_code(word_at(setup, wf::code7))};
    layout.stride = wf::classic_stride;
  }
  return layout;
}

uint32_t lay_wave_records(std::vector<uint8_t>& ring, const WaveLayout& layout, uint16_t& write,
                          uint32_t records) {
  const auto size = static_cast<uint32_t>(ring.size());
  const uint32_t stride = layout.stride;
  if (stride == 0 || stride > size || write > size) return 0;
  if (layout.extended && write == size) write = 0;
  uint32_t at = write;
  uint32_t done = 0;
  for (; done < records; ++done) {
    if (!layout.extended && at + stride > size) break;
    for (uint32_t i = 0; 2 * i < stride; ++i) {
      const WaveItem item = i < layout.items.size() ? layout.items[i] : WaveItem{0xffff, 0};
      const uint16_t v = item.kind == 0xffff ? 0 : wave_sample(item.kind, item.axis, done);
      ring[(at + 2 * i) % size] = static_cast<uint8_t>(v);
      ring[(at + 2 * i + 1) % size] = static_cast<uint8_t>(v >> 8);
    }
    // The classic ring ends full with its write position at its end.
    at = layout.extended ? (at + stride) % size : at + stride;
  }
  write = static_cast<uint16_t>(at);
  return done;
}

void build_waveform(CncImage& cnc, uint16_t path, const WaveformData& w) {
  std::vector<uint8_t> setup(wf::setup_size, 0), record(wf::record_size, 0),
      signals(wf::signal_size, 0);
  put16(setup, wf::layout_word, w.extended ? wf::extended_layout : w.condition);
  put16(setup, wf::setup_word, w.setup_word);
  put16(setup, wf::code6, w.codes[0]);
  put16(setup, wf::code7, w.codes[1]);
  if (w.extended) {
    put16(record, wf::extended_condition, w.condition);
    put16(record, wf::extended_trigger_address, w.trigger.address);
    record[wf::extended_trigger_byte] = w.trigger.byte;
    record[wf::extended_trigger_code] = w.trigger.code;
  } else {
    put16(setup, wf::classic_trigger_address, w.trigger.address);
    setup[wf::classic_trigger_byte] = w.trigger.byte;
    setup[wf::classic_trigger_code] = w.trigger.code;
  }
  for (size_t c = 0; c < w.axis_bytes.size(); ++c) record[wf::axis_bytes + c] = w.axis_bytes[c];
  record[wf::items] = static_cast<uint8_t>(w.items ? *w.items : wave_items_of(w.axis_bytes));
  for (size_t s = 0; s < 2; ++s) {
    put16(signals, 4 * s, w.signals[s].address);
    signals[4 * s + 2] = w.signals[s].byte;
    signals[4 * s + 3] = w.signals[s].code;
  }
  std::vector<uint8_t> ring(w.ring_size, 0);
  const WaveLayout layout = wave_layout_of(w.extended, record, setup);
  uint16_t write = w.write_position;
  if (w.recorded != 0) {
    lay_wave_records(ring, layout, write, w.recorded);
    put32(record, wf::date, w.date);
    put32(record, wf::time, w.time);
  }
  put16(record, wf::write_position, write);
  std::vector<uint8_t> classic_state(2, w.running && !w.extended ? wf::classic_running : 0);
  std::vector<uint8_t> extended_state(2, 0);
  put16(extended_state, 0, w.running ? 0 : wf::extended_finished);
  cnc.path(path)
      .table(wf::setup_table, setup)
      .table(wf::record_table, record)
      .table(wf::signal_table, signals)
      .table(wf::classic_state_table, classic_state)
      .table(wf::extended_state_table, extended_state);
  if (!ring.empty()) cnc.path(path).table(wf::ring_table, ring);
}

void add_waveform_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    data.builders.push_back([](CncImage& cnc, uint16_t path, const PathData& d) {
      if (d.waveform) build_waveform(cnc, path, *d.waveform);
    });
    std::optional<WaveformData> w;
    if (p == 1 && (machine.kind == Preset::mill || machine.kind == Preset::punch ||
                   machine.kind == Preset::loader))
      w = WaveformData::extended_mill();
    else if (p == 1 && (machine.kind == Preset::lathe || machine.kind == Preset::two_path))
      w = WaveformData::classic_lathe();
    if (!w) continue;
    data.default_param({.number = wf::parameter, .type = type_word, .values = {w->parameter}});
    data.waveform = *w;
  }
}

std::map<uint16_t, WaveRecording> waveform_recordings(const Machine& machine) {
  std::map<uint16_t, WaveRecording> out;
  for (const auto& [p, data] : machine.paths)
    if (data.waveform) out[p] = data.waveform->on_start;
  return out;
}

}  // namespace kelvo::sim
