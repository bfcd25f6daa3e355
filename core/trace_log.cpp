// The trace log: where the file lies and how much is traced come from two registry values; every
// line is one record of a ring file that the writers of all processes share under a byte-range
// lock on its header record.
#include "core/trace_log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "platform/platform.h"

namespace kelvo::core {
namespace {

constexpr std::string_view drive_key = "Software\\TORVA\\Kvlog";
constexpr std::string_view drive_value = "AlternativeDrive";
constexpr std::string_view level_key = "Software\\TORVA\\KelvoEth";
constexpr std::string_view level_value = "LogLevel";
constexpr int write_attempts = 10;

std::atomic<uint16_t> level{1};
std::mutex path_mutex;
std::string& path_storage() {
  static std::string path;
  return path;
}

std::string current_path() {
  std::lock_guard lock(path_mutex);
  return path_storage();
}

void set_path(std::string path) {
  std::lock_guard lock(path_mutex);
  path_storage() = std::move(path);
}

// A new file: blanks throughout, then the number of the first line record. The header stays
// locked meanwhile so that a writer of another process waits until the file is laid out.
void lay_out_new_file(platform::File& file) {
  const bool locked = file.lock_range(0, trace_record_size);
  std::vector<char> blanks(trace_file_size, ' ');
  file.set_size(trace_file_size);
  file.write_at(0, blanks.data(), blanks.size());
  const uint8_t header[2] = {1, 0};
  file.write_at(0, header, sizeof(header));
  if (locked) file.unlock_range(0, trace_record_size);
}

// "MM/DD/YY HH:MM:SS %08XH %08XH": local date and time, module handle, thread id.
std::string line_head() {
  const platform::LocalTime t = platform::local_time();
  char head[128];
  std::snprintf(head, sizeof(head), "%02d/%02d/%02d %02d:%02d:%02d %08XH %08XH", t.month, t.day,
                t.year % 100, t.hour, t.minute, t.second,
                static_cast<unsigned>(platform::module_handle()),
                static_cast<unsigned>(platform::current_thread_id()));
  return head;
}

int write_line(std::string line) {
  if (line.size() > trace_line_max) line.resize(trace_line_max);
  for (int attempt = 0; attempt < write_attempts; ++attempt) {
    if (write_log_record(line) == 0) return 0;
  }
  return 1;
}

bool adds_detail_words(int16_t result) {
  return result == 3 || result == 5 || result == 8 || result == 13 || result == 14;
}

}  // namespace

uint16_t trace_level() { return level.load(std::memory_order_relaxed); }
void set_trace_level(uint16_t value) { level.store(value, std::memory_order_relaxed); }

const std::string& trace_file_path() { return path_storage(); }

uint16_t read_log_level() {
  uint32_t value = 0;
  if (!platform::read_registry_dword(platform::Hive::CurrentUser, level_key, level_value, value)) {
    return 1;
  }
  // Every level from 4 on traces the same; a value beyond 16 bits stays "everything".
  return static_cast<uint16_t>(std::min<uint32_t>(value, 0xffff));
}

bool common_data_folder(std::string& folder) {
  if (platform::query_os_version().major > 5 &&
      platform::well_known_folder(platform::Folder::CommonAppData, folder)) {
    return true;
  }
  if (!platform::well_known_folder(platform::Folder::Windows, folder)) folder.clear();
  return false;
}

void open_trace_log() {
  set_path({});
  set_trace_level(1);

  uint32_t drive = 0;
  if (!platform::read_registry_dword(platform::Hive::LocalMachine, drive_key, drive_value, drive)) {
    drive = 0;
  }
  std::string folder;
  bool common = false;
  if (drive == 0) {
    common = common_data_folder(folder);
    if (common) folder = platform::join_path(folder, "TORVA");
  } else if (drive == 2) {
    if (!platform::well_known_folder(platform::Folder::DriveDRoot, folder)) folder.clear();
  } else {
    return;  // no trace file; the level stays 1
  }
  if (folder.empty()) return;
  folder = platform::join_path(folder, "kelvo");
  set_trace_level(read_log_level());

  // The name must fit the platform's path buffer with its NUL; otherwise no trace file.
  std::string file_name = platform::join_path(folder, trace_file_name);
  if (file_name.size() + 1 > platform::max_path) return;

  platform::create_directory(folder);
  if (common) platform::open_folder_to_users(folder);
  set_path(file_name);

  // An existing file is used as it is, whatever its size.
  platform::File file;
  if (file.create_new(file_name)) lay_out_new_file(file);
}

int write_log_record(std::string_view line) {
  std::array<char, trace_record_size> record;
  record.fill(' ');
  // The record always keeps its NUL: at most 255 characters are taken.
  const std::size_t length =
      std::min({line.find('\0'), line.size(), std::size_t{trace_record_size - 1}});
  std::copy_n(line.data(), length, record.data());
  record[length] = '\0';

  const std::string path = current_path();
  if (path.empty()) return 1;
  platform::File file;
  if (!file.open_existing(path)) return 1;
  if (!file.lock_range(0, trace_record_size)) return 1;

  int result = 0;
  uint8_t header[2];
  if (!file.read_at(0, header, sizeof(header))) {
    result = 1;  // no number to write at: this attempt writes nothing
  } else {
    uint32_t n = header[0] | (uint32_t{header[1]} << 8);
    // A damaged number would overwrite the header or grow the file: start the ring again.
    if (n < 1 || n > trace_last_record) n = 1;
    if (!file.write_at(uint64_t{n} * trace_record_size, record.data(), record.size())) {
      result = 1;  // the number stays, so the next attempt reuses this record
    } else {
      const uint32_t next = n >= trace_last_record ? 1 : n + 1;
      header[0] = static_cast<uint8_t>(next & 0xff);
      header[1] = static_cast<uint8_t>(next >> 8);
      if (!file.write_at(0, header, sizeof(header))) result = 1;
    }
  }
  if (!file.unlock_range(0, trace_record_size)) result = 1;
  file.close();
  return result;
}

// A line that cannot be built (no memory) is dropped like one that cannot be written.
int log_call_line(std::string_view text) noexcept try {
  if (trace_level() == 0) return 1;
  std::string line = line_head();
  line += "      ";
  line += text;
  return write_line(std::move(line));
} catch (...) {
  return 1;
}

int log_error_line(std::string_view text, int16_t result) noexcept try {
  if (trace_level() == 0) return 1;
  const connection* c = current_connection();
  const unsigned node = c != nullptr ? c->node : 0;
  const unsigned detail_number = c != nullptr ? c->detail_words[0] : 0;
  const unsigned detail_data = c != nullptr ? c->detail_words[1] : 0;

  char number[32];
  std::string line = line_head();
  std::snprintf(number, sizeof(number), " %4u ", node);
  line += number;
  line += text;
  std::snprintf(number, sizeof(number), " %d", static_cast<int>(result));
  line += number;
  if (adds_detail_words(result)) {
    std::snprintf(number, sizeof(number), " %u %u", detail_number, detail_data);
    line += number;
  }
  return write_line(std::move(line));
} catch (...) {
  return 1;
}

}  // namespace kelvo::core
