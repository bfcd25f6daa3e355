// The simulated data server's disk and host on their own: what its commands do with the files
// and directories, and that values of the block it reads (counts, first entries, names without
// a NUL) keep every write within the block's fields.
#include "sim/data_server_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_data.h"
#include "sim/data_server_handlers.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace ds = data_server;
namespace df = ds_files;

// Sets up a mill whose memory image and disk contents come from the same Machine. Tests act as the
// library does, by writing the data server's block over the bus, and check both the block and the
// model's own view of the files.
class DataServerFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_clock(&clock_);
    const Machine machine = make_machine(Preset::mill);
    const CncImage cnc = machine.build();
    // The image has to be in memory before the handlers are installed, and the files come last
    // because they attach to the data server that the handlers return.
    cnc.write_to(mem_);
    server_ = std::make_unique<CncServer>(board_, cnc);
    ds_ = install_data_server_handlers(*server_, mem_);
    ASSERT_NE(ds_, nullptr);
    files_ = data_server_files_of(machine);
    ASSERT_NE(files_, nullptr);
    DataServerFiles::install(files_, *ds_);
  }
  void TearDown() override {
    // Released in the reverse order of their making; the clock goes last, as it is a member of
    // this fixture.
    files_.reset();
    ds_.reset();
    server_.reset();
    platform::set_clock(nullptr);
  }
  void write_word(uint32_t offset, uint16_t v) {
    mem_.bus_write(0, ds_->layout().block.address + offset, &v, 2);
  }
  void write_long(uint32_t offset, uint32_t v) {
    mem_.bus_write(0, ds_->layout().block.address + offset, &v, 4);
  }
  // Fills the whole field: short text is padded with zeros and long text is cut. Text exactly as
  // long as the field leaves no NUL in it, which the last test here relies on.
  void write_name(uint32_t offset, uint32_t size, const std::string& text) {
    std::vector<uint8_t> bytes(size, 0);
    std::copy(text.begin(), text.begin() + std::min<size_t>(text.size(), size), bytes.begin());
    mem_.bus_write(0, ds_->layout().block.address + offset, bytes.data(), size);
  }
  // Runs a command as the library does (names first, then the code) and takes its result.
  uint16_t command(uint16_t code, const std::string& name1 = "", const std::string& name2 = "") {
    write_name(ds::name1, ds::name1_size, name1);
    write_name(ds::name2, ds::name2_size, name2);
    // Writing the code runs the command within the write, so the names have to be in place by now
    // and the result can be read from the same word straight after. A command that takes time
    // would still show its code here.
    write_word(ds::command, code);
    const uint16_t result = ds_->block().word(ds::command);
    // Zero hands the mailbox back, so that the next command starts from an idle word.
    write_word(ds::command, 0);
    return result;
  }

  platform::FakeClock clock_;
  SimBoard board_;
  // Refers into board_, so it must stay declared after it.
  BusMemory& mem_ = board_.node(0);
  std::unique_ptr<CncServer> server_;
  std::shared_ptr<DataServerCnc> ds_;
  std::shared_ptr<DataServerFiles> files_;
};

struct CommandCase {
  const char* name;
  uint16_t code;
  std::string name1, name2;
  uint16_t result;
};

// The cases share one disk and run in order, so each sees what the earlier ones left. The two
// successful copies add P.NC and O1001.NC; the refused commands must change nothing.
TEST_F(DataServerFilesTest, CommandsAnswerFromTheDiskAndHost) {
  const CommandCase cases[] = {
      {"copy from the host", df::get_host_file, "PART1.NC", "P.NC", ds::success},
      {"host file missing", df::get_host_file, "NONE.NC", "P.NC", df::not_found},
      {"rename onto a taken name", df::rename_disk_file, "O1000.NC", "O2000.NC", df::exists},
      {"rename a missing file", df::rename_disk_file, "NONE", "X", df::not_found},
      {"copy on the disk", df::copy_disk_file, "O1000.NC", "O1001.NC", ds::success},
      {"delete a missing file", df::delete_disk_file, "", "NONE", df::not_found},
      {"make a directory twice", df::make_directory, "", "WORK", df::exists},
      {"make a directory under a missing one", df::make_directory, "", "/A/B", df::not_found},
      {"change to a missing directory", df::change_directory, "", "NONE", df::not_found},
      {"delete the root", df::delete_directory, "", "/", df::not_found},
      {"delete a directory with files", df::delete_directory, "", "WORK", df::not_empty},
      {"DNC file missing", df::dnc_set_disk_file, "", "NONE", df::not_found},
      {"unknown code", 0x77, "", "", ds::unknown_command},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(command(c.code, c.name1, c.name2), c.result);
  }
  std::vector<std::string> root;
  for (const DiskFile& f : files_->files("/")) root.push_back(f.name);
  // The refused renames left their files alone, and the copies stand at the end in the order they
  // were made. Directories are not among the files, so WORK is not here.
  EXPECT_EQ(root,
            (std::vector<std::string>{"O1000.NC", "O2000.NC", "FIXTURE.TXT", "P.NC", "O1001.NC"}));
  // A refused host number comes back as bad_host and leaves the current one, 1, in force.
  write_word(df::host_number, 4);
  EXPECT_EQ(command(df::write_host_number), df::bad_host);
  EXPECT_EQ(files_->host_number(), 1);
  EXPECT_EQ(command(df::format_disk), ds::success);
  EXPECT_TRUE(files_->files("/").empty());
  EXPECT_FALSE(files_->has_directory("/WORK"));
}

