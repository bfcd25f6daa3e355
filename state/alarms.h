// The alarm status word and the alarm list that the type readers fill.
#pragma once

#include <cstdint>

namespace kelvo::state {

// The link check at entry, the CNC's alarm status word (table 11, bit 15 also from table 263)
// and the link check at exit: 0 with the word, or the link code.
int16_t read_alarm_word(uint16_t& word);

// The records of one alarm list in the caller's buffer: 4 bytes each without texts, 38 (format
// 1) or 40 (format 2) with them. Two bytes of the room are kept for the end mark.
class alarm_list {
 public:
  alarm_list(uint8_t* out, int32_t length, bool texts);

  bool texts() const { return texts_; }
  uint32_t record_size() const;
  uint32_t text_max() const;  // of the format
  // The room check before a record: false when the room left is below one record.
  bool fits() const { return room_ >= static_cast<int32_t>(record_size()); }

  // Appends {first, number} with the number's text; the room must have been checked.
  void append(uint16_t first, uint16_t number);
  // The same with the text of the 4000 store (alarm type 11).
  void append_4000(uint16_t first, uint16_t number);
  // A record whose text the reader writes itself: the text field, then finish().
  uint8_t* text_field() const { return at_ + 6; }
  void finish(uint16_t first, uint16_t number, uint16_t text_length);

  void write_end_mark();

 private:
  uint8_t* at_;
  int32_t room_;
  bool texts_;
};

// The reader of one alarm type: appends the records of its alarms when bit `type` of the status
// word is set; 0, 2 (no room) or an error code.
using alarm_reader = int16_t (*)(uint16_t status, alarm_list& list);
// The reader of a type, null for a type without one (7, 12, 14 and every other number).
alarm_reader reader_of_type(int16_t type);

}  // namespace kelvo::state
