#include "sim/data_server_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace ds = data_server;
namespace df = ds_files;

constexpr uint16_t directory_attribute = 0x10;

// A text into a field of `size` bytes: cut to size - 1 characters and NUL-filled.
std::vector<uint8_t> field(const std::string& text, uint32_t size) {
  std::vector<uint8_t> bytes(size, 0);
  std::copy_n(text.begin(), std::min<size_t>(text.size(), size - 1), bytes.begin());
  return bytes;
}

bool is_started(uint16_t code) {
  switch (code) {
    case df::get_host_file:
    case df::put_disk_file:
    case df::delete_disk_file:
    case df::copy_disk_file:
    case df::get_host_files:
    case df::put_disk_files:
    case df::get_host_list:
    case df::put_disk_list:
    case df::delete_disk_list:
      return true;
    default:
      return false;
  }
}

// The bytes of a file declared by its size alone: capitals in lines of 64.
std::vector<uint8_t> made_up_text(uint32_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i)
    bytes[i] = i % 64 == 63 ? '\n' : static_cast<uint8_t>('A' + i % 26);
  return bytes;
}

// A program of exactly `size` bytes: its head, numbered blocks, blanks, then its end.
std::vector<uint8_t> disk_program(const std::string& head, uint32_t size) {
  const std::string tail = "M30\n%\n";
  std::string text = head;
  char block[24];
  for (int n = 1;; ++n) {
    std::snprintf(block, sizeof block, "N%04dG01X%d.F200\n", n % 10000, n % 10);
    if (text.size() + std::strlen(block) + tail.size() > size) break;
    text += block;
  }
  text.append(size - std::min<size_t>(size, text.size() + tail.size()), ' ');
  text += tail;
  return {text.begin(), text.end()};
}

std::string parent_of(const std::string& directory) {
  const size_t slash = directory.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : directory.substr(0, slash);
}

}  // namespace

DataServerFiles::DataServerFiles(DataServerDisk decl) : s_(std::move(decl)) {
  s_.directories.try_emplace("/");
  if (!s_.directories.contains(s_.current)) s_.current = "/";
  for (auto& [path, list] : s_.directories)
    for (DiskFile& f : list)
      if (!f.data.empty()) f.size = static_cast<uint32_t>(f.data.size());
}

void DataServerFiles::install(const std::shared_ptr<DataServerFiles>& files, DataServerCnc& ds) {
  const uint16_t codes[] = {
      df::get_host_file,       df::put_disk_file,         df::delete_disk_file,
      df::disk_info,           df::disk_directory,        df::rename_disk_file,
      df::copy_disk_file,      df::format_disk,           df::check_disk,
      df::get_host_files,      df::put_disk_files,        df::delete_host_file,
      df::host_directory,      df::host_directory_detail, df::write_host_number,
      df::get_host_list,       df::put_disk_list,         df::delete_disk_list,
      df::m198_disk_directory, df::m198_set_host,         df::dnc_set_disk_file,
      df::dnc_set_host_file,   df::make_directory,        df::change_directory,
      df::delete_directory};
  for (uint16_t code : codes)
    ds.on_command(code, [files](DataServerBlock& b, uint16_t c) { return files->command(b, c); });
  DataServerBlock b = ds.block();
  std::lock_guard lock(files->mutex_);
  files->lay_fields(b);
}

std::vector<DiskFile> DataServerFiles::files(const std::string& directory) const {
  std::lock_guard lock(mutex_);
  const auto it = s_.directories.find(directory);
  return it != s_.directories.end() ? it->second : std::vector<DiskFile>{};
}
bool DataServerFiles::has_directory(const std::string& directory) const {
  std::lock_guard lock(mutex_);
  return s_.directories.contains(directory);
}
std::string DataServerFiles::current() const {
  std::lock_guard lock(mutex_);
  return s_.current;
}
std::vector<HostFile> DataServerFiles::host_files() const {
  std::lock_guard lock(mutex_);
  return s_.host_files;
}
uint16_t DataServerFiles::host_number() const {
  std::lock_guard lock(mutex_);
  return s_.host_number;
}
void DataServerFiles::set_run_ms(uint32_t ms) {
  std::lock_guard lock(mutex_);
  s_.run_ms = ms;
}

std::optional<std::vector<uint8_t>> DataServerFiles::read_file(const std::string& name) const {
  std::lock_guard lock(mutex_);
  const DiskFile* f = disk_file(name);
  if (f == nullptr) return std::nullopt;
  return f->data.empty() ? made_up_text(f->size) : f->data;
}

