// The option board's transfer channels and the cnc_dtsv* commands that reach its block see one
// disk: a file cnc_dtsvwrfile puts is listed by cnc_dtsvrdpgdir and read back by cnc_dtsvrdfile,
// and a file the commands delete is no longer read. The whole preset loader serves, as
// kelvo-sim does.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "support/pc_file.h"
#include "support/temp_directory.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs {
namespace {

namespace fs = std::filesystem;

constexpr int16_t device = 11;  // channel 0 of the loader's board

class OptionBoardDiskTest : public core::test::OpenTest {
 protected:
  void SetUp() override {
    OpenTest::SetUp();
    folder_ = test::make_temp_directory("kelvo-board-disk");
    ASSERT_FALSE(folder_.empty());
    const sim::Machine machine = sim::make_machine(sim::Preset::loader);
    sim::CncImage cnc = machine.build();
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server_, board_->node(0));
    h_ = open_handle();
    ASSERT_NE(h_, 0);
  }
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    h_ = 0;
    server_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    OpenTest::TearDown();
  }

  std::string path(const std::string& name) const { return folder_ + "/" + name; }
  // The board's file as cnc_dtsvrdfile delivers it into a new PC file; none when it fails.
  std::optional<std::vector<uint8_t>> read_back(const std::string& name) {
    const std::string p = path("back" + std::to_string(++reads_) + ".bin");
    if (cnc_dtsvrdfile(h_, name.c_str(), p.c_str(), device) != 0) return std::nullopt;
    return test::read_pc_file(p);
  }
  bool listed(const std::string& name) {
    auto dir = std::make_unique<kv_dtsv_dir>();
    if (cnc_dtsvrdpgdir(h_, "", KV_DTSV_DIR_ENTRIES, dir.get()) != 0) return false;
    for (uint16_t i = 0; i < dir->count && i < KV_DTSV_DIR_ENTRIES; ++i)
      if (name == dir->entries[i]) return true;
    return false;
  }

  std::string folder_;
  std::unique_ptr<sim::CncServer> server_;
  uint16_t h_ = 0;
  int reads_ = 0;
};

TEST_F(OptionBoardDiskTest, AFileSentThroughAChannelIsListedAndReadBack) {
  std::vector<uint8_t> bytes(5000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  test::write_pc_file(path("up.bin"), bytes);
  EXPECT_FALSE(listed("NEW.BIN"));
  ASSERT_EQ(cnc_dtsvwrfile(h_, path("up.bin").c_str(), "NEW.BIN", device), 0);
  EXPECT_TRUE(listed("NEW.BIN"));
  EXPECT_EQ(read_back("NEW.BIN"), bytes);
}

TEST_F(OptionBoardDiskTest, AFileTheCommandsDeleteIsGoneFromTheChannels) {
  ASSERT_TRUE(listed("O2000"));
  ASSERT_TRUE(read_back("O2000").has_value());
  ASSERT_EQ(cnc_dtsvdelete(h_, "O2000"), 0);
  EXPECT_FALSE(listed("O2000"));
  EXPECT_FALSE(read_back("O2000").has_value());
}

}  // namespace
}  // namespace kelvo::programs