struct ListCase {
  const char* name;
  uint16_t code;
  uint32_t first;
  uint16_t wanted;
  uint32_t entries_written;  // entries whose name field holds a name
  bool disk;
};

// The disk starts with three files and the directory WORK, hence 4 entries, and the host has 2. A
// first of 1 leaves one host entry. A first of 0xffffffff with 5 wanted would wrap to 4 if the two
// were added in 32 bits; it must list nothing and still succeed.
TEST_F(DataServerFilesTest, ListingsStayWithinTheirEntriesWhateverTheBlockAsks) {
  const ListCase cases[] = {
      {"disk, all", df::disk_directory, 0, 32, 4, true},
      {"disk, wanted beyond the room", df::disk_directory, 0, 0xffff, 4, true},
      {"disk, first beyond", df::disk_directory, 0xffffffff, 5, 0, true},
      {"host, all", df::host_directory, 0, 32, 2, false},
      {"host, wanted beyond the room", df::host_directory_detail, 1, 0xffff, 1, false},
      {"host, first beyond", df::host_directory, 0x80000000, 3, 0, false},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool disk = c.disk;
    const uint32_t entries = disk ? df::hdd_entries : df::host_entries;
    const uint32_t size = disk ? df::hdd_entry_size : df::host_entry_size;
    // A marker past the 32 entries' room: nothing may reach it.
    const uint32_t past = entries + size * df::entries_limit;
    write_long(past, 0x5a5a5a5a);
    // Puts "AA" at the start of every name, so an entry the listing does not touch reads as used.
    // The count below comes out right only if the listing also empties the first entry after its
    // last one.
    for (uint32_t i = 0; i < df::entries_limit; ++i) write_word(entries + size * i, 0x4141);
    write_long(disk ? df::hdd_first : df::host_first, c.first);
    write_word(disk ? df::hdd_wanted : df::host_wanted, c.wanted);
    EXPECT_EQ(command(c.code), ds::success);
    uint32_t named = 0;
    for (uint32_t i = 0; i < df::entries_limit; ++i) {
      // Two characters are enough here, as only an empty name matters: it ends the list.
      const std::string name = ds_->block().text(entries + size * i, 2);
      if (name.empty()) break;
      ++named;
    }
    EXPECT_EQ(named, c.entries_written);
    EXPECT_EQ(ds_->block().long_at(past), 0x5a5a5a5au);
  }
}

// The 40 new directories and the 4 entries already there make 44, more than the 32 that fit. The
// total still reports 44, though the entries stop at 32.
TEST_F(DataServerFilesTest, LongListingIsCutAtTheEntriesRoom) {
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(command(df::make_directory, "", "D" + std::to_string(i)), ds::success);
  const uint32_t past = df::hdd_entries + df::hdd_entry_size * df::entries_limit;
  write_long(past, 0x5a5a5a5a);
  write_long(df::hdd_first, 0);
  write_word(df::hdd_wanted, 0xffff);
  EXPECT_EQ(command(df::disk_directory), ds::success);
  EXPECT_EQ(ds_->block().long_at(df::hdd_total), 44u);
  // Names sort as text: D0, D1, D10 to D19, D2, D20 to D29, D3, then D30 at index 24, which puts
  // D37 at index 31, the last entry with room.
  EXPECT_EQ(ds_->block().text(df::hdd_entries + df::hdd_entry_size * 31, 8),
            "D37");  // in name order
  EXPECT_EQ(ds_->block().long_at(past), 0x5a5a5a5au);
}

TEST_F(DataServerFilesTest, NamesWithoutANulAreCutAtTheirField) {
  // A name field filled to its end: the model reads no further than the field.
  EXPECT_EQ(command(df::make_directory, "", std::string(64, 'D')), ds::success);
  EXPECT_TRUE(files_->has_directory("/" + std::string(64, 'D')));
  EXPECT_EQ(command(df::dnc_set_host_file, std::string(256, 'H')), ds::success);
  // The stored name keeps its last byte for the NUL, so 256 characters come out as 255.
  EXPECT_EQ(ds_->block().text(df::dnc_host_file, df::dnc_host_file_size), std::string(255, 'H'));
  // The word starts at the field's last byte, and its low half is that byte; the upper half lies
  // beyond the field and is masked off.
  EXPECT_EQ(ds_->block().word(df::dnc_host_file + df::dnc_host_file_size - 1) & 0xff, 0);
}

}  // namespace
}  // namespace kelvo::sim