void DataServerFiles::write_file(const std::string& name, std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  const auto size = static_cast<uint32_t>(bytes.size());
  if (DiskFile* f = disk_file(name)) {
    f->size = size;
    f->data = std::move(bytes);
  } else {
    s_.directories[s_.current].push_back(
        {.name = name, .size = size, .date = "2026-12-29 08:00", .data = std::move(bytes)});
  }
}

uint16_t DataServerFiles::copy_from_host(const std::string& host, const std::string& disk) {
  std::lock_guard lock(mutex_);
  const HostFile* from = host_file(host);
  if (from == nullptr) return df::not_found;
  const std::string name = disk.empty() ? host : disk;
  if (DiskFile* f = disk_file(name)) {
    f->size = from->size;
    f->data.clear();  // the host's file, known by its size
  } else {
    s_.directories[s_.current].push_back({.name = name, .size = from->size});
  }
  return ds::success;
}

uint16_t DataServerFiles::copy_to_host(const std::string& disk, const std::string& host) {
  std::lock_guard lock(mutex_);
  const DiskFile* from = disk_file(disk);
  if (from == nullptr) return df::not_found;
  const std::string name = host.empty() ? disk : host;
  if (HostFile* f = host_file(name))
    f->size = from->size;
  else
    s_.host_files.push_back({name, from->size});
  return ds::success;
}

uint16_t DataServerFiles::remove(const std::string& disk) {
  std::lock_guard lock(mutex_);
  if (disk_file(disk) == nullptr) return df::not_found;
  std::erase_if(s_.directories[s_.current], [&](const DiskFile& f) { return f.name == disk; });
  return ds::success;
}

std::optional<std::vector<DiskFile>> DataServerFiles::listing(const std::string& directory) const {
  std::lock_guard lock(mutex_);
  const auto it = s_.directories.find(resolve(directory));
  if (it == s_.directories.end()) return std::nullopt;
  return it->second;
}

void DataServerFiles::format() {
  std::lock_guard lock(mutex_);
  s_.directories = {{"/", {}}};
  s_.current = "/";
}

std::string DataServerFiles::resolve(const std::string& name) const {
  if (name.empty()) return s_.current;
  std::string path =
      name.front() == '/' ? name : (s_.current == "/" ? "/" : s_.current + "/") + name;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

DiskFile* DataServerFiles::disk_file(const std::string& name) {
  std::vector<DiskFile>& list = s_.directories[s_.current];
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const DiskFile& f) { return f.name == name; });
  return it != list.end() ? &*it : nullptr;
}

const DiskFile* DataServerFiles::disk_file(const std::string& name) const {
  const auto dir = s_.directories.find(s_.current);
  if (dir == s_.directories.end()) return nullptr;
  const std::vector<DiskFile>& list = dir->second;
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const DiskFile& f) { return f.name == name; });
  return it != list.end() ? &*it : nullptr;
}

HostFile* DataServerFiles::host_file(const std::string& name) {
  const auto it = std::find_if(s_.host_files.begin(), s_.host_files.end(),
                               [&](const HostFile& f) { return f.name == name; });
  return it != s_.host_files.end() ? &*it : nullptr;
}

CommandReply DataServerFiles::started(uint16_t result) const {
  if (result != ds::success || s_.run_ms == 0) return CommandReply::done(result);
  return CommandReply::after(s_.run_ms, result);
}

void DataServerFiles::lay_fields(DataServerBlock& b) const {
  b.set_word(df::host_number, s_.host_number);
  b.set_bytes(df::m198_directory, field(s_.m198_directory, df::m198_directory_size));
  b.set_word(df::m198_host, s_.m198_host);
  b.set_bytes(df::dnc_disk_file, field(s_.dnc_disk_file, df::dnc_disk_file_size));
  b.set_word(df::dnc_host_number, s_.dnc_host_number);
  b.set_bytes(df::dnc_host_file, field(s_.dnc_host_file, df::dnc_host_file_size));
}

