// The sequence-number search in program text: cnc_seqsrch2.
//
// A CNC that searches by itself (table 378, bit 7) gets the search as its own request. For any
// other the library uploads the running program, reads its text line by line with the
// block-skip switches applied, and moves the execution pointer to the line that carries the
// number, counted from the line after the opening "%" (the program number's line is line 0).
#include "programs/sequence_search.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/pmc_window.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "programs/upload.h"
#include "programs/wait_bound.h"
#include "state/identity.h"
#include "state/program_state.h"

namespace kelvo::programs {
namespace {

constexpr uint16_t own_search_table = 378;  // bit 7 of byte 0: the CNC searches itself
constexpr uint8_t own_search_bit = 0x80;
constexpr uint8_t memory_operation = 1;      // status byte 0
constexpr uint8_t more_switches_bit = 0x40;  // parameter 9932: switches 2 to 9 in use
constexpr uint16_t skip_signals = 44;        // G44 (switch 1) and G45 (switches 2 to 9)
constexpr uint16_t path_block = 1000;        // PMC numbers per path
constexpr uint16_t first_loader_path = 5;
constexpr uint16_t piece_room = 1024;
constexpr int16_t pointer_by_line = 2;  // the pointer write's value is a line of the text
constexpr int16_t pointer_refused = 12;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool cnc_searches_itself() {
  core::table_directory_entry e{};
  if (core::get_table_entry(own_search_table, e) != 0 || e.size == 0 || e.address == 0)
    return false;
  return (core::read_space_byte(e.space, e.address) & own_search_bit) != 0;
}

// The switches of the current path: G44 and G45 in its block of PMC numbers. A loader path reads
// them in the first block of the PMC of its own.
int16_t read_switches(void* context, uint16_t& mask) {
  const uint16_t handle = *static_cast<const uint16_t*>(context);
  const uint16_t path = core::current_connection()->current_path;
  const auto block = static_cast<uint16_t>(path >= 2 && path < first_loader_path ? path - 1 : 0);
  const auto first = static_cast<uint16_t>(block * path_block + skip_signals);
  struct {
    core::pmc_range_header head;
    uint16_t signals;
  } record{};
  static_assert(sizeof record == 10);
  if (core::read_pmc_range(handle, 0, 1, first, static_cast<uint16_t>(first + 1), sizeof record,
                           &record) != 0)
    return -6;
  const bool more = (core::current_param_locations().byte_9932 & more_switches_bit) != 0;
  mask = block_skip_mask(record.signals, more);
  return 0;
}

// What the text scan found: the line index of the number (the opening "%" line is 0), and
// whether the text opened with a "%" line.
struct scan_result {
  int32_t found_line = -1;
  bool opened = false;
};

// Reads the uploaded text until the line of `number`, the closing "%" or the end of the text.
// 0; 13 when the CNC stops sending; -6 when a piece or the switches cannot be read.
int16_t scan_text(uint16_t handle, int32_t number, std::vector<char>& piece, scan_result& out) {
  uint16_t context = handle;
  sequence_line_scan line(read_switches, &context);
  int32_t index = -1;
  int percent_lines = 0;
  bool done = false;
  // Ends the line in progress: true when the scan stops there.
  auto complete = [&] {
    ++index;
    if (line.has_percent()) {
      if (index == 0) out.opened = true;
      ++percent_lines;
    }
    if (line.finish() == number) {
      out.found_line = index;
      return true;
    }
    return percent_lines >= 2;
  };
  progress_bound bound;
  while (!done) {
    auto length = static_cast<uint16_t>(piece.size());
    const int16_t rc = read_upload_data(piece.data(), length);
    if (rc == 10) {
      if (!bound.pause()) return 13;
      continue;
    }
    if (rc != 0) return -6;
    bound = progress_bound{};
    if (length == 0) {
      // The text ended without its closing "%": its last line is a line all the same.
      if (!line.empty()) complete();
      break;
    }
    for (uint16_t i = 0; i < length && !done; ++i) {
      const char c = piece[i];
      if (c == '\n') {
        done = complete();
      } else if (const int16_t failed = line.add(c); failed != 0) {
        return failed;
      }
    }
    // A "%" line once the opening one was counted needs no LF: the closing "%" has none.
    if (!done && !line.empty() && percent_lines >= 1 && (line.first() == '%' || line.last() == '%'))
      done = complete();
  }
  return 0;
}

}  // namespace

int16_t sequence_line_scan::end_skip_code(char c, bool& consumed) {
  consumed = false;
  if (is_digit(c)) {
    code_ = std::min<uint32_t>(code_ * 10 + static_cast<uint32_t>(c - '0'), 1000);
    code_digits_ = true;
    consumed = true;
    return 0;
  }
  in_code_ = false;
  const uint32_t n = code_digits_ ? code_ : 1;
  if (n < 1 || n > 9) return 0;
  if (!mask_read_) {
    if (const int16_t rc = read_mask_(context_, mask_); rc != 0) return rc;
    mask_read_ = true;
  }
  if ((mask_ >> (n - 1)) & 1u) {
    cut_ = true;
    consumed = true;
  }
  return 0;
}

int16_t sequence_line_scan::add(char c) {
  if (length_++ == 0) first_ = c;
  last_ = c;
  if (c == '%') percent_ = true;
  if (cut_) return 0;
  if (in_code_) {
    bool consumed = false;
    if (const int16_t rc = end_skip_code(c, consumed); rc != 0) return rc;
    if (consumed) return 0;
  }
  if (comment_) {
    if (c == ')') comment_ = false;
    return 0;
  }
  switch (c) {
    case '(':
      comment_ = true;
      in_number_ = false;
      return 0;
    case '/':
      in_number_ = false;
      in_code_ = true;
      code_ = 0;
      code_digits_ = false;
      return 0;
    case 'N':
      in_number_ = true;
      number_ = no_sequence_number;
      return 0;
    default:
      break;
  }
  if (in_number_ && is_digit(c)) {
    const int64_t so_far = number_ < 0 ? 0 : number_;
    number_ = std::min(so_far * 10 + (c - '0'), sequence_number_cap);
    return 0;
  }
  in_number_ = false;
  return 0;
}

int64_t sequence_line_scan::finish() {
  const int64_t number = number_;
  *this = sequence_line_scan(read_mask_, context_);
  return number;
}

int16_t search_program_sequence(uint16_t handle, int32_t number) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (state::read_status_byte0() != memory_operation) return core::check_link_after(12);
  if (cnc_searches_itself()) return core::check_link_after(state::search_sequence_number(number));
  kv_program_numbers_o8 numbers{};
  if (state::read_program_numbers_long(handle, &numbers) != 0) return core::check_link_after(-6);
  // Room for a record as long as the upload ring's buffers, taken before the upload opens.
  std::vector<char> piece(std::clamp<uint32_t>(core::descriptor(core::ring_id::upload).buffer_size,
                                               piece_room, upload_room_limit));
  if (start_upload(numbers.running) != 0) return core::check_link_after(5);
  scan_result found;
  const int16_t scanned = scan_text(handle, number, piece, found);
  finish_upload();
  if (scanned != 0) return core::check_link_after(scanned);
  if (found.found_line < 0) return core::check_link_after(5);
  int32_t line = found.found_line - (found.opened ? 1 : 0);
  int16_t rc = state::write_exec_pointer(handle, numbers.running, pointer_by_line, &line);
  if (rc == pointer_refused && state::read_status_byte0() == memory_operation) rc = -7;
  return core::check_link_after(rc);
}

}  // namespace kelvo::programs

#define KELVO_EXPORTS_HERE_sequence_search KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
