// Program text by lines: cnc_rdprogline, cnc_rdprogline2, cnc_rdprogdata, cnc_wrprogline,
// cnc_delprogline, cnc_searchword, cnc_searchword2, cnc_searchresult, cnc_searchresult2,
// cnc_condense and cnc_mergeprog.
//
// The line readers ask the CNC for lines with one request; the CNC puts the text in records on
// the upload ring, answers a second time once the PC has reset the ring, and that answer is the
// result. The other calls are one request each; the search's result waits in table 384.
#include "programs/lines.h"

#include <cstdint>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/program_memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "programs/upload.h"
#include "programs/upload_ring.h"
#include "programs/wait_bound.h"
#include "state/program_state.h"

namespace kelvo::programs {
namespace {

using core::ring_id;

constexpr uint32_t poll_ms = 4;
constexpr uint32_t mdi_text_limit = 1024;
constexpr int32_t mdi_program = -1;
// The search request's fixed part after the header: program, line, three options, length.
constexpr uint32_t search_fixed = 24;
constexpr uint32_t short_area = 11;
constexpr uint32_t long_area = search_word_limit;
constexpr int16_t merge_busy_status = 15;

// The data of the 24-byte requests: three i32 after the header.
struct three_longs {
  int32_t a;
  int32_t b;
  int32_t c;
};

// One request {code, path, n, a1, a2, 0} with n data bytes; 2 when a slot cannot hold them.
int16_t one_request(uint16_t code, uint16_t a1, uint16_t a2, const void* data, uint32_t n) {
  return core::send_requests(code, 0, 0, [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
    if (n > core::request_room(sizeof(core::request_header))) return 2;
    core::fill_request_12(slot, c, a1, a2, 0, data, n);
    ++item;
    return 0;
  });
}

// A request of the three longs under the request lock: -6 when this thread holds it.
int16_t locked_request(uint16_t code, uint16_t argument2, int32_t a, int32_t b, int32_t c) {
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  const three_longs data{a, b, c};
  return one_request(code, 0, argument2, &data, sizeof data);
}

// ----- line readers -----

// Takes the records of the CNC's answer into the buffer: 0, 13 when the CNC neither sends nor
// answers within the CNC time-out, or the ring's failure.
int16_t take_lines(uint16_t code, char* buffer, uint32_t room, uint32_t wanted, uint32_t& lines,
                   uint32_t& taken) {
  progress_bound bound(upload_cnc_index());
  bool done = false;
  char last = 0;
  while (!done && taken < room && last != '%') {
    const bool answered = core::peek_response(code) == 0;
    uint32_t n = room - taken;
    const int16_t rc = core::get_ring_record(
        ring_id::upload,
        [&](uint32_t count, uint32_t slot) -> int16_t {
          // The record in one block read, straight into the caller's buffer.
          core::read_window_raw_block(core::current_path_offset() + core::slot_buffer(slot),
                                      buffer + taken, count);
          return 0;
        },
        n);
    if (rc == 10) {
      if (answered) return 0;
      if (!bound.pause(upload_cnc_index, poll_ms)) return 13;
      continue;
    }
    if (rc != 0) return rc;
    const uint32_t end = taken + n;
    for (; taken < end;) {
      last = buffer[taken++];
      if (last == '\n' || last == '%') ++lines;
      if (last == '%') break;
      if (lines == wanted) {
        done = true;
        break;
      }
    }
  }
  return 0;
}

int16_t read_lines_locked(uint16_t code, int32_t number, int32_t first, char* buffer,
                          uint32_t* lines, uint32_t* length) {
  const uint32_t wanted = *lines;
  const uint32_t room = *length;
  // Records a CNC left behind for a reader that gave up are not this answer's text.
  core::reset_ring(ring_id::upload);
  const three_longs data{number, first, static_cast<int32_t>(wanted)};
  if (const int16_t status = one_request(code, 0, 0, &data, sizeof data); status != 0)
    return status;
  uint32_t read = 0;
  uint32_t taken = 0;
  *lines = 0;
  *length = 0;
  int16_t rc = take_lines(code, buffer, room, wanted, read, taken);
  *lines = read;
  *length = taken;
  core::set_ring_reset_flag(ring_id::upload, 1);
  if (rc == 0) rc = wait_upload_ring_closed();
  // The second answer, with its detail words.
  if (rc == 0) rc = core::wait_response(code, true);
  // A CNC that did not finish may still hold records in the ring.
  if (rc == 13 || rc == -2) core::reset_ring(ring_id::upload);
  return rc;
}

// The MDI program's text from program memory: lines from `first` (counted from 0).
int16_t read_mdi_lines(int32_t first, char* buffer, uint32_t* lines, uint32_t* length) {
  const uint32_t wanted = *lines;
  if (wanted == 0) {
    core::set_detail_number(3);
    return 5;
  }
  uint8_t places[state::exec_locations_size] = {};
  state::copy_exec_locations(places);
  core::table_directory_entry pointer{};
  std::memcpy(&pointer, places + sizeof(core::table_directory_entry), sizeof pointer);
  if (core::fetch_space_byte(pointer.space, pointer.address) != 0) return 12;
  char text[mdi_text_limit];
  int32_t n = mdi_text_limit;
  if (core::read_program_text_cached(0, 0, text, n, '%') != 0) return -6;
  if (n < 0 || n > static_cast<int32_t>(mdi_text_limit)) return -6;
  const auto size = static_cast<uint32_t>(n);
  uint32_t at = 0;
  for (int64_t passed = 0; passed < first; ++at) {
    if (at >= size) {
      core::set_detail_number(2);
      return 5;
    }
    if (text[at] == '\n') ++passed;
  }
  if (first < 0 || at >= size) {
    core::set_detail_number(2);
    return 5;
  }
  const uint32_t room = *length;
  uint32_t copied = 0;
  uint32_t read = 0;
  while (copied < room && at < size) {
    const char c = text[at++];
    buffer[copied++] = c;
    if (c == '\n' || c == '%') ++read;
    if (c == '%' || read == wanted) break;
  }
  *lines = read;
  *length = copied;
  return 0;
}

// ----- line write -----

bool digit(char c) { return c >= '0' && c <= '9'; }

// The text check: 0, or the number of the first error.
uint16_t text_error(const char* text, uint32_t length, int32_t line) {
  const uint32_t n = length < line_text_limit ? length : line_text_limit;
  int64_t counter = line;
  char previous = ' ';
  bool comment = false;
  bool address = false;
  for (uint32_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\\') return 1;
    if (c == ':') return 2;
    if (c == ';') return 3;
    if (address) {
      if (digit(c)) return 4;
      address = false;
    }
    if (comment) {
      if (c == ')') comment = false;
    } else if (c == '(') {
      comment = true;
    } else if (c == 'O') {
      const bool after_word = std::strchr("GTDRCXMPL", previous) != nullptr && previous != 0;
      const bool before_r = i + 1 < n && text[i + 1] == 'R';
      const bool leading = i == 0 && counter == 0;
      address = !after_word && !before_r && !leading;
    }
    if (c == '\n') ++counter;
    previous = c;
  }
  return 0;
}

int16_t text_fault(uint16_t detail, uint16_t data) {
  core::set_detail_number(detail);
  core::set_detail_data(data);
  return 5;
}

int16_t send_line(int32_t number, int32_t line, const char* text, uint32_t length) {
  uint8_t data[12 + line_text_limit];
  const int32_t head[3] = {number, line, static_cast<int32_t>(length)};
  std::memcpy(data, head, sizeof head);
  std::memcpy(data + sizeof head, text, length);
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  return one_request(write_line_request, 0, 0, data, sizeof head + length);
}

// ----- word search -----

// Request `code` with the word in its text area, zeros after it to the area's end.
int16_t send_search(uint16_t code, int32_t number, int32_t line, int16_t option1, int16_t option2,
                    int32_t option3, const char* word, uint32_t size) {
  const uint32_t area = code == search_short_request && size <= short_area ? short_area : long_area;
  const uint16_t declared = code == search_short_request ? search_fixed + area : 58;
  return core::send_requests(code, 0, 0, [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
    if (core::request_room(sizeof(core::request_header)) < search_fixed + area) return 2;
    uint8_t data[search_fixed + long_area] = {};
    const int32_t fixed[6] = {number, line, option1, option2, option3, static_cast<int32_t>(size)};
    std::memcpy(data, fixed, sizeof fixed);
    std::memcpy(data + search_fixed, word, size);
    uint32_t at = 0;
    core::write_request_header(c, 0, declared, 0, slot, &at);
    core::write_window_bytes(at, search_fixed + area, data);
    core::write_window_word(
        slot, static_cast<uint16_t>(sizeof(core::request_header) + search_fixed + area));
    ++item;
    return 0;
  });
}

}  // namespace

int16_t read_program_lines(uint16_t handle, uint16_t code, int32_t number, int32_t first,
                           char* buffer, uint32_t* lines, uint32_t* length) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int16_t rc = 0;
  {
    upload_locks locks;
    rc = locks.result() != 0 ? locks.result()
                             : read_lines_locked(code, number, first, buffer, lines, length);
  }
  return core::check_link_after(rc);
}