void DataServerFiles::list_disk(DataServerBlock& b, const std::string& directory) const {
  // Subdirectories first, then the files.
  std::vector<DiskFile> entries;
  const std::string prefix = directory == "/" ? "/" : directory + "/";
  for (const auto& [path, list] : s_.directories) {
    if (path == directory || !path.starts_with(prefix)) continue;
    if (path.find('/', prefix.size()) != std::string::npos) continue;
    entries.push_back({.name = path.substr(prefix.size()), .attributes = directory_attribute});
  }
  const auto& list = s_.directories.at(directory);
  entries.insert(entries.end(), list.begin(), list.end());
  b.set_long(df::hdd_total, static_cast<uint32_t>(entries.size()));
  const uint32_t first = b.long_at(df::hdd_first);
  const uint32_t wanted = std::min<uint32_t>(b.word(df::hdd_wanted), df::entries_limit);
  for (uint32_t i = 0; i < wanted; ++i) {
    const uint32_t at = df::hdd_entries + df::hdd_entry_size * i;
    const bool present = first < entries.size() && i < entries.size() - first;
    const DiskFile e = present ? entries[first + i] : DiskFile{};
    b.set_bytes(at + df::entry_name, field(e.name, df::entry_name_size));
    if (!present) break;
    b.set_bytes(at + df::entry_text2, field(e.date, df::entry_text2_size));
    b.set_word(at + df::entry_value16, e.attributes);
    b.set_long(at + df::entry_value32, e.size);
    b.set_bytes(at + df::entry_text3,
                field(e.attributes & directory_attribute ? "DIR" : "FILE", df::entry_text3_size));
  }
}

void DataServerFiles::list_host(DataServerBlock& b, bool detail) const {
  b.set_long(df::host_total, static_cast<uint32_t>(s_.host_files.size()));
  const uint32_t first = b.long_at(df::host_first);
  const uint32_t wanted = std::min<uint32_t>(b.word(df::host_wanted), df::entries_limit);
  for (uint32_t i = 0; i < wanted; ++i) {
    const bool present = first < s_.host_files.size() && i < s_.host_files.size() - first;
    std::string text;
    if (present) {
      const HostFile& f = s_.host_files[first + i];
      text = detail ? f.name + " " + std::to_string(f.size) : f.name;
    }
    b.set_bytes(df::host_entries + df::host_entry_size * i, field(text, df::host_entry_size));
    if (!present) break;
  }
}

