// The program directory (see programs/directory.h).
#include "programs/directory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/directory.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/program_memory.h"

namespace kelvo::programs {
namespace {

constexpr uint16_t count_table = 49;   // u16: programs x slot width
constexpr uint16_t used_table = 50;    // u32: characters in use
constexpr uint16_t number_table = 51;  // a number per slot
constexpr uint16_t chunk_table = 52;   // a first chunk per slot
constexpr uint16_t area_table = 53;    // the chunks
constexpr uint16_t time_table = 328;   // u32 packed time per slot
constexpr uint16_t size_table = 329;   // u16 chunks per slot
constexpr uint32_t slot_count_word = 0x22;
constexpr uint32_t memory_chunks_long = 0x24;
constexpr uint32_t next_chunk_field = 60;
constexpr uint32_t max_slots = 1000;  // the record readers' limit of slots and programs
constexpr uint16_t end_chunk = 0xffff;
constexpr int16_t cycle_result = core::damaged_program_code;

directory_settings settings;

bool present(const core::table_directory_entry& e) { return e.size != 0 && e.address != 0; }

// The shape of the number table in the current mode.
struct mode {
  bool o8 = core::o8_mode() != 0;
  uint32_t width() const { return o8 ? 4 : 2; }
  uint32_t highest() const { return o8 ? 99999999u : 9999u; }
  uint32_t program0() const { return o8 ? 100000000u : 10000u; }
  uint32_t mask() const { return o8 ? 0x7fffffffu : 0x7fffu; }
  uint32_t comment_column() const { return o8 ? 9 : 5; }
  // A slot's number as the record readers use it: flag bit off, program 0 as 0.
  uint32_t listed(uint32_t raw) const {
    const uint32_t v = raw & mask();
    return v == program0() ? 0 : v;
  }
  // The directory number under which find_program_current looks a listed number up.
  uint32_t stored(uint32_t number) const { return number == 0 ? program0() : number; }
};

uint32_t chars_per_chunk() { return core::byte_coded_programs() != 0 ? 60 : 80; }

// A value of `width` bytes at `offset` of a table; 0 beyond its size.
uint32_t table_value(const core::table_directory_entry& t, uint32_t offset, uint32_t width) {
  if (!present(t) || uint64_t{offset} + width > t.size) return 0;
  return width == 4   ? core::read_space_long(t.space, t.address + offset)
         : width == 2 ? core::read_space_word(t.space, t.address + offset)
                      : core::read_space_byte(t.space, t.address + offset);
}

// Program memory's size in chunks: more links than this in one chain means a cycle.
uint32_t memory_chunks() {
  if (core::config_block_size() < memory_chunks_long + 4) return 0x10000;
  return std::min<uint32_t>(core::read_config_long(memory_chunks_long), 0x10000);
}

// The chunks of the chain from `first` through table 53's area, until a next chunk of 0 or
// 0xffff; a chunk that the area does not hold ends the count. False when the chain has more
// links than program memory has chunks.
bool count_chain(uint16_t first, uint32_t& chunks) {
  const core::table_directory_entry area = core::table_entry(area_table);
  const uint32_t limit = memory_chunks();
  chunks = 0;
  uint16_t n = first;
  while (n != 0 && n != end_chunk) {
    if (!present(area) || n > limit) break;
    if (++chunks > limit) return false;
    const uint32_t at = area.address + (uint32_t{n} - 1) * core::chunk_bytes + next_chunk_field;
    n = core::read_space_word(area.space, at);
  }
  return true;
}

// The first `room` characters of the program's text from its first chunk.
std::string program_head(uint16_t first, int32_t room) {
  std::string head(static_cast<size_t>(room), '\0');
  int32_t length = room;
  core::read_program_head(first, head.data(), length);
  head.resize(static_cast<size_t>(std::clamp(length, 0, room)));
  return head;
}

// ----- the text directory -----

// The comment of the text directory: from the "(" at the comment column through the first ")"
// or LF (that character shown as ")"), at most 50 characters; "()" without a "(" there; nothing
// without any text.
std::string text_comment(const std::string& head, const mode& m) {
  if (head.empty()) return {};
  const size_t col = m.comment_column();
  if (head.size() <= col || head[col] != '(') return "()";
  std::string out;
  for (size_t i = col; i < head.size() && out.size() < 50; ++i) {
    out += head[i];
    if (head[i] == ')' || head[i] == '\n') break;
  }
  out.back() = ')';
  return out;
}

class directory_lock {
 public:
  directory_lock() : held_(core::take_current_path_lock(core::program_directory_lock) != 0) {}
  ~directory_lock() {
    if (held_) core::give_current_path_lock(core::program_directory_lock);
  }
  directory_lock(const directory_lock&) = delete;
  directory_lock& operator=(const directory_lock&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// The numbers of the non-empty slots in [first, last], as stored (flag bit kept, program 0 as
// 0), sorted: as many slots as table 49 counts programs, never beyond the slot count.
std::vector<uint32_t> numbers_in_range(const mode& m, uint32_t first, uint32_t last) {
  const core::table_directory_entry counts = core::table_entry(count_table);
  const core::table_directory_entry numbers = core::table_entry(number_table);
  const uint32_t registered = table_value(counts, 0, 2) / m.width();
  uint32_t slots = core::config_block_size() >= slot_count_word + 2
                       ? core::read_config_word(slot_count_word)
                       : 0;
  if (!present(numbers)) slots = 0;
  slots = std::min<uint32_t>(slots, numbers.size / m.width());
  std::vector<uint8_t> raw(slots * m.width());
  if (!raw.empty()) core::read_space_block(numbers.space, numbers.address, raw.data(), raw.size());
  std::vector<uint32_t> kept;
  uint32_t seen = 0;
  for (uint32_t s = 0; s < slots && seen < registered; ++s) {
    uint32_t v = 0;
    std::memcpy(&v, raw.data() + s * m.width(), m.width());
    if (v == 0) continue;
    ++seen;
    if (v == m.program0()) v = 0;
    if (v >= first && v <= last) kept.push_back(v);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

int16_t directory_text(int16_t type, int64_t first, int64_t last, uint16_t room, char* out) {
  const mode m;
  if (first < 0 || first > m.highest() || last < first) return 3;
  const auto kind = static_cast<uint16_t>(type);
  if (kind > 2) return 4;
  if (room < (kind == 1 ? 3 : 1)) return 2;

  uint32_t at = 0;
  auto put = [&](std::string_view s) {
    std::memcpy(out + at, s.data(), s.size());
    at += static_cast<uint32_t>(s.size());
  };
  if (kind == 1) put("%\n");
  int16_t rc = 0;
  {
    const directory_lock lock;
    if (!lock.held()) {
      rc = -1;
    } else {
      const uint32_t last_number = static_cast<uint32_t>(std::min<int64_t>(last, UINT32_MAX));
      for (const uint32_t n : numbers_in_range(m, static_cast<uint32_t>(first), last_number)) {
        const uint16_t chunk = core::find_program_current(m.stored(n));
        if (chunk == core::no_chunk) continue;
        std::string entry = "O" + std::to_string(n);
        if (kind != 0) entry += text_comment(program_head(chunk, 80), m);
        if (kind == 1) entry += '\n';
        if (kind == 2) {
          uint32_t chunks = 0;
          if (!count_chain(chunk, chunks)) {
            rc = cycle_result;
            break;
          }
          entry += std::to_string(uint64_t{chunks} * chars_per_chunk());
        }
        if (at + entry.size() + 1 > room) {
          rc = 2;
          break;
        }
        put(entry);
      }
    }
  }
  put("%");
  return core::check_link_exit(rc);
}

// ----- the record readers -----

// What a record reader writes of one program.
struct entry {
  uint32_t number = 0;
  uint32_t length = 0;
  std::string comment;  // with its NUL room cut by the writer
  bool timed = false;
  kv_prog_date_time modified{0, 1, 1, 0, 0, 0};
};

// The record comment: "(", what follows the "(" at the comment column up to the first ")" or
// LF (at most 48 characters), ")"; "()" without a "(" there.
std::string record_comment(const std::string& head, const mode& m) {
  const size_t col = m.comment_column();
  if (head.size() <= col || head[col] != '(') return "()";
  std::string out = "(";
  for (size_t i = col + 1; i < head.size() && out.size() < 49; ++i) {
    if (head[i] == ')' || head[i] == '\n') break;
    out += head[i];
  }
  return out + ")";
}

kv_prog_date_time unpack_time(uint32_t t) {
  return {static_cast<int16_t>(t >> 20),          static_cast<int16_t>((t >> 16) & 0xf),
          static_cast<int16_t>((t >> 11) & 0x1f), static_cast<int16_t>((t >> 6) & 0x1f),
          static_cast<int16_t>(t & 0x3f),         0};
}

// The registered numbers sorted, each with the first slot holding it (-1 when none).
struct listing {
  std::vector<uint32_t> numbers;
  std::vector<int32_t> slots;
};

listing list_programs(const mode& m, const core::table_directory_entry& numbers) {
  listing l;
  l.numbers.resize(max_slots);
  l.numbers.resize(core::list_program_numbers(l.numbers.data(), max_slots));
  l.slots.assign(l.numbers.size(), -1);
  const uint32_t slots = present(numbers) ? std::min(max_slots, numbers.size / m.width()) : 0;
  std::vector<uint8_t> raw(slots * m.width());
  if (!raw.empty()) core::read_space_block(numbers.space, numbers.address, raw.data(), raw.size());
  size_t seen = 0;
  for (uint32_t s = 0; s < slots && seen < l.numbers.size(); ++s) {
    uint32_t v = 0;
    std::memcpy(&v, raw.data() + s * m.width(), m.width());
    if ((v & m.mask()) == 0) continue;
    ++seen;
    const uint32_t n = m.listed(v);
    const auto it = std::lower_bound(l.numbers.begin(), l.numbers.end(), n);
    for (auto j = it; j != l.numbers.end() && *j == n; ++j) {
      int32_t& slot = l.slots[static_cast<size_t>(j - l.numbers.begin())];
      if (slot < 0) slot = static_cast<int32_t>(s);
    }
  }
  return l;
}

enum class start_by { number, position };

// Fills up to `count` entries through `write(index, entry)`, restarting the listing when a slot
// changes under it. `written` and `first_written` tell what the final pass wrote.
template <class Write>
int16_t read_records(int16_t type, start_by by, int32_t from, int16_t wanted, bool with_times,
                     int16_t& written, uint32_t& first_written, Write write) {
  const mode m;
  const core::table_directory_entry numbers = core::table_entry(number_table);
  const core::table_directory_entry chunks = core::table_entry(chunk_table);
  const core::table_directory_entry sizes = core::table_entry(size_table);
  const core::table_directory_entry times = core::table_entry(time_table);
  const uint32_t per_chunk = chars_per_chunk();
  for (uint32_t restarts = 0;; ++restarts) {
    if (restarts > settings.restart_limit) return -1;
    const listing l = list_programs(m, numbers);
    size_t index = 0;
    if (by == start_by::position) {
      index = static_cast<size_t>(from - 1);
      if (index >= l.numbers.size()) {
        written = 0;
        return 0;
      }
    } else {
      index = static_cast<size_t>(
          std::lower_bound(l.numbers.begin(), l.numbers.end(), static_cast<uint32_t>(from)) -
          l.numbers.begin());
    }
    written = 0;
    bool changed = false;
    for (; index < l.numbers.size() && written < wanted && !changed; ++index) {
      const uint32_t n = l.numbers[index];
      const int32_t slot = l.slots[index];
      if (slot < 0) continue;
      const uint32_t s = static_cast<uint32_t>(slot);
      const uint16_t first_chunk = static_cast<uint16_t>(table_value(chunks, s * m.width(), 2));
      if (first_chunk == end_chunk) continue;
      auto still = [&] { return m.listed(table_value(numbers, s * m.width(), m.width())) == n; };
      entry e;
      e.number = n;
      if (!still()) {
        changed = true;
        break;
      }
      if (type >= 1) e.comment = record_comment(program_head(first_chunk, 80), m);
      if (type == 2) {
        if (!still()) {
          changed = true;
          break;
        }
        uint32_t size = present(sizes) ? table_value(sizes, s * 2, 2) : 0;
        if (size == 0 && !count_chain(first_chunk, size)) return cycle_result;
        e.length = size * per_chunk;
        if (with_times && present(times)) {
          e.timed = true;
          e.modified = unpack_time(table_value(times, s * 4, 4));
        }
      }
      if (!still()) {
        changed = true;
        break;
      }
      if (written == 0) first_written = n;
      write(written, e);
      ++written;
    }
    if (!changed) return 0;
  }
}

void copy_comment(char* dst, size_t room, const std::string& s) {
  std::memset(dst, 0, room);
  std::memcpy(dst, s.data(), std::min(s.size(), room - 1));
}

// The entry checks, the number and count checks and the restarts common to the record readers.
int16_t check_range(int16_t type, int64_t first, int16_t count) {
  if (static_cast<uint16_t>(type) > 2) return 4;
  if (first < 0 || first > mode{}.highest()) return 3;
  if (count <= 0) return 2;
  return 0;
}

// The records of cnc_rdprogdir2 (16-bit numbers, refused in the 8-digit mode) and of
// cnc_rdprogdir2o8, which differ in their number's width alone.
template <class Record, class Number>
int16_t read_dir2_records(uint16_t handle, int16_t type, Number* first, int16_t* count,
                          Record* records) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if constexpr (sizeof(Number) == 2) {
    if (core::o8_mode() != 0) return 1;
  }
  if (const int16_t rc = check_range(type, *first, *count); rc != 0) return rc;
  int16_t written = 0;
  uint32_t first_written = 0;
  const int16_t rc = read_records(type, start_by::number, *first, *count, false, written,
                                  first_written, [&](int16_t i, const entry& e) {
                                    Record& r = records[i];
                                    r.number = static_cast<Number>(e.number);
                                    r.length = static_cast<int32_t>(e.length);
                                    copy_comment(r.comment, sizeof r.comment, e.comment);
                                  });
  if (rc == 0) {
    *count = written;
    if (written > 0) *first = static_cast<Number>(first_written);
  }
  return core::check_link_after(rc);
}

int16_t read_dir2(uint16_t handle, int16_t type, int16_t* first, int16_t* count,
                  kv_prog_dir2* records) {
  return read_dir2_records(handle, type, first, count, records);
}

int16_t read_dir2o8(uint16_t handle, int16_t type, int32_t* first, int16_t* count,
                    kv_prog_dir2o8* records) {
  return read_dir2_records(handle, type, first, count, records);
}

void fill_dir3(kv_prog_dir3& r, const entry& e) {
  r.number = static_cast<int32_t>(e.number);
  r.length = static_cast<int32_t>(e.length);
  r.reserved = 0;
  copy_comment(r.comment, sizeof r.comment, e.comment);
  r.modified = e.modified;
  r.unknown_time = {0, 1, 1, 0, 0, 0};
}

int16_t read_dir3(uint16_t handle, int16_t type, int32_t* first, int16_t* count,
                  kv_prog_dir3* records) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(read_dir3_records(type, *first, *count, records));
}

int16_t read_dir4(uint16_t handle, int16_t type, int32_t position, int16_t* count,
                  kv_prog_dir3* records) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (static_cast<uint16_t>(type) > 2) return 4;
  if (position < 1) return 3;
  if (*count <= 0) return 2;
  int16_t written = 0;
  uint32_t first_written = 0;
  const int16_t rc =
      read_records(type, start_by::position, position, *count, true, written, first_written,
                   [&](int16_t i, const entry& e) { fill_dir3(records[i], e); });
  if (rc == 0) *count = written;
  return core::check_link_after(rc);
}

// ----- the time directory -----

bool is_time_stamp(std::string_view s) {
  constexpr std::string_view pattern = "(???H??M??S)";
  if (s.size() != pattern.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (pattern[i] == '?' ? (s[i] < '0' || s[i] > '9') : s[i] != pattern[i]) return false;
  }
  return true;
}

// The parenthesised group from `at` up to the first ")", LF or end, closed with ")"; `end` is
// where it stopped.
std::string group_at(const std::string& head, size_t at, size_t& end) {
  end = at;
  while (end < head.size() && head[end] != ')' && head[end] != '\n') ++end;
  return head.substr(at, end - at) + ")";
}

void comment_and_time(const std::string& head, const mode& m, std::string& comment,
                      std::string& time) {
  const size_t col = m.comment_column();
  comment = time = "()";
  if (head.size() <= col || head[col] != '(') return;
  size_t end = 0;
  const std::string group1 = group_at(head, col, end);
  std::string group2;
  if (end < head.size() && head[end] == ')' && end + 1 < head.size() && head[end + 1] == '(') {
    group2 = group_at(head, end + 1, end);
  }
  if (group1.size() > 50) {
    comment = group1.substr(0, 49) + ")";
    return;
  }
  comment = group1;
  if (is_time_stamp(group1)) {
    time = group1;
  } else if (is_time_stamp(group2)) {
    time = group2;
  }
}

int16_t read_dir_time(uint16_t handle, int32_t* first, int16_t* count, kv_prog_dir_time* records) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(read_dir_time_records(*first, *count, records));
}

// ----- memory totals -----

void put_decimal(std::string& out, uint32_t v) {
  out += std::to_string(v);
  out += '\n';
}

int16_t read_program_info(int16_t type, int16_t length, void* buffer) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  if (length <= 0) return 2;
  if (type != 0 && type != 1) return 4;
  const mode m;
  const uint16_t registered =
      static_cast<uint16_t>(table_value(core::table_entry(count_table), 0, 2) / m.width());
  const bool config = core::config_block_size() >= memory_chunks_long + 4;
  const uint16_t slots = config ? core::read_config_word(slot_count_word) : 0;
  const uint32_t chunks = config ? core::read_config_long(memory_chunks_long) : 0;
  kv_prog_info info{};
  info.registered = registered;
  info.free_slots = static_cast<uint16_t>(slots - registered);
  info.used = table_value(core::table_entry(used_table), 0, 4);
  info.free_memory = chunks * chars_per_chunk() - info.used;
  if (type == 0) {
    if (length < static_cast<int16_t>(sizeof info)) return 2;
    std::memcpy(buffer, &info, sizeof info);
    return core::check_link_exit(0);
  }
  std::string text = "%\n";
  put_decimal(text, info.registered);
  put_decimal(text, info.free_slots);
  put_decimal(text, info.used);
  put_decimal(text, info.free_memory);
  text += '%';
  if (text.size() > static_cast<size_t>(length)) return 2;
  std::memcpy(buffer, text.data(), text.size());
  return core::check_link_exit(0);
}

int16_t read_directory_text(int16_t type, int32_t first, int32_t last, uint16_t length,
                            char* text) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  return directory_text(type, first, last, length, text);
}

