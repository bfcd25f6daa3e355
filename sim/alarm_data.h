// The alarms and messages of a simulated CNC: the alarm status word, the alarm text stores by
// number range, the operator messages, the line messages and the spindle alarm codes, laid into
// a CncImage path. Texts are CNC bytes as given (shift codes and two-byte codes included); the
// builder adds the end mark '!'.
//
//   sim::AlarmBuilder(cnc, 1)
//       .status(0x0010)
//       .table(57, {0x01})                          // alarm 500 on axis 1
//       .phrases(500, {"OVER TRAVEL", "", "+1"})    // phrase list: "" is one blank
//       .kind_message(0, 2001, "COOLANT LOW")
//       .build();
//
// Text segments of path p: 0x40 + 4 (p - 1) for the offset-table and spindle texts
// (configuration word 0xa0), + 1 for the phrases of 300 to 999 (0xa2), + 2 for 4000 to 4499
// (0xf4), + 3 for 4500 to 4999 (0xf6), all in the table space.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

class AlarmBuilder {
 public:
  explicit AlarmBuilder(CncImage& cnc, uint16_t path = 1);

  AlarmBuilder& status(uint16_t word);  // table 11
  // Any table of the alarm readers (57, 62, 66, 263, ...) with these bytes.
  AlarmBuilder& table(uint16_t n, const std::vector<uint8_t>& bytes);
  // The text of `number` in the store of its range: the offset tables (0-255, 5000-6200,
  // 8000-8999, 9512 on), table 88 (3000-3200, one text for all), table 259 (4500-4999), or a
  // one-phrase list (300-999, 740-742, 4000-4499).
  AlarmBuilder& text(uint16_t number, const std::string& text);
  // A phrase list for 300-999, 740-742 or 4000-4499; "" stands for one blank.
  AlarmBuilder& phrases(uint16_t number, const std::vector<std::string>& phrases);
  // Spindle texts: the name of spindle 1 to 5 (5: spindles without a mask), the text of an
  // alarm code, the generic text of codes without one.
  AlarmBuilder& spindle_name(uint16_t spindle, const std::string& text);
  AlarmBuilder& spindle_code_text(uint8_t code, const std::string& text);
  AlarmBuilder& spindle_generic_text(const std::string& text);

  // Operator messages. Parameter 3207 (bit 0 four kinds, bit 2 long texts) is the caller's.
  AlarmBuilder& single_message(uint16_t number, const std::string& text);
  AlarmBuilder& kind_message(uint16_t kind, uint16_t number, const std::string& text);
  AlarmBuilder& long_message(uint16_t kind, const std::string& text);  // table 433 + kind
  AlarmBuilder& extra_message(const std::string& text, bool shown = true);
  // The line messages (24 bytes each) and the one shown (-1: none).
  AlarmBuilder& line_messages(const std::vector<std::string>& texts, int shown);

  void build();

  static uint16_t segment(uint16_t path, uint16_t store) {
    return static_cast<uint16_t>(0x40 + 4 * (path - 1) + store);
  }

 private:
  // A text segment being filled: texts at (segment << 16) | offset.
  struct Segment {
    uint16_t number = 0;
    uint16_t next = 0x10;
    std::vector<uint8_t> bytes;  // from offset 0
    uint16_t put(const std::vector<uint8_t>& data);
    uint32_t address() const { return uint32_t{number} << 16; }
  };
  static std::vector<uint8_t> cnc_text(const std::string& text);
  std::vector<uint8_t> phrase_words(Segment& seg, const std::vector<std::string>& phrases);

  CncImage& cnc_;
  uint16_t path_;
  std::map<uint16_t, std::vector<uint8_t>> tables_;
  std::map<uint16_t, std::map<uint32_t, std::string>> indexed_;  // table -> index -> text
  std::vector<std::pair<uint16_t, std::vector<std::string>>> phrase_texts_;  // 300-999
  std::map<uint16_t, std::vector<std::string>> texts_740_;
  std::vector<std::pair<uint16_t, std::vector<std::string>>> texts_4000_;
  std::map<uint32_t, std::string> texts_4500_;
  std::string text_3000_;
  std::map<uint16_t, std::string> spindle_names_;
  std::vector<std::pair<uint8_t, std::string>> spindle_codes_;
  std::string spindle_generic_;
  bool has_spindle_generic_ = false;
  std::vector<uint8_t> messages_ = std::vector<uint8_t>(256, 0);  // table 30
  bool has_messages_ = false;
  std::vector<uint8_t> kind_numbers_ = std::vector<uint8_t>(8, 0);  // table 352
  uint8_t shown_ = 0;                                               // table 86
  std::map<uint16_t, std::string> long_messages_;
};

// The alarms and messages of kelvo-sim's machines on every path: an overtravel alarm on the
// first axis, a macro alarm and an external alarm with their texts, two operator messages and
// the spindle alarm bytes and three line messages, the second shown.
void add_alarm_data(CncImage& cnc);
// The same on a kelvo-sim machine, with parameter 3207 (four operator message kinds) declared
// on every path that does not declare it already.
struct Machine;
void add_alarm_data(Machine& machine);

}  // namespace kelvo::sim
