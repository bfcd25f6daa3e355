// The scenario kinds of the data server's disk and host: files on the disk (in a directory,
// made when missing) or on the host, and the disk's settings (current directory, hosts, the
// names of DNC operation and M198, how long a started command runs). Both need a machine with
// a data server (the machining centre or the loader machine).
#include "sim/cnc_layout.h"
#include "sim/data_server_files.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

constexpr size_t name_limit = 63;  // the disk's name field
constexpr size_t host_name_limit = 127;

DataServerDisk& disk_of(const Checker& check, Machine& m, const toml::table& t) {
  if (!m.data_server_disk) check.fail(t, "the machine has no data server");
  return *m.data_server_disk;
}

std::string directory_of(const Checker& check, const toml::table& t, const char* key) {
  std::string dir = check.ascii(t, key, name_limit).value_or("/");
  if (dir.empty() || dir.front() != '/') check.fail(t, std::string(key) + " must begin with '/'");
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// A file: on the host with `host = true`, else on the disk in `directory` (default "/"), with
// either a size (of made-up text) or its text.
void read_ds_file(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"name", "size", "text", "date", "directory", "host"});
  DataServerDisk& disk = disk_of(check, m, t);
  const bool host = check.optional_bool(t, "host").value_or(false);
  const std::optional<std::string> name =
      check.ascii(t, "name", host ? host_name_limit : name_limit);
  if (!name || name->empty()) check.fail(t, "a file needs a name");
  const auto size = static_cast<uint32_t>(
      check.optional_integer(t, "size", 0, ds_files::disk_capacity).value_or(0));
  if (host) {
    if (t.contains("directory") || t.contains("date") || t.contains("text"))
      check.fail(t, "a host file has a name and a size");
    disk.host_files.push_back({*name, size});
    return;
  }
  const std::string dir = directory_of(check, t, "directory");
  for (std::string parent = dir; parent != "/";) {  // the directory and its parents
    disk.directories.try_emplace(parent);
    parent = parent.substr(0, std::max<size_t>(parent.rfind('/'), 1));
  }
  const std::optional<std::string> text = check.optional_string(t, "text");
  if (text && t.contains("size")) check.fail(t, "a disk file has a size or a text, not both");
  if (text && text->size() > ds_files::disk_capacity) check.fail(t, "the text outgrows the disk");
  disk.directories[dir].push_back(
      {.name = *name,
       .size = text ? static_cast<uint32_t>(text->size()) : size,
       .date = check.ascii(t, "date", 79).value_or(""),
       .data = text ? std::vector<uint8_t>(text->begin(), text->end()) : std::vector<uint8_t>{}});
}

void read_ds_disk(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"current", "hosts", "host_number", "volume", "dnc_disk_file", "dnc_host_file",
                 "m198_directory", "run_ms", "empty"});
  DataServerDisk& disk = disk_of(check, m, t);
  if (check.optional_bool(t, "empty").value_or(false)) {
    disk.directories = {{"/", {}}};
    disk.host_files.clear();
  }
  if (t.contains("current")) {
    disk.current = directory_of(check, t, "current");
    disk.directories.try_emplace(disk.current);
  }
  if (auto n = check.optional_integer(t, "hosts", 1, 99)) disk.hosts = static_cast<uint16_t>(*n);
  if (auto n = check.optional_integer(t, "host_number", 1, disk.hosts))
    disk.host_number = disk.m198_host = disk.dnc_host_number = static_cast<uint16_t>(*n);
  if (auto v = check.ascii(t, "volume", 31)) disk.volume = *v;
  if (auto v = check.ascii(t, "dnc_disk_file", 31)) disk.dnc_disk_file = *v;
  if (auto v = check.ascii(t, "dnc_host_file", 255)) disk.dnc_host_file = *v;
  if (t.contains("m198_directory")) disk.m198_directory = directory_of(check, t, "m198_directory");
  if (auto n = check.optional_integer(t, "run_ms", 0, 600000))
    disk.run_ms = static_cast<uint32_t>(*n);
}

}  // namespace

std::span<const Kind> data_server_files_kinds() {
  static constexpr Kind kinds[] = {{"ds_disk", read_ds_disk, true}, {"ds_file", read_ds_file}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