int16_t read_program_data(uint16_t handle, int32_t number, int32_t first, char* buffer,
                          uint32_t* lines, uint32_t* length) {
  if (number != mdi_program)
    return read_program_lines(handle, read_lines2_request, number, first, buffer, lines, length);
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int16_t rc = 0;
  {
    upload_locks locks;
    rc = locks.result() != 0 ? locks.result() : read_mdi_lines(first, buffer, lines, length);
  }
  return core::check_link_after(rc);
}

int16_t write_program_line(uint16_t handle, int32_t number, int32_t line, const char* text,
                           uint32_t length) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (length == 0 || length > line_text_limit) return text_fault(3, 0);
  if (const uint16_t e = text_error(text, length, line); e != 0) return text_fault(5, e);
  if (line == 0 && length >= 2 && text[0] == 'O' && digit(text[1])) {
    uint32_t digits = 0;
    uint64_t value = 0;
    while (1 + digits < length && digit(text[1 + digits])) {
      if (digits < 9) value = value * 10 + static_cast<uint64_t>(text[1 + digits] - '0');
      ++digits;
    }
    if (digits > (core::o8_mode() != 0 ? 8u : 4u)) return text_fault(5, 5);
    const int64_t own = number == mdi_program ? 0 : number;
    if (static_cast<int64_t>(value) == own) {
      if (1 + digits == length)
        return core::check_link_after(locked_request(delete_lines_request, 0, number, 0, 1));
      text += 1 + digits;
      length -= 1 + digits;
    }
  }
  int16_t status = send_line(number, line, text, length);
  if (status == 2) {
    status = text_fault(3, 0);
  } else if (status == 5 && core::current_connection()->detail_words[0] == 5) {
    core::set_detail_data(0);
  }
  return core::check_link_after(status);
}

