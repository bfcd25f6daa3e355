// Fixture offsets as NC text: the reader of G10 L21 P blocks and the writer of them.
#include "programs/offset_text.h"

#include <algorithm>
#include <cstring>

#include "core/directory.h"
#include "core/figures.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "kelvo32.h"
#include "ncdata/fixture_offsets.h"
#include "programs/typed_state.h"
#include "state/names.h"
#include "state/program_state.h"

namespace kelvo::programs {
namespace {

constexpr int32_t step_limit = 32767;  // bytes of offset text one data step may carry
constexpr int16_t record_length = 264;
constexpr size_t values_at = 8;  // the record's first value; axis i at values_at + 4 i
constexpr uint32_t text_axes = 8;
constexpr int16_t places_limit = 9;
constexpr int32_t upload_room_min = 256;
constexpr uint16_t counter_closing = 9;
constexpr uint16_t counter_done = 10;
constexpr size_t value_field = 10;
// Digit accumulators stop growing here: any longer number is far beyond 32 bits.
constexpr int64_t digits_cap = int64_t{1} << 40;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// 5 with detail word 1 = 1: the answer to text the reader refuses.
int16_t refuse_text() {
  core::set_detail_number(1);
  return 5;
}

// The axes both directions work with: name letters and input decimal places of data type 0,
// for at most text_axes of the controlled axes.
struct text_axes_info {
  uint32_t count = 0;
  char names[text_axes] = {};
  int16_t places[text_axes] = {};
};

bool read_text_axes(text_axes_info& axes) {
  int16_t figures = 0;
  int16_t places[core::figure_axes] = {};
  int16_t output_places[core::figure_axes] = {};
  if (core::get_figures(0, 0, &figures, places, output_places) != 0) return false;
  uint8_t entries[4 * 32] = {};
  int16_t room = sizeof entries;
  if (state::read_names_by_kind(0, room, entries) != 0) return false;
  const uint32_t named = static_cast<uint32_t>(std::max<int16_t>(room, 0)) / 4;
  axes.count = std::min(
      {uint32_t{core::get_controlled_axes()}, named, text_axes, uint32_t{core::figure_axes}});
  for (uint32_t i = 0; i < axes.count; ++i) {
    axes.names[i] = static_cast<char>(entries[4 * i]);
    axes.places[i] = std::clamp<int16_t>(places[i], 0, places_limit);
  }
  return true;
}

struct offset_record {
  uint8_t bytes[record_length] = {};
  int32_t value(uint32_t axis) const {
    int32_t v = 0;
    std::memcpy(&v, bytes + values_at + 4 * axis, 4);
    return v;
  }
  void set_value(uint32_t axis, int32_t v) { std::memcpy(bytes + values_at + 4 * axis, &v, 4); }
};
static_assert(values_at + 4 * text_axes <= record_length);

bool read_offset_record(int16_t number, offset_record& record) {
  return ncdata::read_fixture_offsets(number, -1, number, record_length, record.bytes) == 0;
}

// ----- the reader -----

// A word integer after G, L or P: an optional "-" and decimal digits, ended by the first
// non-digit; a "." makes it invalid, so does a word without digits or beyond 16 bits.
bool read_word_integer(std::string_view line, size_t& at, int32_t& value) {
  bool negative = false;
  if (at < line.size() && line[at] == '-') {
    negative = true;
    ++at;
  }
  int64_t v = 0;
  bool digits = false;
  for (; at < line.size() && is_digit(line[at]); ++at) {
    digits = true;
    if (v < digits_cap) v = 10 * v + (line[at] - '0');
  }
  if (at < line.size() && line[at] == '.') return false;
  if (!digits || v > INT16_MAX) return false;
  value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

bool valid_word(char letter, int32_t value) {
  switch (letter) {
    case 'G':
      return value == 10 || value == 90 || value == 91;
    case 'L':
      return value == 21;
    default:  // 'P'
      return value >= 1 && value <= 8;
  }
}

// One line holding G10, L21 and P: the offsets of number P changed as its axis words say and
// written back. `incremental` is changed by G90 and G91 only when the whole line is applied.
int16_t apply_offset_line(std::string_view line, const text_axes_info& axes, uint8_t& incremental) {
  const size_t last_p = line.rfind('P');
  size_t at = last_p + 1;
  int32_t number = 0;
  if (!read_word_integer(line, at, number) || !valid_word('P', number)) return refuse_text();
  offset_record record;
  if (!read_offset_record(static_cast<int16_t>(number), record)) return -6;
  uint8_t mode = incremental;
  at = 0;
  while (at < line.size()) {
    const char letter = line[at++];
    const char* axis = std::find(axes.names, axes.names + axes.count, letter);
    if (axis != axes.names + axes.count) {
      const auto i = static_cast<uint32_t>(axis - axes.names);
      int32_t value = 0;
      if (!read_offset_axis_value(line, at, axes.places[i], value)) return refuse_text();
      const int64_t sum = mode != 0 ? int64_t{record.value(i)} + value : value;
      if (sum < INT32_MIN || sum > INT32_MAX) return refuse_text();
      record.set_value(i, static_cast<int32_t>(sum));
    } else if (letter == 'G' || letter == 'L' || letter == 'P') {
      int32_t value = 0;
      if (!read_word_integer(line, at, value) || !valid_word(letter, value)) return refuse_text();
      if (letter == 'G' && value != 10) mode = value == 91 ? 1 : 0;
    } else {
      return refuse_text();
    }
  }
  if (ncdata::write_fixture_offsets(record_length, record.bytes) != 0) return refuse_text();
  incremental = mode;
  return 0;
}

// The step's text without blanks, CRs and comments; LF ends a line and a comment, "%" is kept
// even inside one.
std::string filter_offset_text(const char* text, int32_t length) {
  std::string kept;
  kept.reserve(static_cast<size_t>(length) + 1);
  bool comment = false;
  for (int32_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\r' || c == ' ') continue;
    if (c == '\n') {
      kept += '\n';
      comment = false;
    } else if (c == '%') {
      kept += '%';
    } else if (c == '(') {
      comment = true;
    } else if (c == ')') {
      comment = false;
    } else if (!comment) {
      kept += c;
    }
  }
  return kept;
}

// ----- the writer -----

// Parameter 100 bit 3: lines end with LF alone, else with LF CR CR.
bool lf_line_ends() {
  const core::param_location at = core::current_param_locations().loc_100;
  if (at.space == 0 && at.address == 0) return false;
  return (core::read_space_byte(at.space, at.address) & 0x08) != 0;
}

// The line of offset `number`, with its line end; empty when no axis has a letter name.
std::string offset_line(int16_t number, const offset_record& record, const text_axes_info& axes,
                        std::string_view line_end) {
  std::string line = "G10 G90 L21 P" + std::to_string(number);
  bool named = false;
  for (uint32_t i = 0; i < axes.count; ++i) {
    if (!is_upper(axes.names[i])) continue;
    named = true;
    const std::string value = format_offset_axis_value(record.value(i), axes.places[i]);
    line += ' ';
    line += axes.names[i];
    if (value.size() < value_field) line.append(value_field - value.size(), ' ');
    line += value;
  }
  if (!named) return {};
  if (line.size() % 2 == 0) line += ' ';  // the line with its LF has an even length
  line += line_end;
  return line;
}

int16_t no_text(int32_t* length) {
  *length = 0;
  return -6;
}

}  // namespace

int16_t offset_text_refusal() {
  if (core::get_machine_type() == core::two_chars(" T")) return 4;
  if ((core::current_param_locations().byte_9989 & 0x10) == 0) return 6;
  return 0;
}

bool read_offset_axis_value(std::string_view line, size_t& at, int16_t places, int32_t& value) {
  bool negative = false;
  if (at < line.size() && line[at] == '-') {
    negative = true;
    ++at;
  }
  int64_t v = 0;
  bool digits = false;
  auto append = [&v](int digit) {
    if (v < digits_cap) v = 10 * v + digit;
  };
  for (; at < line.size() && is_digit(line[at]); ++at) {
    digits = true;
    append(line[at] - '0');
  }
  if (at < line.size() && line[at] == '.') {
    ++at;
    const int16_t d = std::clamp<int16_t>(places, 0, places_limit);
    for (int16_t k = 0; k < d; ++k) {
      if (at < line.size() && is_digit(line[at])) {
        digits = true;
        append(line[at++] - '0');
      } else if (at == line.size() || is_upper(line[at])) {
        append(0);
      } else {
        return false;
      }
    }
    for (; at < line.size() && is_digit(line[at]); ++at) digits = true;
  }
  if (!digits) return false;
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

std::string format_offset_axis_value(int32_t value, int16_t places) {
  const int16_t d = std::clamp<int16_t>(places, 0, places_limit);
  int64_t scale = 1;
  for (int16_t k = 0; k < d; ++k) scale *= 10;
  const int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  std::string text = value < 0 ? "-" : "";
  text += std::to_string(magnitude / scale);
  if (d > 0) {
    const std::string fraction = std::to_string(magnitude % scale);
    text += '.';
    text.append(static_cast<size_t>(d) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

int16_t parse_offset_text(const char* text, int32_t length) {
  typed_transfer_state& s = typed();
  if (s.line_state == 2) return -2;
  if (text == nullptr || length <= 0 || length > step_limit) return 2;
  std::string kept = filter_offset_text(text, length);
  if (kept.empty()) return refuse_text();
  if (kept.back() == '%') {
    kept += '\n';
  } else if (kept.back() != '\n') {
    return refuse_text();  // each step carries whole lines
  }
  // Everything the step needs of the CNC is read before its state moves.
  uint8_t incremental = s.incremental;
  size_t at = 0;
  if (s.line_state == 0) {
    kv_modal modal{};
    if (state::read_modal_record(0, 2, 0, &modal) != 0) return -6;
    incremental = (modal.data.code & 0x7f) == 1 ? 1 : 0;  // G91; bit 7 marks a commanded code
    at = kept.find('\n') + 1;                             // the first line is not read
  }
  text_axes_info axes;
  if (!read_text_axes(axes)) return -6;
  s.line_state = 1;
  s.incremental = incremental;
  const std::string_view work(kept);
  for (size_t end = work.find('\n', at); end != std::string_view::npos;
       at = end + 1, end = work.find('\n', at)) {
    const std::string_view line = work.substr(at, end - at);
    if (line.find('%') != std::string_view::npos) {
      s.line_state = 2;
      return 0;
    }
    if (line.find("G10") == std::string_view::npos || line.find("L21") == std::string_view::npos ||
        line.find('P') == std::string_view::npos)
      continue;
    if (const int16_t rc = apply_offset_line(line, axes, s.incremental); rc != 0) return rc;
  }
  return 0;
}

int16_t build_offset_text(char* buffer, int32_t* length) {
  typed_transfer_state& s = typed();
  if (*length < upload_room_min) return 2;
  if (s.offset_counter > counter_closing) {
    *length = 0;
    return -2;
  }
  // The text and its NUL fit into the room.
  const auto room = static_cast<size_t>(*length);
  const std::string_view line_end = lf_line_ends() ? "\n" : "\n\r\r";
  std::string text;
  uint16_t counter = s.offset_counter;
  if (counter == 0) {
    text = "% ";
    text += line_end;
    counter = 1;
  }
  if (counter <= 8) {
    // A failed read delivers nothing and keeps the counter: the next step starts over there.
    text_axes_info axes;
    if (!read_text_axes(axes)) return no_text(length);
    for (; counter <= 8; ++counter) {
      offset_record record;
      if (!read_offset_record(static_cast<int16_t>(counter), record)) return no_text(length);
      const std::string line = offset_line(static_cast<int16_t>(counter), record, axes, line_end);
      if (text.size() + line.size() + 1 > room) break;  // this offset comes first next time
      text += line;
      core::sleep_1ms();
    }
  }
  if (counter == counter_closing && text.size() + 2 <= room) {
    text += '%';
    counter = counter_done;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  *length = static_cast<int32_t>(text.size());
  s.offset_counter = counter;
  return 0;
}

}  // namespace kelvo::programs
