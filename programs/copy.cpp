// Program copy: cnc_copyprog and cnc_pdf_copy. The library copies a program itself: it decodes
// the source from the CNC's program memory, puts the destination's number into the first line
// and downloads the text again as a typed download of an NC program (type 0).
//
// While the source is open the connection's upload flag is set, holding the phase of the
// reading (1 opened, 2 the leading LF produced), so that no upload starts on the connection and
// its handle is not freed meanwhile. The flag and the program reader are given back on every
// path, a raised link error included.
#include "programs/copy.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/parameters.h"
#include "core/program_memory.h"
#include "kelvo32.h"
#include "programs/program_names.h"
#include "programs/typed_download.h"
#include "programs/wait_bound.h"

namespace kelvo::programs {
namespace {

constexpr uint16_t mode_param = 9964;  // bit 6: 8-digit program numbers
constexpr uint8_t eight_digit_bit = 0x40;
constexpr int32_t highest_number = 9999;
constexpr int32_t highest_number_o8 = 99999999;
constexpr uint32_t program0_number = 10000;  // where the CNC keeps program 0
constexpr uint32_t program0_number_o8 = 100000000;
constexpr int16_t program_type = 0;  // the typed download's type of an NC program

constexpr int32_t piece_size = 256;  // characters read from the source, and sent, at a time

// The copy's own reasons for 5, in the first detail word.
constexpr uint16_t detail_source = 1;       // out of range, not registered, or not readable
constexpr uint16_t detail_destination = 2;  // out of range
constexpr uint16_t detail_same = 14;        // source and destination are one program

// The upload flag's phases while the copy reads.
constexpr uint8_t phase_opened = 1;
constexpr uint8_t phase_text = 2;

// The copy's detail number for a download the CNC rejected with `cnc_detail`.
uint16_t rejection_detail(uint16_t cnc_detail) {
  switch (cnc_detail) {
    case 1:
      return 3;
    case 2:
      return 12;
    case 3:
      return 13;
    case 4:
      return 14;
    case 5:
      return 15;
    default:
      return 0;
  }
}

int16_t refuse(uint16_t detail) {
  core::set_detail_number(detail);
  core::set_detail_data(0);
  return 5;
}

// A rejection of the download (status 5): its CNC detail turned into the copy's.
int16_t rejected_download() {
  return refuse(rejection_detail(core::current_connection()->detail_words[0]));
}

// The source program opened for reading, with the connection's upload flag as its phase. The
// reader is closed by close() or, on any other way out, by the destructor.
class source_reader {
 public:
  source_reader() = default;
  source_reader(const source_reader&) = delete;
  source_reader& operator=(const source_reader&) = delete;
  ~source_reader() {
    if (!open_) return;
    core::current_connection()->upload_active = 0;
    core::close_program();
  }

  bool open(uint32_t number) {
    if (core::open_program(number) != 0) return false;
    core::current_connection()->upload_active = phase_opened;
    open_ = true;
    return true;
  }

  // The next piece of at most piece_size characters: LF first, then the decoded text up to its
  // closing "%" or the end of its chain. 0 with `count` 0 once the text is through.
  int16_t next(char* buffer, int32_t& count) {
    count = 0;
    if (done_) return 0;
    core::connection& c = *core::current_connection();
    if (c.upload_active == phase_opened) {
      buffer[count++] = '\n';
      c.upload_active = phase_text;
    }
    int32_t decoded = piece_size - count;
    const int16_t rc = core::read_open_program(buffer + count, decoded);
    if (rc != 0) return rc;
    if (decoded < piece_size - count || (decoded > 0 && buffer[count + decoded - 1] == '%'))
      done_ = true;
    count += decoded;
    return 0;
  }

  // Upload flag 0 and the reader closed: 0, or 1 when the flag was no longer set or no program
  // was open.
  int16_t close() {
    open_ = false;
    core::connection& c = *core::current_connection();
    const bool flagged = c.upload_active != 0;
    c.upload_active = 0;
    const int16_t rc = core::close_program();
    return flagged ? rc : int16_t{1};
  }

