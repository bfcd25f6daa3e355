/*
 * Serves the start, stop and set-up requests of a CncServer by changing a path's waveform tables
 * in a BusMemory. Each request looks up the path's tables anew and fails with code 5 unless
 * load_tables accepts them. Start and set-up read whole tables into vectors, change the copies and
 * write them back; stop touches the state fields alone. The layout in force is read from the
 * set-up table at each start and set-up, so apart from the map of recordings no state is held
 * outside the tables.
 */
#include "sim/waveform_handlers.h"

#include <chrono>
#include <memory>
#include <vector>

#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

namespace wf = waveform;

struct WaveTables {
  DirectoryEntry setup, record, signals, classic, extended, ring;
};

// The path's tables, each present and large enough for what the CNC keeps there.
bool load_tables(const BusMemory& mem, uint16_t path, WaveTables& t) {
  t.setup = table_entry_in(mem, path, wf::setup_table);
  t.record = table_entry_in(mem, path, wf::record_table);
  t.signals = table_entry_in(mem, path, wf::signal_table);
  t.classic = table_entry_in(mem, path, wf::classic_state_table);
  t.extended = table_entry_in(mem, path, wf::extended_state_table);
  t.ring = table_entry_in(mem, path, wf::ring_table);
  // These size checks let start and set_up index their copies at fixed offsets without checking
  // again. The ring has no minimum here because lay_wave_records itself refuses a stride above the
  // ring.
  return t.setup.present() && t.setup.size >= wf::setup_size && t.record.present() &&
         t.record.size >= wf::record_size && t.signals.present() &&
         t.signals.size >= wf::signal_size && t.classic.present() && t.extended.present() &&
         t.extended.size >= 2 && t.ring.present();
}

std::vector<uint8_t> read_table(const BusMemory& mem, const DirectoryEntry& e) {
  std::vector<uint8_t> bytes(e.size);
  mem.peek_bytes(static_cast<uint8_t>(e.space), e.address, bytes.data(), bytes.size());
  return bytes;
}

void write_table(BusMemory& mem, const DirectoryEntry& e, const std::vector<uint8_t>& bytes) {
  mem.poke_bytes(static_cast<uint8_t>(e.space), e.address, bytes.data(), bytes.size());
}

// Writes the state of both layouts, whichever is in force. Their senses are opposite: the classic
// byte is 0 once finished, the extended word is 0 while the recording runs.
void set_finished(BusMemory& mem, const WaveTables& t, bool finished) {
  mem.poke8(static_cast<uint8_t>(t.classic.space), t.classic.address,
            finished ? 0 : wf::classic_running);
  mem.poke16(static_cast<uint8_t>(t.extended.space), t.extended.address,
             finished ? wf::extended_finished : 0);
}

// Code 0, no signal, is accepted too, so a set-up may leave the trigger empty.
bool known_code(uint8_t code) {
  return code == 0 || code == wf::code_g || code == wf::code_x || code == wf::code_y ||
         code == wf::code_f;
}

// The lowest axis of a one-bit mask (0 for none).
uint8_t axis_of_mask(uint16_t mask) {
  // Axes count from 1, which keeps 0 free for an empty mask: 0x0006 gives 2.
  for (uint8_t bit = 0; bit < 16; ++bit)
    if ((mask >> bit) & 1u) return static_cast<uint8_t>(bit + 1);
  return 0;
}

// The signal kind and kinds 12 and 9 have fixed codes that ignore the mask. Otherwise the kind
// supplies the tens and the axis the last digit: kind 1 with mask 0x0001 gives 11. Axis 10 gives
// digit 0, the same as no axis.
uint16_t code_of_kind(uint16_t kind, uint16_t mask) {
  if (kind == wf::signal_kind) return wf::signal_code;
  if (kind == 12) return 161;
  if (kind == 9) return 90;
  return static_cast<uint16_t>(kind * 10 + axis_of_mask(mask) % 10);
}

// The recording's stamp: the script's, else the host's clock (UTC) as yyyymmdd and hhmmss.
uint32_t stamp_date(const WaveRecording& r, uint32_t& time_out) {
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  // The second modulo keeps the result within 0 to 86399 even for a clock before 1970, so the
  // subtraction below leaves whole days.
  const int64_t day_seconds = ((seconds % 86400) + 86400) % 86400;
  // 45296 seconds become 12 * 10000 + 34 * 100 + 56 = 123456. A scripted time and a scripted date
  // each replace the clock on their own.
  time_out = r.time.value_or(static_cast<uint32_t>(day_seconds / 3600 * 10000 +
                                                   day_seconds / 60 % 60 * 100 + day_seconds % 60));
  // The civil date of a day count from 1970-01-01.
  const int64_t z = (seconds - day_seconds) / 86400 + 719468;
  // Days now count from 0000-03-01 in eras of 400 years; with years starting in March the leap day
  // falls last. For 1970-01-01, z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which
  // gives day 1, month 1.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next civil year: 369 +
  // 1600 + 1 = 1970.
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return r.date.value_or(static_cast<uint32_t>(year * 10000 + month * 100 + day));
}