int16_t delete_program_lines(uint16_t handle, int32_t number, int32_t first, int32_t count) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(locked_request(delete_lines_request, 0, number, first, count));
}

int16_t search_word(uint16_t handle, bool second, int32_t number, int32_t line, int16_t option1,
                    int16_t option2, int32_t option3, const char* word) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  // Read to one character past the limit: a longer or unterminated word is refused.
  const uint32_t size = static_cast<uint32_t>(strnlen(word, search_word_limit + 1));
  if (size == 0 || size > search_word_limit) return text_fault(6, 0);
  int16_t status = 0;
  {
    core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    if (second) {
      status = send_search(search2_request, number, line, option1, option2, option3, word, size);
    } else {
      status = send_search(search_request, number, line, option1, option2, option3, word, size);
      if (status == 1)
        status =
            send_search(search_short_request, number, line, option1, option2, option3, word, size);
    }
  }
  if (status == 2) status = text_fault(6, 0);
  return core::check_link_after(status);
}

int16_t read_search_result(uint16_t handle, int32_t* line) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  core::table_directory_entry e{};
  if (core::get_table_entry(search_result_table, e) != 0 || e.address == 0)
    return core::check_link_after(-7);
  if (e.size == 0) return core::check_link_after(1);
  int16_t rc = 0;
  if (core::read_window_raw_byte(e.address) != 0) {
    rc = -1;
  } else if (core::read_window_raw_byte(e.address + 1) == 0) {
    rc = 1;
  } else {
    rc = static_cast<int16_t>(core::read_window_raw_word(e.address + 2));
    if (rc == 0) *line = static_cast<int32_t>(core::read_window_raw_long(e.address + 4));
    core::write_window_raw_byte(e.address + 1, 0);
  }
  return core::check_link_after(rc);
}

int16_t condense_program(uint16_t handle, int16_t kind, int32_t number) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int16_t status = 0;
  {
    core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    status = one_request(condense_request, 0, static_cast<uint16_t>(kind), &number, sizeof number);
  }
  return core::check_link_after(status);
}

int16_t merge_programs(uint16_t handle, int16_t mode, int32_t value1, int32_t value2,
                       int32_t value3) {
  if (mode != 0 && mode != 1) return 4;
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int16_t status =
      locked_request(merge_request, static_cast<uint16_t>(mode), value1, value2, value3);
  if (status == merge_busy_status) status = 13;
  return core::check_link_after(status);
}

}  // namespace kelvo::programs

#define KELVO_EXPORTS_HERE_lines KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
