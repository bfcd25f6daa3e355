#include "sim/alarm_data.h"

#include <stdexcept>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

constexpr uint16_t indexed_store = 0, phrase_store = 1, store_4000 = 2, store_4500 = 3;

void grow_put16(std::vector<uint8_t>& v, size_t at, uint16_t w) {
  if (v.size() < at + 2) v.resize(at + 2, 0);
  v[at] = static_cast<uint8_t>(w & 0xff);
  v[at + 1] = static_cast<uint8_t>(w >> 8);
}

std::vector<uint8_t> words(const std::vector<uint16_t>& ws) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i < ws.size(); ++i) grow_put16(v, 2 * i, ws[i]);
  return v;
}

// The offset table and index of an alarm number of the offset-table store.
std::pair<uint16_t, uint32_t> indexed_place(uint16_t n) {
  if (n < 5400) return {69, n <= 255 ? n : n - 4744u};
  if (n < 5500) return {392, n - 5400u};
  if (n < 5700) return {465, n - 5500u};
  if (n < 5800) return {360, n - 5700u};
  return {366, n - 5800u};
}

}  // namespace

uint16_t AlarmBuilder::Segment::put(const std::vector<uint8_t>& data) {
  if (uint32_t{next} + data.size() > 0xffff) throw std::length_error("text segment full");
  const uint16_t at = next;
  if (bytes.size() < at + data.size()) bytes.resize(at + data.size(), 0);
  std::copy(data.begin(), data.end(), bytes.begin() + at);
  next = static_cast<uint16_t>((at + data.size() + 1) & ~1u);
  return at;
}

std::vector<uint8_t> AlarmBuilder::cnc_text(const std::string& text) {
  std::vector<uint8_t> v(text.begin(), text.end());
  v.push_back('!');
  return v;
}

AlarmBuilder::AlarmBuilder(CncImage& cnc, uint16_t path) : cnc_(cnc), path_(path) {}

AlarmBuilder& AlarmBuilder::status(uint16_t word) { return table(11, words({word})); }

AlarmBuilder& AlarmBuilder::table(uint16_t n, const std::vector<uint8_t>& bytes) {
  tables_[n] = bytes;
  return *this;
}

AlarmBuilder& AlarmBuilder::text(uint16_t n, const std::string& text) {
  if ((n >= 300 && n <= 999) || (n >= 4000 && n <= 4499)) return phrases(n, {text});
  if (n >= 3000 && n <= 3200) {
    text_3000_ = text;
  } else if (n >= 4500 && n <= 4999) {
    texts_4500_[n - 4500u] = text;
  } else if (n <= 255 || (n >= 5000 && n <= 6200) || (n >= 8000 && n <= 8999) || n >= 9512) {
    const auto [table, index] = indexed_place(n);
    indexed_[table][index] = text;
  } else {
    throw std::invalid_argument("no text store for this alarm number");
  }
  return *this;
}

AlarmBuilder& AlarmBuilder::phrases(uint16_t n, const std::vector<std::string>& list) {
  if (n >= 740 && n <= 742)
    texts_740_[n == 742 ? 266 : 265] = list;
  else if (n >= 4000 && n <= 4499)
    texts_4000_.emplace_back(n, list);
  else
    phrase_texts_.emplace_back(n, list);
  return *this;
}

AlarmBuilder& AlarmBuilder::spindle_name(uint16_t spindle, const std::string& text) {
  spindle_names_[spindle] = text;
  return *this;
}
AlarmBuilder& AlarmBuilder::spindle_code_text(uint8_t code, const std::string& text) {
  spindle_codes_.emplace_back(code, text);
  return *this;
}
AlarmBuilder& AlarmBuilder::spindle_generic_text(const std::string& text) {
  spindle_generic_ = text;
  has_spindle_generic_ = true;
  return *this;
}

AlarmBuilder& AlarmBuilder::single_message(uint16_t number, const std::string& text) {
  const std::vector<uint8_t> t = cnc_text(text);
  std::copy(t.begin(), t.end(), messages_.begin());
  has_messages_ = true;
  shown_ |= 1;
  return table(31, words({number}));
}

AlarmBuilder& AlarmBuilder::kind_message(uint16_t kind, uint16_t number, const std::string& text) {
  std::vector<uint8_t> t = cnc_text(text);
  if (t.size() > 64) t.resize(64);  // a full 64-byte text has no end mark
  std::copy(t.begin(), t.end(), messages_.begin() + 64 * kind);
  has_messages_ = true;
  grow_put16(kind_numbers_, 2u * kind, number);
  shown_ |= static_cast<uint8_t>(1u << kind);
  return *this;
}

AlarmBuilder& AlarmBuilder::long_message(uint16_t kind, const std::string& text) {
  long_messages_[kind] = text;
  return *this;
}

