// The data server's commands and its channel-1 transfers see one disk: a file ds_wrfile puts
// is listed by ds_rdhdddir and read back by ds_rdfile, and the files the commands make, or a
// scenario declares, are read by ds_rdfile. The whole preset mill serves, as kelvo-sim does.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "sim/scenario.h"
#include "support/pc_file.h"
#include "support/temp_directory.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs {
namespace {

using test::read_pc_file;
using test::write_pc_file;

namespace fs = std::filesystem;

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + i / 509);
  return bytes;
}

class DsOneDiskTest : public core::test::OpenTest {
 protected:
  void SetUp() override {
    OpenTest::SetUp();
    folder_ = test::make_temp_directory("kelvo-ds-disk");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    h_ = 0;
    server_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    OpenTest::TearDown();
  }

  // The preset mill with the scenario (if any) laid over it, every handler installed.
  void open(const char* scenario = nullptr) {
    sim::SimulatorSetup setup;
    setup.machines[0] = sim::make_machine(sim::Preset::mill);
    if (scenario != nullptr) sim::apply_scenario(scenario, "test.toml", setup, sim::Preset::mill);
    const sim::Machine& machine = setup.machines.at(0);
    sim::CncImage cnc = machine.build();
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server_, board_->node(0));
    h_ = open_handle();
    ASSERT_NE(h_, 0);
  }
  void restart() {
    TearDown();
    SetUp();
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  // The disk file as ds_rdfile delivers it into a new PC file; none when the call fails.
  std::optional<std::vector<uint8_t>> read_back(const std::string& name) {
    const std::string p = path("back" + std::to_string(++reads_) + ".bin");
    if (ds_rdfile(h_, name.c_str(), p.c_str()) != 0) return std::nullopt;
    return read_pc_file(p);
  }
  // The entry of `directory` (null: the current one) named `name`, as ds_rdhdddir lists it.
  std::optional<kv_hdd_dir_entry> listed(const char* directory, const std::string& name) {
    std::vector<kv_hdd_dir_entry> entries(32);
    int16_t count = 32;
    if (ds_rdhdddir(h_, directory, 0, &count, entries.data()) != 0) return std::nullopt;
    for (int16_t i = 0; i < count; ++i)
      if (entries[i].name == name) return entries[i];
    return std::nullopt;
  }

  std::string folder_;
  std::unique_ptr<sim::CncServer> server_;
  uint16_t h_ = 0;
  int reads_ = 0;
};

TEST_F(DsOneDiskTest, AFileWrittenIsListedAndReadBackFromTheDirectoryItWentTo) {
  const struct {
    size_t size;
    const char* directory;  // changed to before the write; null: the root
  } cases[] = {{0, nullptr}, {300, nullptr}, {70000, nullptr}, {1000, "/WORK"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.directory != nullptr ? c.directory : ""));
    open();
    if (c.directory != nullptr) {
      ASSERT_EQ(ds_chghdddir(h_, c.directory), 0);
    }
    const std::vector<uint8_t> bytes = pattern(c.size);
    write_pc_file(path("up.bin"), bytes);
    ASSERT_EQ(ds_wrfile(h_, path("up.bin").c_str(), "NEW.BIN"), 0);
    const std::optional<kv_hdd_dir_entry> entry = listed(c.directory, "NEW.BIN");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->value32, c.size);
    EXPECT_EQ(read_back("NEW.BIN"), bytes);
    if (c.directory != nullptr) {
      EXPECT_FALSE(listed("/", "NEW.BIN").has_value());  // only where it was put
    }
    restart();
  }
}

TEST_F(DsOneDiskTest, FilesTheCommandsOrAScenarioMadeAreReadBackAsListed) {
  const struct {
    const char* name;
    const char* scenario;
    std::function<void(uint16_t h)> commands;  // run before the read
    const char* file;
    const char* same_as;  // a file whose bytes it must hold, or null
    std::optional<uint32_t> size;
    const char* text = nullptr;  // the bytes it must hold, or null
  } cases[] = {
      {"a preset file", nullptr, {}, "O1000.NC", nullptr, 1200},
      {"copied on the disk", nullptr,
       [](uint16_t h) {
         ASSERT_EQ(ds_copyhddfile(h, "O1000.NC", "O1001.NC"), 0);
         ASSERT_EQ(ds_rdresult(h), 0);
       },
       "O1001.NC", "O1000.NC", 1200},
      {"renamed", nullptr,
       [](uint16_t h) { ASSERT_EQ(ds_renhddfile(h, "O2000.NC", "O2001.NC"), 0); }, "O2001.NC",
       nullptr, 5400},
      {"fetched from the host", nullptr,
       [](uint16_t h) {
         ASSERT_EQ(ds_gethostfile(h, "PART1.NC", "P1.NC"), 0);
         ASSERT_EQ(ds_rdresult(h), 0);
       },
       "P1.NC", nullptr, 2048},
      {"declared by a scenario in the current directory",
       "[[node]]\nnumber = 0\n[node.ds_disk]\ncurrent = \"/CELL\"\n"
       "[[node.ds_file]]\nname = \"O5000.NC\"\nsize = 45000\ndirectory = \"/CELL\"\n",
       {},
       "O5000.NC",
       nullptr,
       45000},
      {"declared by a scenario with its text",
       "[[node]]\nnumber = 0\n[[node.ds_file]]\nname = \"O6000.NC\"\n"
       "text = \"\"\"\n%\nO6000(SCENARIO)\nM30\n%\n\"\"\"\n",
       {},
       "O6000.NC",
       nullptr,
       24,
       "%\nO6000(SCENARIO)\nM30\n%\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open(c.scenario);
    if (c.commands) c.commands(h_);
    const std::optional<kv_hdd_dir_entry> entry = listed(nullptr, c.file);
    ASSERT_TRUE(entry.has_value());
    const std::optional<std::vector<uint8_t>> bytes = read_back(c.file);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), entry->value32);
    EXPECT_EQ(entry->value32, c.size);
    if (c.same_as != nullptr) {
      EXPECT_EQ(bytes, read_back(c.same_as));
    }
    if (c.text != nullptr) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.text);
    }
    restart();
  }
}

TEST_F(DsOneDiskTest, AFileTheCommandsTookAwayIsNoLongerRead) {
  const struct {
    const char* name;
    std::function<int16_t(uint16_t h)> command;
  } cases[] = {
      {"deleted",
       [](uint16_t h) {
         const int16_t rc = ds_delhddfile(h, "NEW.BIN");
         return rc != 0 ? rc : ds_rdresult(h);
       }},
      {"renamed", [](uint16_t h) { return ds_renhddfile(h, "NEW.BIN", "OLD.BIN"); }},
      {"in another directory", [](uint16_t h) { return ds_chghdddir(h, "/WORK"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    write_pc_file(path("up.bin"), pattern(500));
    ASSERT_EQ(ds_wrfile(h_, path("up.bin").c_str(), "NEW.BIN"), 0);
    ASSERT_EQ(c.command(h_), 0);
    EXPECT_EQ(ds_rdfile(h_, "NEW.BIN", path("gone.bin").c_str()), 14);
    restart();
  }
}

}  // namespace
}  // namespace kelvo::programs
