// The histories of a simulated CNC, laid into a CncImage path: the alarm history (tables 116,
// 117, 118 and, with kept texts, 353; the busy byte of table 431), the operator message history
// (table 238), the operation history ring (tables 125 to 127 and configuration word 0xd4, or
// tables 466 to 468 and word 0x1e8 in the current layout), the signal history settings (table
// 165, or 469 with 45 signals) and the key history ring (its place in table 297).
//
//   sim::HistoryData h;
//   h.alarms = {{.date = {2026, 12, 29, 9, 41, 5}, .number = 500, .axis = 0}};
//   h.operations = sim::operation_words({sim::op_date(2026, 12, 29), sim::op_key(0x41)});
//   sim::build_history(cnc, 1, h);
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

// Year, month, day, hour, minute, second as the CNC keeps them (u16 each).
using HistoryDate = std::array<uint16_t, 6>;

struct AlarmHistoryEntry {
  HistoryDate date{};
  uint16_t number = 0;
  uint8_t axis = 0xff;    // counted from 0, 0xff = none
  std::string kept_text;  // table 353 (33 bytes an entry, end mark '!' added)
};

struct MessageHistoryEntry {
  HistoryDate date{};
  uint16_t number = 0;
  std::string text;  // CNC bytes (shift codes as given); the end mark '!' is added
};

struct SignalSetting {
  uint8_t code = 0;  // the CNC's signal code 1 to 12
  uint8_t bit = 0;
  uint16_t address = 0;
};

struct HistoryData {
  std::vector<AlarmHistoryEntry> alarms;      // oldest first
  bool kept_texts = false;                    // lay table 353
  std::vector<MessageHistoryEntry> messages;  // oldest first
  uint8_t message_class = 2;                  // text size class of table 238
  std::vector<uint16_t> operations;           // ring words, oldest first
  bool current_layout = false;                // tables 466 to 468
  uint16_t ring_size = 512;                   // bytes (current layout: KB)
  uint16_t ring_start = 0;                    // start offset; the words wrap at the ring's end
  std::vector<SignalSetting> signals;         // 20 (45 with wide_signals) slots; the rest 0
  bool wide_signals = false;                  // table 469
  uint16_t key_ring_size = 64;                // 0: no key history ring
};

// The text size of an operator message history entry of a size class.
uint16_t history_text_size(uint8_t size_class);

// Operation history entries as ring words.
std::vector<uint16_t> op_key(uint8_t code, bool released = false);
std::vector<uint16_t> op_date(uint32_t year, uint32_t month, uint32_t day);
std::vector<uint16_t> op_time(uint32_t hour, uint32_t minute, uint32_t second);
// A signal change: kind t 1 to 4 and number as the entry word holds them, new and old bytes.
std::vector<uint16_t> op_signal(uint8_t t, uint8_t number, uint8_t new_byte, uint8_t old_byte);
std::vector<uint16_t> operation_words(const std::vector<std::vector<uint16_t>>& entries);

// Writes the histories into path `path` of the image.
void build_history(CncImage& cnc, uint16_t path, const HistoryData& data);

// Where the key history ring lies in table 297.
inline constexpr uint32_t key_ring_offset = 0x1180;

// kelvo-sim's histories: a few dated alarms and operator messages, a day of operations, the
// signals of the door and the cycle start, an empty key ring; on every path.
HistoryData preset_history();
struct Machine;
void add_history_data(Machine& machine);

}  // namespace kelvo::sim
