// The data server's disk and the host computer behind the command word: the files of the disk
// by directory, its current directory, the host's files and its numbered hosts, and the names
// the CNC keeps for DNC operation and M198 (the direct-read fields of the data-server block).
//
//   auto files = std::make_shared<sim::DataServerFiles>(sim::DataServerDisk{
//       .directories = {{"/", {{.name = "O1000", .size = 1200}}}},
//       .host_files = {{.name = "PART1.NC", .size = 800}}});
//   files->install(*ds);  // the command handlers on the DataServerCnc, the fields laid
//
// Directory names are absolute ("/WORK") or relative to the current directory ("WORK"); an
// empty one is the current directory. File names are taken as the name fields hold them. The
// copies and deletions take effect when they start and then run for DataServerDisk::run_ms (0: they
// end at once); a cancel stops them with the stopped word. Errors answer the ds_files error values.
// Every value read from the block is cut to its field: a listing delivers at most 32 entries.
//
// The disk is also the one that transfer channel 1 reads and writes (sim/ds_channel_handlers.h):
// read_file and write_file take the current directory's files by the commands' name rules. A
// file declared by its size alone holds that many bytes of a made-up text (capitals in lines of
// 64); one declared with its bytes holds them, its size following them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/data_server_handlers.h"

namespace kelvo::sim {

struct DiskFile {
  std::string name{};
  uint32_t size = 0;
  std::string date{};  // the entry's second text
  uint16_t attributes = 0;
  std::vector<uint8_t> data{};  // its bytes; empty with a size above 0: the made-up text
};

struct HostFile {
  std::string name{};
  uint32_t size = 0;
};

// The disk, the host and the DNC and M198 names of a simulated data server.
struct DataServerDisk {
  std::map<std::string, std::vector<DiskFile>> directories{{"/", {}}};  // "/" always there
  std::string current = "/";
  std::vector<HostFile> host_files{};
  uint16_t hosts = 3;  // host numbers 1 to hosts
  uint16_t host_number = 1;
  std::string volume = "DS-DISK";
  std::string m198_directory = "/";
  uint16_t m198_host = 1;
  std::string dnc_disk_file{};
  uint16_t dnc_host_number = 1;
  std::string dnc_host_file{};
  uint32_t run_ms = 0;  // how long a started command runs
};

class DataServerFiles {
 public:
  explicit DataServerFiles(DataServerDisk decl);

  // Registers the command handlers on `ds` (which keeps this model alive) and lays the
  // direct-read fields.
  static void install(const std::shared_ptr<DataServerFiles>& files, DataServerCnc& ds);

  std::vector<DiskFile> files(const std::string& directory) const;
  bool has_directory(const std::string& directory) const;
  std::string current() const;
  std::vector<HostFile> host_files() const;
  uint16_t host_number() const;
  void set_run_ms(uint32_t ms);

  // The bytes of the current directory's file `name`, none when it has no such file.
  std::optional<std::vector<uint8_t>> read_file(const std::string& name) const;
  // Puts the file into the current directory, replacing one of the same name.
  void write_file(const std::string& name, std::vector<uint8_t> bytes);
  // The cnc_dtsv* side's file operations, in the current directory: ds::success, or
  // ds_files::not_found when the file to copy or remove is not there.
  uint16_t copy_from_host(const std::string& host, const std::string& disk);
  uint16_t copy_to_host(const std::string& disk, const std::string& host);
  uint16_t remove(const std::string& disk);
  // The files of a directory named as the commands name it (empty: the current one); nothing
  // when there is no such directory.
  std::optional<std::vector<DiskFile>> listing(const std::string& directory) const;
  void format();

 private:
  CommandReply command(DataServerBlock& b, uint16_t code);
  CommandReply started(uint16_t result) const;
  std::string resolve(const std::string& name) const;
  DiskFile* disk_file(const std::string& name);
  const DiskFile* disk_file(const std::string& name) const;
  HostFile* host_file(const std::string& name);
  void lay_fields(DataServerBlock& b) const;
  void list_disk(DataServerBlock& b, const std::string& directory) const;
  void list_host(DataServerBlock& b, bool detail) const;

  mutable std::mutex mutex_;
  DataServerDisk s_;
};

struct Machine;
// The presets' disk and host (Machine::data_server_disk): the machining centre and the loader
// machine carry a few files, a directory and two host files; the others have no data server.
void add_data_server_files_data(Machine& machine);
// The model of the machine's disk, null when it has none.
std::shared_ptr<DataServerFiles> data_server_files_of(const Machine& machine);

}  // namespace kelvo::sim
