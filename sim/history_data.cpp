/*
 * Turns a HistoryData into the table bytes of one CNC path. build_history calls one builder per
 * history, which packs the entries into byte vectors and hands these to the path's tables; the
 * message, operation and signal builders throw std::length_error for entries that do not fit. The
 * op_ functions and operation_words make the 16-bit words that build_operations writes into its
 * ring. Texts go through put_text, which ends them with '!'.
 */
#include "sim/history_data.h"

#include <algorithm>
#include <stdexcept>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

// A CNC text of at most `room` bytes, its end mark included.
void put_text(std::vector<uint8_t>& bytes, size_t at, const std::string& text, size_t room) {
  // One byte is held back for the end mark: with room 33 a text of 40 bytes is cut to 32 and '!'
  // lands at at + 32. room must be at least 1, or room - 1 wraps.
  const size_t n = std::min(text.size(), room - 1);
  std::copy_n(text.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  bytes[at + n] = '!';
}

}  // namespace

uint16_t history_text_size(uint8_t size_class) {
  switch (size_class) {
    case 0:
      return 256;
    case 1:
      return 201;
    case 2:
      return 101;
    default:
      return 51;
  }
}

namespace {

void build_alarms(PathRef p, const HistoryData& d) {
  const size_t n = d.alarms.size();
  // An empty history still gets one blank entry, so no table is laid with size 0; its axis byte is
  // 0xff, none.
  std::vector<uint8_t> entries(std::max<size_t>(n, 1) * 14), axes(std::max<size_t>(n, 1), 0xff);
  std::vector<uint8_t> texts(std::max<size_t>(n, 1) * 33);
  for (size_t i = 0; i < n; ++i) {
    const AlarmHistoryEntry& a = d.alarms[i];
    for (size_t w = 0; w < 6; ++w) put16(entries, 14 * i + 2 * w, a.date[w]);
    put16(entries, 14 * i + 12, a.number);
    axes[i] = a.axis;
    put_text(texts, 33 * i, a.kept_text, 33);
  }
  std::vector<uint8_t> count(2);
  put16(count, 0, static_cast<uint16_t>(n));
  p.table(116, count).table(117, entries).table(118, axes).table(431, {0x00});
  if (d.kept_texts) p.table(353, texts);
}

void build_messages(PathRef p, const HistoryData& d) {
  const uint16_t text_size = history_text_size(d.message_class);
  const size_t stride = text_size + 14u;
  std::vector<uint8_t> area(0x880);
  size_t i = 0;
  for (const MessageHistoryEntry& m : d.messages) {
    // Entries must end before the count word at 0x870. With 14 bytes of date and number a class 2
    // entry takes 115 bytes: 18 entries fill 2070 of the 2160 bytes, and a 19th would need 2185,
    // so it throws.
    if (stride * (i + 1) > 0x870) throw std::length_error("more messages than the class holds");
    for (size_t w = 0; w < 6; ++w) put16(area, stride * i + 2 * w, m.date[w]);
    put16(area, stride * i + 12, m.number);
    put_text(area, stride * i + 14, m.text, text_size);
    ++i;
  }
  put16(area, 0x870, static_cast<uint16_t>(d.messages.size()));
  area[0x87e] = d.message_class;
  p.table(238, area);
}

void build_operations(PathRef p, const HistoryData& d) {
  const uint32_t size = d.current_layout ? uint32_t{d.ring_size} * 1024 : d.ring_size;
  // Offsets are kept as 16-bit words, so 63 KB passes and 64 KB throws; a zero size would break
  // the modulo below.
  if (size > 0xffff || size == 0) throw std::length_error("operation ring size");
  // The words must stay short of the ring size, because a full ring would end where it starts and
  // read as empty. A ring of 512 bytes takes 255 words at most.
  if (2 * d.operations.size() >= size || d.ring_start >= size)
    throw std::length_error("operation words beyond the ring");
  std::vector<uint8_t> ring(size);
  uint32_t at = d.ring_start;
  for (uint16_t w : d.operations) {
    put16(ring, at, w);
    at = (at + 2) % size;
  }
  std::vector<uint8_t> start(2), end(2);
  put16(start, 0, d.ring_start);
  put16(end, 0, static_cast<uint16_t>(at));
  if (d.current_layout) {
    p.table(466, ring).table(467, start).table(468, end).config_word(0x1e8, d.ring_size);
  } else {
    p.table(125, ring).table(126, start).table(127, end).config_word(0xd4, d.ring_size);
  }
}

void build_signals(PathRef p, const HistoryData& d) {
  const size_t slots = d.wide_signals ? 45 : 20;
  if (d.signals.size() > slots) throw std::length_error("more signals than the table holds");
  std::vector<uint8_t> table(4 * slots);
  for (size_t i = 0; i < d.signals.size(); ++i) {
    const SignalSetting& s = d.signals[i];
    // Code in the low byte, bit in the high byte: code 6 with bit 2 gives 0x0206.
    put16(table, 4 * i, static_cast<uint16_t>(s.code | s.bit << 8));
    put16(table, 4 * i + 2, s.address);
  }
  p.table(d.wide_signals ? 469 : 165, table);
}

// Table 297 is the path's system area, which other data share (the P-code macro layout): the
// key ring is laid behind what the table holds already, keeping those bytes.
void build_key_ring(CncImage& cnc, PathRef p, const HistoryData& d) {
  if (d.key_ring_size == 0) return;
  // The old entry and its bytes are read before empty_table lays table 297 anew; afterwards they
  // are written back from offset 0.
  const DirectoryEntry old = p.entry_of(297);
  std::vector<uint8_t> kept;
  if (old.address != 0)
    for (uint32_t i = 0; i < old.size; ++i)
      kept.push_back(cnc.peek8(static_cast<uint8_t>(old.space), old.address + i));
  const uint32_t needed = key_ring_offset + 6 + d.key_ring_size;
  // 64 ring bytes need 0x1180 + 6 + 64 = 4550 bytes; a longer old table keeps its length.
  p.empty_table(297, std::max<uint32_t>(needed, static_cast<uint32_t>(kept.size())));
  if (!kept.empty()) p.table_bytes(297, 0, kept);
  // Taken after empty_table, since the pointer at 0x1174 must give the ring's place in the new
  // table.
  const uint32_t ring = p.table_address(297) + key_ring_offset;
  p.table_word(297, 0x1172, CncImage::table_space)
      .table_long(297, 0x1174, ring)
      .table_word(297, key_ring_offset + 4, d.key_ring_size);
}

std::vector<uint16_t> decimal_words(uint16_t word, uint32_t d) {
  // Low half first: 20261229 is 0x0135296d, so op_date(2026, 12, 29) gives 0xc000, 0x296d, 0x0135.
  return {word, static_cast<uint16_t>(d & 0xffff), static_cast<uint16_t>(d >> 16)};
}

}  // namespace

