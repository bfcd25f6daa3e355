// The scenario kind of waveform diagnosis: a path's set-up, layout, recording and ring.
#include <string>

#include "sim/cnc_layout.h"
#include "sim/scenario_kinds.h"
#include "sim/waveform_data.h"

namespace kelvo::sim::scenario {
namespace {

// An empty letter gives code 0, no signal. An unknown letter ends in check.fail, which this
// function relies on not to return.
uint8_t code_of_letter(const Checker& check, const toml::node& at, const std::string& letter) {
  if (letter.empty()) return 0;
  if (letter == "G") return waveform::code_g;
  if (letter == "X") return waveform::code_x;
  if (letter == "Y") return waveform::code_y;
  if (letter == "F") return waveform::code_f;
  check.fail(at, "signal letter '" + letter + "' is none of G, X, Y, F");
}

// Builds the signal from scratch, so a key left out becomes 0 and does not keep the preset's
// value: a trigger table with just an address clears its letter and byte.
WaveSignal signal_of(const Checker& check, const toml::table& t) {
  check.only(t, {"letter", "byte", "address"});
  WaveSignal s;
  s.code = code_of_letter(check, t, check.optional_string(t, "letter").value_or(""));
  s.byte = static_cast<uint8_t>(check.optional_integer(t, "byte", 0, 7).value_or(0));
  s.address = static_cast<uint16_t>(check.optional_integer(t, "address", 0, 0xffff).value_or(0));
  return s;
}

// [[node.waveform]]: changes the path's waveform tables (the preset's, or an empty extended
// set-up when the preset has none); keys left out keep what is there.
void read_waveform(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "layout", "condition", "setup_word", "parameter", "trigger", "axes",
                 "codes", "signals", "items", "ring_records", "recorded", "running", "date", "time",
                 "start_records", "start_ends"});
  const uint16_t path = check.path_of(m, t);
  PathData& d = m.path(path);
  // Changes go to a copy that is stored at the end, so a check that fails on the way leaves the
  // path's waveform data unchanged.
  WaveformData w = d.waveform.value_or(WaveformData{});
  if (const auto layout = check.optional_string(t, "layout")) {
    if (*layout != "extended" && *layout != "classic")
      check.fail(*t.get("layout"), "layout is \"extended\" or \"classic\"");
    w.extended = *layout == "extended";
  }
  if (auto v = check.optional_integer(t, "condition", 0, 0xffff)) w.condition = uint16_t(*v);
  if (auto v = check.optional_integer(t, "setup_word", 0, 0xffff)) w.setup_word = uint16_t(*v);
  // Given as a signed word and kept as its 16 bits: -1 becomes 0xffff.
  const auto parameter = check.optional_integer(t, "parameter", -0x8000, 0x7fff);
  if (parameter) w.parameter = static_cast<uint16_t>(*parameter);
  if (const toml::table* trigger = t.get_as<toml::table>("trigger"))
    w.trigger = signal_of(check, *trigger);
  // A list that is given replaces the whole array: one axis byte sets channel 0 and clears
  // channels 1 to 5, and an empty list clears all six.
  if (t.get("axes") != nullptr) {
    const auto axes = check.up_to(t, "axes", 6, 0, 0xff);
    w.axis_bytes = {};
    for (size_t c = 0; c < axes.size(); ++c) w.axis_bytes[c] = static_cast<uint8_t>(axes[c]);
  }
  if (t.get("codes") != nullptr) {
    const auto codes = check.up_to(t, "codes", 2, 0, 0xffff);
    w.codes = {};
    for (size_t c = 0; c < codes.size(); ++c) w.codes[c] = static_cast<uint16_t>(codes[c]);
  }
  if (t.get("signals") != nullptr) {
    const auto signals = check.tables(t, "signals");
    // Checked before the loop below, which indexes an array of two.
    if (signals.size() > 2) check.fail(t, "at most 2 signals (channels 6 and 7)");
    w.signals = {};
    for (size_t s = 0; s < signals.size(); ++s) w.signals[s] = signal_of(check, *signals[s]);
  }
  if (auto v = check.optional_integer(t, "items", 0, 0xff)) w.items = uint8_t(*v);
  // Taken after the layout, axes and items are read, since the size of a record follows from them.
  const uint32_t stride = w.stride();
  // The ring is given in records but kept in bytes. At a stride of 4, 16383 records make 65532
  // bytes and pass, while 16384 make 65536 and fail. Without this key the byte size stays, so a
  // changed stride changes how many records fit.
  if (auto v = check.optional_integer(t, "ring_records", 1, 0xffff)) {
    // A zero stride would pass the limit below and give a ring of 0 bytes.
    if (stride == 0) check.fail(t, "ring_records of records without items");
    if (stride * *v > 0xffff)
      check.fail(t, "a ring of " + std::to_string(*v) + " records of " + std::to_string(stride) +
                        " bytes passes 65535 bytes");
    w.ring_size = static_cast<uint16_t>(stride * *v);
  }
  if (auto v = check.optional_integer(t, "recorded", 0, 0xffffff)) w.recorded = uint32_t(*v);
  if (auto v = check.optional_bool(t, "running")) w.running = *v;
  // This stamp belongs to the recording laid in at build. The stamp in on_start has no key here,
  // so it stays as the preset has it.
  if (auto v = check.optional_integer(t, "date", 0, 99991231)) w.date = uint32_t(*v);
  if (auto v = check.optional_integer(t, "time", 0, 235959)) w.time = uint32_t(*v);
  if (auto v = check.optional_integer(t, "start_records", 0, 0xffffff))
    w.on_start.records = uint32_t(*v);
  if (auto v = check.optional_bool(t, "start_ends")) w.on_start.ends = *v;
  // Carries the scenario's value when the key is given, else the one already in the waveform data;
  // the key also decides which of the two calls below takes it.
  const ParamSpec declaration{
      .number = waveform::parameter, .type = type_word, .values = {w.parameter}};
  if (parameter)
    d.set_param(declaration);
  else
    d.default_param(declaration);
  d.waveform = w;
}

}  // namespace

std::span<const Kind> waveform_kinds() {
  // Static, because the returned span refers to this array after the function has returned.
  static constexpr Kind kinds[] = {{"waveform", read_waveform}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
