// The scenario kinds of histories (sim/history_data.h): entries added after the path's own, newest
// last.
#include "sim/history_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

HistoryData& history_of(Machine& m, uint16_t path) {
  std::optional<HistoryData>& h = m.path(path).history;
  // The first entry for a path without a history creates one with the defaults of HistoryData:
  // message class 2, a 512-byte ring, 20 signal slots.
  if (!h) h.emplace();
  return *h;
}

// `key`: a list of `n` integers, each in [low, high].
std::vector<uint16_t> fixed_list(const Checker& check, const toml::table& t, const char* key,
                                 size_t n, const std::vector<std::pair<int64_t, int64_t>>& ranges) {
  const toml::node* node = t.get(key);
  // The code after a check.fail relies on it not returning: node is dereferenced next.
  if (node == nullptr) check.fail(t, std::string(key) + " missing");
  const std::vector<int64_t> v = check.integers(*node, key, 0, 0xffff);
  // The count is settled before the loop indexes v; ranges must bring a pair for each of the n
  // positions. A date with month 13 fails on its second pair, {1, 12}.
  if (v.size() != n)
    check.fail(*node, std::string(key) + " must hold " + std::to_string(n) + " numbers");
  std::vector<uint16_t> out;
  for (size_t i = 0; i < n; ++i) {
    if (v[i] < ranges[i].first || v[i] > ranges[i].second)
      check.fail(*node, std::string(key) + " " + std::to_string(v[i]) + " out of range");
    out.push_back(static_cast<uint16_t>(v[i]));
  }
  return out;
}
HistoryDate read_date(const Checker& check, const toml::table& t) {
  const std::vector<uint16_t> v =
      fixed_list(check, t, "date", 6, {{1900, 2099}, {1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}});
  HistoryDate d{};
  std::copy(v.begin(), v.end(), d.begin());
  return d;
}

void read_alarm_history(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "date", "number", "axis", "text"});
  const uint16_t path = check.path_of(m, t);
  AlarmHistoryEntry e;
  e.date = read_date(check, t);
  e.number = static_cast<uint16_t>(check.integer(t, "number", 0, 9999));
  // A missing axis becomes 0 - 1, which the cast turns into 0xff, none; axis 1 is stored as 0.
  e.axis = static_cast<uint8_t>(check.optional_integer(t, "axis", 1, 32).value_or(0) - 1);
  e.kept_text = check.optional_string(t, "text").value_or("");
  // A table 353 entry has 33 bytes, one of them the end mark; build_alarms would cut a longer text
  // silently.
  if (e.kept_text.size() > 32) check.fail(t, "an alarm history text holds 32 characters");
  HistoryData& h = history_of(m, path);
  // One text is enough to have table 353 laid for the whole path; entries without a text then hold
  // just the end mark.
  if (!e.kept_text.empty()) h.kept_texts = true;
  if (h.alarms.size() >= 4000) check.fail(t, "more alarm history entries than the CNC keeps");
  h.alarms.push_back(std::move(e));
}

void read_message_history(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "date", "number", "text"});
  const uint16_t path = check.path_of(m, t);
  MessageHistoryEntry e;
  e.date = read_date(check, t);
  e.number = static_cast<uint16_t>(check.integer(t, "number", 0, 9999));
  e.text = check.optional_string(t, "text").value_or("");
  HistoryData& h = history_of(m, path);
  // The same limit at which build_messages throws, reported here against the scenario entry: 2160
  // / 115 = 18 messages for class 2.
  const size_t room = 0x870 / (history_text_size(h.message_class) + 14u);
  if (h.messages.size() >= room)
    check.fail(t, "the message history holds " + std::to_string(room) + " entries");
  // Equal length is refused too, as the end mark needs a byte: class 2 takes 100 characters.
  if (e.text.size() >= history_text_size(h.message_class))
    check.fail(t, "the text is longer than an entry holds");
  h.messages.push_back(std::move(e));
}

void read_operation_history(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "key", "date", "time", "words"});
  const uint16_t path = check.path_of(m, t);
  std::vector<uint16_t> words;
  int given = 0;
  // A key is entered as pressed; a release has to be given in words, as 0x141 for key 0x41.
  if (auto key = check.optional_integer(t, "key", 0, 0xff)) {
    words = op_key(static_cast<uint8_t>(*key));
    ++given;
  }
  if (t.get("date") != nullptr) {
    const auto v = fixed_list(check, t, "date", 3, {{1900, 2099}, {1, 12}, {1, 31}});
    words = op_date(v[0], v[1], v[2]);
    ++given;
  }
  if (t.get("time") != nullptr) {
    const auto v = fixed_list(check, t, "time", 3, {{0, 23}, {0, 59}, {0, 59}});
    words = op_time(v[0], v[1], v[2]);
    ++given;
  }
  if (const toml::node* w = t.get("words")) {
    for (int64_t x : check.integers(*w, "words", 0, 0xffff))
      words.push_back(static_cast<uint16_t>(x));
    ++given;
  }
  // given counts the forms used, so two of them fail even though a date or time would have
  // overwritten the key's words; an empty words list fails by the second test.
  if (given != 1 || words.empty()) check.fail(t, "give one of key, date, time or words");
  HistoryData& h = history_of(m, path);
  const uint32_t size = h.current_layout ? uint32_t{h.ring_size} * 1024 : h.ring_size;
  // Matches the check in build_operations: the end must not reach the start. With 512 bytes, 252
  // words held and a date's 3 make 510 bytes and pass; one more word fails.
  if (2 * (h.operations.size() + words.size()) >= size)
    check.fail(t, "more operation history words than the ring holds");
  h.operations.insert(h.operations.end(), words.begin(), words.end());
}

// A signal of the signal history settings, added after the path's own.
void read_signal_history(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "type", "address", "bit"});
  const uint16_t path = check.path_of(m, t);
  const auto type = static_cast<uint8_t>(check.integer(t, "type", 1, 4));
  const auto address = static_cast<uint16_t>(check.integer(t, "address", 0, 0x7fff));
  const auto bit = static_cast<uint8_t>(check.integer(t, "bit", 0, 7));
  // The CNC's code of the signal, by its type and the range of its address.
  static constexpr uint8_t codes[4][4] = {
      {6, 12, 8, 8}, {1, 1, 2, 9}, {5, 11, 7, 7}, {3, 3, 4, 10}};
  // Picks the column of codes; the type picks the row. Type 1 at address 8 gives code 6, type 2 at
  // address 1500 gives code 2.
  const int range = address < 200 ? 0 : address < 1000 ? 1 : address < 2000 ? 2 : 3;
  HistoryData& h = history_of(m, path);
  const size_t slots = h.wide_signals ? 45 : 20;
  if (h.signals.size() >= slots)
    check.fail(t, "the signal history holds " + std::to_string(slots) + " signals");
  h.signals.push_back({.code = codes[type - 1][range], .bit = bit, .address = address});
}

}  // namespace

std::span<const Kind> history_kinds() {
  // Static, because the returned span refers to the array and does not own it.
  static constexpr Kind kinds[] = {
      {"alarm_history", read_alarm_history},
      {"message_history", read_message_history},
      {"operation_history", read_operation_history},
      {"signal_history", read_signal_history},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