CommandReply DataServerFiles::command(DataServerBlock& b, uint16_t code) {
  std::lock_guard lock(mutex_);
  const std::string name1 = b.text(ds::name1, ds::name1_size);
  const std::string name2 = b.text(ds::name2, ds::name2_size);
  uint16_t result = ds::success;
  std::vector<DiskFile>& here = s_.directories[s_.current];
  auto put_on_host = [&](const std::string& name, uint32_t size) {
    if (HostFile* f = host_file(name))
      f->size = size;
    else
      s_.host_files.push_back({name, size});
  };
  // A file from the host holds its size of made-up text; a copy on the disk, the bytes copied.
  auto put_on_disk = [&](const std::string& name, uint32_t size, std::vector<uint8_t> data = {}) {
    if (DiskFile* f = disk_file(name)) {
      f->size = size;
      f->data = std::move(data);
    } else {
      here.push_back(
          {.name = name, .size = size, .date = "2026-12-29 08:00", .data = std::move(data)});
    }
  };
  auto erase_disk = [&](const std::string& name) {
    if (disk_file(name) == nullptr) return df::not_found;
    std::erase_if(here, [&](const DiskFile& f) { return f.name == name; });
    return ds::success;
  };
  switch (code) {
    case df::get_host_file:
    case df::get_host_list:
      if (const HostFile* f = host_file(name1))
        put_on_disk(name2.empty() ? name1 : name2, f->size);
      else
        result = df::not_found;
      break;
    case df::put_disk_file:
    case df::put_disk_list:
      if (const DiskFile* f = disk_file(name2))
        put_on_host(name1.empty() ? name2 : name1, f->size);
      else
        result = df::not_found;
      break;
    case df::delete_disk_file:
    case df::delete_disk_list:
      result = erase_disk(name2);
      break;
    case df::get_host_files: {  // every host file whose name begins with name 1
      const std::vector<HostFile> host = s_.host_files;
      int n = 0;
      for (const HostFile& f : host)
        if (f.name.starts_with(name1)) put_on_disk(f.name, f.size), ++n;
      if (n == 0) result = df::not_found;
      break;
    }
    case df::put_disk_files: {
      const std::vector<DiskFile> disk = here;
      int n = 0;
      for (const DiskFile& f : disk)
        if (f.name.starts_with(name2)) put_on_host(f.name, f.size), ++n;
      if (n == 0) result = df::not_found;
      break;
    }
    case df::copy_disk_file:
    case df::rename_disk_file: {
      DiskFile* from = disk_file(name1);
      if (from == nullptr)
        result = df::not_found;
      else if (name2.empty() || disk_file(name2) != nullptr)
        result = df::exists;
      else if (code == df::rename_disk_file)
        from->name = name2;
      else
        put_on_disk(name2, from->size, from->data);  // copied before the list grows
      break;
    }
    case df::disk_info: {
      uint32_t used = 0;
      uint32_t count = 0;
      for (const auto& [path, list] : s_.directories)
        for (const DiskFile& f : list) used += f.size, ++count;
      b.set_long(df::hdd_total, count);
      b.set_long(df::hdd_info_second, df::disk_capacity - std::min(used, df::disk_capacity));
      b.set_long(df::hdd_info_third, used);
      b.set_bytes(df::hdd_info_text, field(s_.volume, df::hdd_info_text_size));
      break;
    }
    case df::disk_directory: {
      const std::string dir = resolve(name2);
      if (!s_.directories.contains(dir))
        result = df::not_found;
      else
        list_disk(b, dir);
      break;
    }
    case df::format_disk:
      s_.directories = {{"/", {}}};
      s_.current = "/";
      break;
    case df::check_disk:
      break;
    case df::delete_host_file:
      if (host_file(name1) == nullptr)
        result = df::not_found;
      else
        std::erase_if(s_.host_files, [&](const HostFile& f) { return f.name == name1; });
      break;
    case df::host_directory:
    case df::host_directory_detail:
      list_host(b, code == df::host_directory_detail);
      break;
    case df::write_host_number: {
      const uint16_t n = b.word(df::host_number);
      if (n < 1 || n > s_.hosts)
        result = df::bad_host;
      else
        s_.host_number = n;
      break;
    }
    case df::m198_disk_directory:
      s_.m198_directory = s_.current;
      break;
    case df::m198_set_host:
      s_.m198_host = s_.host_number;
      break;
    case df::dnc_set_disk_file:
      if (disk_file(name2) == nullptr)
        result = df::not_found;
      else
        s_.dnc_disk_file = name2;
      break;
    case df::dnc_set_host_file:
      s_.dnc_host_file = name1;
      s_.dnc_host_number = s_.host_number;
      break;
    case df::make_directory: {
      const std::string dir = resolve(name2);
      if (s_.directories.contains(dir))
        result = df::exists;
      else if (name2.empty() || !s_.directories.contains(parent_of(dir)))
        result = df::not_found;
      else
        s_.directories[dir];
      break;
    }
    case df::change_directory: {
      const std::string dir = name2 == ".." ? parent_of(s_.current) : resolve(name2);
      if (!s_.directories.contains(dir))
        result = df::not_found;
      else
        s_.current = dir;
      break;
    }
    case df::delete_directory: {
      const std::string dir = resolve(name2);
      const std::string prefix = dir + "/";
      if (dir == "/" || !s_.directories.contains(dir)) {
        result = df::not_found;
      } else if (!s_.directories[dir].empty() ||
                 std::any_of(s_.directories.begin(), s_.directories.end(),
                             [&](const auto& d) { return d.first.starts_with(prefix); })) {
        result = df::not_empty;
      } else {
        s_.directories.erase(dir);
        if (s_.current == dir) s_.current = parent_of(dir);
      }
      break;
    }
    default:
      result = ds::unknown_command;
  }
  lay_fields(b);
  return is_started(code) ? started(result) : CommandReply::done(result);
}

void add_data_server_files_data(Machine& m) {
  if (m.kind != Preset::mill && m.kind != Preset::loader) return;
  DataServerDisk disk;
  disk.directories = {{"/",
                       {{.name = "O1000.NC",
                         .date = "2026-11-02 09:15",
                         .data = disk_program("%\nO1000(DISK PART)\nG90G54G00X0Y0\n", 1200)},
                        {.name = "O2000.NC", .size = 5400, .date = "2026-11-20 14:40"},
                        {.name = "FIXTURE.TXT", .size = 300, .date = "2026-12-01 07:05"}}},
                      {"/WORK", {{.name = "O3000.NC", .size = 880, .date = "2026-12-10 11:30"}}}};
  disk.host_files = {{"PART1.NC", 2048}, {"PART2.NC", 4096}};
  disk.dnc_disk_file = "O1000.NC";
  disk.dnc_host_file = "PART1.NC";
  m.data_server_disk = std::move(disk);
}

std::shared_ptr<DataServerFiles> data_server_files_of(const Machine& machine) {
  if (!machine.data_server_disk) return nullptr;
  return std::make_shared<DataServerFiles>(*machine.data_server_disk);
}

}  // namespace kelvo::sim