int16_t read_directory_text16(uint16_t handle, int16_t type, uint16_t first, uint16_t last,
                              uint16_t length, char* text) {
  if (const int16_t rc = core::refuse_o8_mode(handle); rc != 0) return rc;
  return directory_text(type, first, last, length, text);
}

}  // namespace

directory_settings& directory_config() { return settings; }
void reset_directory_config() { settings = directory_settings{}; }

int16_t read_dir3_records(int16_t type, int32_t& first, int16_t& count, kv_prog_dir3* records) {
  if (const int16_t rc = check_range(type, first, count); rc != 0) return rc;
  int16_t written = 0;
  uint32_t first_written = 0;
  const int16_t rc =
      read_records(type, start_by::number, first, count, true, written, first_written,
                   [&](int16_t i, const entry& e) { fill_dir3(records[i], e); });
  if (rc == 0) {
    count = written;
    if (written > 0) first = static_cast<int32_t>(first_written);
  }
  return rc;
}

int16_t read_dir_time_records(int32_t& first, int16_t& count, kv_prog_dir_time* records) {
  const mode m;
  if (first < 0 || static_cast<uint32_t>(first) > m.highest()) return 3;
  if (count <= 0) return 2;
  std::vector<uint32_t> numbers(max_slots);
  numbers.resize(core::list_program_numbers(numbers.data(), max_slots));
  auto it = std::lower_bound(numbers.begin(), numbers.end(), static_cast<uint32_t>(first));
  int16_t written = 0;
  for (; it != numbers.end() && written < count; ++it) {
    const uint16_t chunk = core::find_program_current(m.stored(*it));
    if (chunk == core::no_chunk) continue;
    std::string comment, time;
    comment_and_time(program_head(chunk, 79), m, comment, time);
    kv_prog_dir_time& r = records[written];
    r.number = static_cast<int32_t>(*it);
    copy_comment(r.comment, sizeof r.comment, comment);
    copy_comment(r.time, sizeof r.time, time);
    if (written == 0) first = r.number;
    ++written;
  }
  count = written;
  return 0;
}

}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_directory KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