std::vector<uint16_t> op_key(uint8_t code, bool released) {
  return {static_cast<uint16_t>(code | (released ? 0x100 : 0))};
}
std::vector<uint16_t> op_date(uint32_t year, uint32_t month, uint32_t day) {
  return decimal_words(0xc000, year * 10000 + month * 100 + day);
}
std::vector<uint16_t> op_time(uint32_t hour, uint32_t minute, uint32_t second) {
  return decimal_words(0xc001, hour * 10000 + minute * 100 + second);
}
std::vector<uint16_t> op_signal(uint8_t t, uint8_t number, uint8_t new_byte, uint8_t old_byte) {
  // op_signal(2, 5, 0x04, 0x00) gives 0x4105, 0x0400: the kind less 1 in bits 8 and 9, the number
  // in the low byte, then the new byte above the old.
  return {static_cast<uint16_t>(0x4000 | ((t - 1) & 3) << 8 | number),
          static_cast<uint16_t>(new_byte << 8 | old_byte)};
}
std::vector<uint16_t> operation_words(const std::vector<std::vector<uint16_t>>& entries) {
  std::vector<uint16_t> words;
  for (const auto& e : entries) words.insert(words.end(), e.begin(), e.end());
  return words;
}

void build_history(CncImage& cnc, uint16_t path, const HistoryData& data) {
  PathRef p = cnc.path(path);
  build_alarms(p, data);
  build_messages(p, data);
  build_operations(p, data);
  build_signals(p, data);
  build_key_ring(cnc, p, data);
}

HistoryData preset_history() {
  HistoryData h;
  h.alarms = {
      {.date = {2026, 12, 28, 14, 2, 11}, .number = 500, .axis = 0, .kept_text = ""},
      {.date = {2026, 12, 29, 7, 55, 40},
       .number = 3001,
       .axis = 0xff,
       .kept_text = "MACRO ALARM (CHECK CLAMP)"},
      {.date = {2026, 12, 29, 9, 12, 3}, .number = 4010, .axis = 0xff, .kept_text = ""},
  };
  h.kept_texts = true;
  h.messages = {
      {.date = {2026, 12, 29, 8, 30, 0}, .number = 2001, .text = "COOLANT LEVEL LOW"},
      {.date = {2026, 12, 29, 9, 5, 17}, .number = 2050, .text = "CHANGE TOOL T12 AFTER THIS PART"},
  };
  h.operations = operation_words({op_date(2026, 12, 29), op_time(7, 50, 0), op_key(0x4f),
                                  op_key(0x31), op_signal(2, 5, 0x04, 0x00), op_time(9, 12, 3)});
  h.signals = {{.code = 6, .bit = 2, .address = 8}, {.code = 1, .bit = 0, .address = 7}};
  return h;
}

void add_history_data(Machine& machine) {
  // Each path's history is replaced by the preset; the tables are not laid here.
  for (auto& [p, data] : machine.paths) {
    data.history = preset_history();
    // The kept texts of the alarm history are read for the macro and external alarms.
    data.default_param({.number = 3112, .type = 0, .values = {0x08}});
  }
}

}  // namespace kelvo::sim