 private:
  bool open_ = false;
  bool done_ = false;
};

// Hands `count` characters to the typed download's data step. A full ring is tried again after
// a poll, and given up with 13 once the CNC has taken nothing for the CNC time-out.
int16_t send_text(const char* data, int32_t count) {
  int32_t sent = 0;
  progress_bound bound;
  while (sent < count) {
    int32_t length = count - sent;
    const int16_t rc = put_typed_download_data(&length, data + sent);
    if (rc != 0 && rc != 10) return rc == 5 ? rejected_download() : rc;
    if (rc == 0 && length > 0) {
      sent += length;
      continue;
    }
    if (!bound.pause([&] { return static_cast<uint32_t>(sent); })) return 13;
  }
  return 0;
}

// The text on its way to the download: a blank goes before every LF or "%" that ends an even
// count of characters since the last one, and the characters go out piece_size at a time. The
// first failure of the download stops it, and every later call answers it.
class output_buffer {
 public:
  int16_t put(char ch) {
    const bool ends = ch == '\n' || ch == '%';
    if (ends && since_end_ % 2 == 0) push(' ');
    push(ch);
    since_end_ = ends ? 0 : since_end_ + 1;
    return result_;
  }
  int16_t flush() {
    if (result_ == 0 && fill_ > 0) result_ = send_text(buffer_.data(), fill_);
    fill_ = 0;
    return result_;
  }

 private:
  void push(char ch) {
    if (result_ != 0) return;
    buffer_[fill_++] = ch;
    if (fill_ == piece_size) flush();
  }

  std::array<char, piece_size> buffer_{};
  int32_t fill_ = 0;
  uint32_t since_end_ = 0;
  int16_t result_ = 0;
};

// True when the first piece (LF, then the source's text) begins with "O" and exactly `digits`
// digits: the digits the destination's number replaces.
bool numbered_first_line(const char* piece, int32_t count, int digits) {
  if (count < 2 + digits || piece[1] != 'O') return false;
  for (int i = 0; i < digits; ++i) {
    if (piece[2 + i] < '0' || piece[2 + i] > '9') return false;
  }
  return count == 2 + digits || piece[2 + digits] < '0' || piece[2 + digits] > '9';
}

// The download of the source's text under the destination's number, its first piece read
// already. The result of the data steps, or of the end when it fails.
int16_t download_copy(source_reader& reader, char* piece, int32_t count) {
  if (const int16_t rc = start_typed_download(program_type); rc != 0) return rc;
  output_buffer out;
  int16_t result = 0;
  for (;;) {
    for (int32_t i = 0; i < count && result == 0; ++i) result = out.put(piece[i]);
    if (result != 0) break;
    if (const int16_t rc = reader.next(piece, count); rc != 0) {
      result = rc == core::damaged_program_code ? refuse(detail_source) : rc;
      break;
    }
    if (count == 0) {
      result = out.flush();
      break;
    }
  }
  const int16_t end = end_typed_download();
  if (end == 5) return rejected_download();
  return end != 0 ? end : result;
}

int16_t copy_call(uint16_t handle, int32_t source, int32_t destination) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(copy_program(source, destination));
}

// The names' numbers; 5 with nothing sent for a name that names no stored program.
int16_t copy_named(uint16_t handle, const char* source, const char* destination) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int32_t from = 0;
  int32_t to = 0;
  if (!stored_program_number(source, from)) return refuse(detail_source);
  if (!stored_program_number(destination, to)) return refuse(detail_destination);
  return core::check_link_after(copy_program(from, to));
}

}  // namespace

int16_t copy_program(int32_t source, int32_t destination) {
  if (const int16_t rc = core::check_program_protect(source, 0); rc != 0) return rc;
  uint8_t mode = 0;
  if (core::read_param_byte(mode_param, mode) != 0) mode = 0;
  const bool o8 = (mode & eight_digit_bit) != 0;
  const int32_t highest = o8 ? highest_number_o8 : highest_number;

  // A reading open already (an upload of the connection) is not the copy's to take over.
  if (source < 0 || source > highest || core::current_connection()->upload_active != 0)
    return refuse(detail_source);
  source_reader reader;
  const uint32_t stored =
      source == 0 ? (o8 ? program0_number_o8 : program0_number) : static_cast<uint32_t>(source);
  if (!reader.open(stored)) return refuse(detail_source);
  if (source == destination) return refuse(detail_same);
  if (destination < 0 || destination > highest) return refuse(detail_destination);

  // The first line must hold the number's digits exactly, or the new number would overwrite
  // other text; checked before anything reaches the CNC.
  std::array<char, piece_size> piece{};
  int32_t count = 0;
  if (reader.next(piece.data(), count) != 0) return refuse(detail_source);
  const int digits = o8 ? 8 : 4;
  if (!numbered_first_line(piece.data(), count, digits)) return refuse(detail_source);
  std::array<char, 12> number{};
  std::snprintf(number.data(), number.size(), o8 ? "%08d" : "%04d", static_cast<int>(destination));
  std::memcpy(piece.data() + 2, number.data(), static_cast<size_t>(digits));

  const int16_t result = download_copy(reader, piece.data(), count);
  const int16_t closed = reader.close();
  return closed != 0 ? closed : result;
}

}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_copy KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