AlarmBuilder& AlarmBuilder::extra_message(const std::string& text, bool shown) {
  table(413, cnc_text(text));
  return table(421, {static_cast<uint8_t>(shown ? 1 : 0)});
}

AlarmBuilder& AlarmBuilder::line_messages(const std::vector<std::string>& texts, int shown) {
  std::vector<uint8_t> bytes(24 * texts.size(), 0);
  for (size_t i = 0; i < texts.size(); ++i)
    std::copy_n(texts[i].begin(), std::min<size_t>(texts[i].size(), 24), bytes.begin() + 24 * i);
  table(492, bytes);
  return table(491, {static_cast<uint8_t>(shown < 0 ? 0 : 0x80 | shown)});
}

std::vector<uint8_t> AlarmBuilder::phrase_words(Segment& seg,
                                                const std::vector<std::string>& list) {
  std::vector<uint16_t> ws;
  for (const std::string& phrase : list)
    ws.push_back(phrase.empty() ? 0 : seg.put(cnc_text(phrase)));
  ws.push_back(0xffff);
  return words(ws);
}

void AlarmBuilder::build() {
  PathRef p = cnc_.path(path_);
  Segment seg[4];
  for (uint16_t s = 0; s < 4; ++s) seg[s].number = segment(path_, s);
  p.config_word(0xa0, seg[indexed_store].number)
      .config_word(0xa2, seg[phrase_store].number)
      .config_word(0xf4, seg[store_4000].number)
      .config_word(0xf6, seg[store_4500].number);

  for (const auto& [table, texts] : indexed_) {
    std::vector<uint8_t> offsets;
    for (const auto& [index, text] : texts)
      grow_put16(offsets, 2 * index, seg[indexed_store].put(cnc_text(text)));
    p.table(table, offsets);
  }

  // A number list and its word table: entry k's word is the low half of the address of its
  // phrase list, which lies in the word table's own 64 KB segment.
  auto lists = [&](Segment& s, uint16_t number_table, uint16_t word_table,
                   const std::vector<std::pair<uint16_t, std::vector<std::string>>>& entries) {
    if (entries.empty()) return;
    std::vector<uint16_t> numbers;
    for (const auto& e : entries) numbers.push_back(e.first);
    p.table(number_table, words(numbers));
    const uint16_t word_at = s.put(std::vector<uint8_t>(2 * entries.size(), 0));
    std::vector<uint16_t> list_offsets;
    for (const auto& [n, phrases] : entries) {
      std::vector<uint8_t> list = phrase_words(s, phrases);
      if (number_table == 72 && n < 900) list.insert(list.begin(), {0, 0});  // the skipped word
      list_offsets.push_back(s.put(list));
    }
    const std::vector<uint8_t> w = words(list_offsets);
    std::copy(w.begin(), w.end(), s.bytes.begin() + word_at);
    p.entry(word_table, static_cast<uint16_t>(w.size()), CncImage::table_space,
            s.address() | word_at);
  };
  lists(seg[phrase_store], 72, 73, phrase_texts_);
  lists(seg[store_4000], 246, 247, texts_4000_);
  for (const auto& [table, list] : texts_740_)
    p.table(table, phrase_words(seg[phrase_store], list));
  if (!text_3000_.empty()) p.table(88, cnc_text(text_3000_));
  if (!texts_4500_.empty()) {
    std::vector<uint8_t> offsets;
    for (const auto& [index, text] : texts_4500_)
      grow_put16(offsets, 2 * index, seg[store_4500].put(cnc_text(text)));
    p.table(259, offsets);
  }

  if (!spindle_names_.empty() || !spindle_codes_.empty() || has_spindle_generic_) {
    std::vector<uint8_t> names;
    for (const auto& [spindle, text] : spindle_names_)
      grow_put16(names, 2u * (spindle - 1), seg[indexed_store].put(cnc_text(text)));
    if (names.empty()) names.resize(2, 0);
    std::vector<uint8_t> codes;
    std::vector<uint16_t> code_texts;
    for (const auto& [code, text] : spindle_codes_) {
      codes.push_back(code);
      code_texts.push_back(seg[indexed_store].put(cnc_text(text)));
    }
    if (has_spindle_generic_) {
      codes.push_back(0xff);
      p.table(365, cnc_text(spindle_generic_));
    }
    p.table(361, names).table(364, codes);
    if (!code_texts.empty()) p.table(362, words(code_texts));
  }

  if (has_messages_) p.table(30, messages_).table(352, kind_numbers_).table(86, {shown_});
  for (const auto& [kind, text] : long_messages_)
    p.table(static_cast<uint16_t>(433 + kind), cnc_text(text));
  for (const auto& [n, bytes] : tables_) p.table(n, bytes);

  for (const Segment& s : seg) {
    if (!s.bytes.empty()) cnc_.poke_bytes(CncImage::table_space, s.address(), s.bytes);
  }
}