Answer start(BusMemory& mem, uint16_t path, const WaveRecording& recording) {
  WaveTables t;
  if (!load_tables(mem, path, t)) return Answer::fail(5);
  const std::vector<uint8_t> setup = read_table(mem, t.setup);
  std::vector<uint8_t> record = read_table(mem, t.record);
  std::vector<uint8_t> ring = read_table(mem, t.ring);
  const bool extended = load16(setup.data() + wf::layout_word) == wf::extended_layout;
  const WaveLayout layout = wave_layout_of(extended, record, setup);
  uint16_t write = load16(record.data() + wf::write_position);
  if (!extended) write = 0;  // a classic recording starts at the ring's start
  // All the records are laid within the request, even for a recording that does not end by itself;
  // that choice affects the state set below. The count returned is not used, so a start that lays
  // none is still stamped and answered ok.
  lay_wave_records(ring, layout, write, recording.records);
  store16(record.data() + wf::write_position, write);
  uint32_t time = 0;
  const uint32_t date = stamp_date(recording, time);
  store32(record.data() + wf::date, date);
  store32(record.data() + wf::time, time);
  write_table(mem, t.ring, ring);
  write_table(mem, t.record, record);
  // Set last, after the data, write position and stamp that the state refers to.
  set_finished(mem, t, recording.ends);
  return Answer::ok();
}

Answer set_up(BusMemory& mem, const ReceivedRequest& r) {
  WaveTables t;
  if (!load_tables(mem, r.ring_path, t)) return Answer::fail(5);
  if (r.data.size() < wf::setup_data) return Answer::fail(2);
  const uint8_t* d = r.data.data();
  // Every check comes before the first write, so a refused set-up leaves the tables as they were.
  if (!known_code(d[2])) return Answer::fail(5, {1, 0});
  for (uint8_t ch = 6; ch < 8; ++ch) {
    const uint8_t* e = d + wf::setup_head + wf::setup_channel * ch;
    // Bytes 2 and 3 of a channel hold a signal's code and byte for the signal kind, but an axis
    // mask for other kinds, so the code is checked for the signal kind alone.
    if (load16(e) == wf::signal_kind && !known_code(e[2]))
      return Answer::fail(5, {static_cast<uint8_t>(10 + ch), 0});
  }
  std::vector<uint8_t> setup = read_table(mem, t.setup);
  std::vector<uint8_t> record = read_table(mem, t.record);
  std::vector<uint8_t> signals = read_table(mem, t.signals);
  const bool extended = load16(setup.data() + wf::layout_word) == wf::extended_layout;
  if (extended) {
    store16(record.data() + wf::extended_condition, load16(d));
    record[wf::extended_trigger_code] = d[2];
    record[wf::extended_trigger_byte] = d[3];
    store16(record.data() + wf::extended_trigger_address, load16(d + 4));
    std::array<uint8_t, 6> axes{};
    for (uint32_t ch = 0; ch < 6; ++ch) {
      axes[ch] = axis_of_mask(load16(d + wf::setup_head + wf::setup_channel * ch + 2));
      record[wf::axis_bytes + ch] = axes[ch];
    }
    record[wf::items] = static_cast<uint8_t>(wave_items_of(axes));
  } else {
    // In the classic layout this word holds the trigger condition, while in the extended layout it
    // marks the layout. That is why `extended` is read before this store.
    store16(setup.data() + wf::layout_word, load16(d));
    setup[wf::classic_trigger_code] = d[2];
    setup[wf::classic_trigger_byte] = d[3];
    store16(setup.data() + wf::classic_trigger_address, load16(d + 4));
  }
  store16(setup.data() + wf::setup_word, load16(d + 8));
  for (uint32_t ch = 6; ch < 8; ++ch) {
    const uint8_t* e = d + wf::setup_head + wf::setup_channel * ch;
    const uint16_t kind = load16(e);
    store16(setup.data() + (ch == 6 ? wf::code6 : wf::code7), code_of_kind(kind, load16(e + 2)));
    // The request gives code, byte, address; the table keeps address, byte, code. A channel of
    // another kind leaves its old signal entry in place.
    if (kind == wf::signal_kind) {
      uint8_t* s = signals.data() + 4 * (ch - 6);
      store16(s, load16(e + 4));
      s[2] = e[3];
      s[3] = e[2];
    }
  }
  write_table(mem, t.setup, setup);
  write_table(mem, t.record, record);
  write_table(mem, t.signals, signals);
  return Answer::ok();
}

}  // namespace

void install_waveform_handlers(CncServer& server, BusMemory& mem,
                               std::map<uint16_t, WaveRecording> recordings) {
  // The handlers keep this pointer, so `mem` must outlive their use by the server. The recordings
  // are held through a shared pointer and live as long as the start handler.
  BusMemory* m = &mem;
  auto scripts = std::make_shared<std::map<uint16_t, WaveRecording>>(std::move(recordings));
  server.on(wf::start_request, [m, scripts](const ReceivedRequest& r) {
    const auto it = scripts->find(r.ring_path);
    return start(*m, r.ring_path, it != scripts->end() ? it->second : WaveRecording{});
  });
  server.on(wf::stop_request, [m](const ReceivedRequest& r) {
    WaveTables t;
    if (!load_tables(*m, r.ring_path, t)) return Answer::fail(5);
    set_finished(*m, t, true);
    return Answer::ok();
  });
  server.on(wf::setup_request, [m](const ReceivedRequest& r) { return set_up(*m, r); });
}

}  // namespace kelvo::sim