namespace {

// Alarms of a list laid out in the tables of their types.
void lay_alarms(AlarmBuilder& b, const std::vector<ActiveAlarm>& alarms) {
  uint16_t status = 0;
  std::vector<uint8_t> t57(4, 0), t58(4, 0), t59(1, 0), t56(1, 0), t68(2, 0), t245;
  for (const ActiveAlarm& a : alarms) {
    const uint16_t n = a.number;
    if (n == 100 || n == 0 || n == 101) {
      status |= n == 100 ? 0x01 : n == 0 ? 0x02 : 0x04;
    } else if (n < 255) {
      status |= 0x08;  // a P/S alarm: its number in table 56
      t56[0] = static_cast<uint8_t>(n);
    } else if (n >= 500 && n <= 507) {
      status |= 0x10;  // overtravel: the axes in a byte of table 57 or 58
      static constexpr uint8_t places[8] = {0, 1, 2, 3, 6, 7, 4, 5};
      const uint8_t at = places[n - 500];
      (at < 4 ? t57[at] : t58[at - 4]) |= a.axes;
    } else if (n >= 700 && n <= 704) {
      status |= 0x20;  // overheat: a bit of table 59
      static constexpr uint8_t bits[5] = {0, 4, 1, 2, 3};
      t59[0] |= static_cast<uint8_t>(1u << bits[n - 700]);
    } else if (n >= 3000 && n <= 3200) {
      status |= 0x400;  // a macro alarm: its number in table 68
      t68 = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    } else if (n >= 4000 && n <= 4499) {
      status |= 0x800;  // an external alarm: the list of table 245
      t245.push_back(static_cast<uint8_t>(n));
      t245.push_back(static_cast<uint8_t>(n >> 8));
    } else {
      throw std::invalid_argument("alarm " + std::to_string(n) + " has no place in the tables");
    }
    if (!a.text.empty()) b.text(n, a.text);
  }
  t245.push_back(0xff);
  t245.push_back(0xff);
  b.status(status).table(56, t56).table(57, t57).table(58, t58).table(59, t59).table(68, t68);
  b.table(245, t245);
}

// The presets' alarms on one path (or those given), with the operator messages given.
void build_alarms(CncImage& cnc, uint16_t path, const std::vector<OperatorMessage>& messages,
                  const std::optional<std::vector<ActiveAlarm>>& alarms = std::nullopt) {
  AlarmBuilder b(cnc, path);
  if (alarms) {
    lay_alarms(b, *alarms);
  } else {
    b.status(0x0c10)                 // types 4, 10 and 11
        .table(57, {0x01, 0, 0, 0})  // overtravel on axis 1
        .table(58, {0, 0, 0, 0})
        .phrases(500, {"OVER TRAVEL", "", ": +1"})
        .table(68, {0xb9, 0x0b})  // macro alarm 3001
        .text(3001, "MACRO ALARM (CHECK CLAMP)")
        .table(245, {0xaa, 0x0f, 0xff, 0xff})  // external alarm 4010
        .phrases(4010, {"DOOR", "", "OPEN"});
  }
  b.table(183, {0x00});  // spindle 1: no alarm code
  for (const OperatorMessage& m : messages) b.kind_message(m.kind, m.number, m.text);
  // The number of the single-message form: the first message's.
  if (!messages.empty())
    b.table(31, {static_cast<uint8_t>(messages[0].number & 0xff),
                 static_cast<uint8_t>(messages[0].number >> 8)});
  b.line_messages({"PALLET 1 IN POSITION", "SPINDLE WARM-UP", "DOOR INTERLOCK"}, 1);
  b.build();
}

const std::vector<OperatorMessage> preset_messages = {
    {0, 2001, "COOLANT LEVEL LOW"},
    {2, 2050, "CHANGE TOOL T12 AFTER THIS PART"},
};

}  // namespace

void add_alarm_data(CncImage& cnc) {
  for (uint16_t path = 1; path <= CncImage::max_paths; ++path)
    if (cnc.has_path(path)) build_alarms(cnc, path, preset_messages);
}

void add_alarm_data(Machine& machine) {
  for (auto& [p, data] : machine.paths) {
    data.default_param({.number = 3207, .type = 0, .values = {0x01}});
    data.operator_messages = preset_messages;
    data.builders.push_back([](CncImage& cnc, uint16_t path, const PathData& d) {
      build_alarms(cnc, path, d.operator_messages, d.alarms);
    });
  }
}

}  // namespace kelvo::sim
