// The FROM directories: what the records hold of the CNC's directory page, the claim of the
// backup function before the mailbox is touched, the bounded waits, the CNC's counts checked
// and the walk over every module.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/programs/from_fixture.h"

namespace kelvo::programs {
namespace {

namespace bf = sim::backup_fields;
using test::FromTest;
using test::module_of;

constexpr uint32_t page = 0x20000;

uint16_t system_word(sim::BusMemory& mem, uint32_t offset) {
  const sim::DirectoryEntry area = sim::table_entry_in(mem, 1, 169);
  return mem.peek16(static_cast<uint8_t>(area.space), area.address + offset);
}

TEST_F(FromTest, ReadsTheFilesOfOneModule) {
  open();
  kv_from_info info;
  std::memset(&info, 0xab, sizeof info);
  ASSERT_EQ(cnc_rdfrominfo(h_, 1, &info), 0);
  EXPECT_STREQ(info.ident, "FROMMAIN");
  EXPECT_EQ(info.ident[9], 0);  // the bytes after the NUL are zero
  ASSERT_EQ(info.count, 3);
  EXPECT_STREQ(info.files[0].name, "PMCLAD01");
  EXPECT_EQ(info.files[0].size, static_cast<int32_t>(page + 128));
  EXPECT_STREQ(info.files[1].name, "MACRO");
  EXPECT_EQ(info.files[1].size, static_cast<int32_t>(2 * page + 128));
  EXPECT_STREQ(info.files[2].name, "LOADER");
  EXPECT_EQ(info.files[3].size, static_cast<int32_t>(0xabababab));  // past the count: untouched

  const std::vector<sim::FromCnc::Command> log = from_->log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].command, 4);
  EXPECT_EQ(log[0].sub_code, 0x200);
  EXPECT_EQ(log[0].slot, 6);
  EXPECT_EQ(log[0].owner, 10);  // owned while the CNC listed it
  EXPECT_EQ(from_->owner(), bf::free_owner);
  EXPECT_EQ(mem().window32(0xc2d50 + 0x14), 0xe0000u);  // the page address
  // The mailbox pointer names the window's space and the mailbox.
  const sim::DirectoryEntry area = sim::table_entry_in(mem(), 1, 169);
  EXPECT_EQ(mem().peek32(static_cast<uint8_t>(area.space), area.address + bf::mailbox_pointer),
            (uint32_t{sim::default_window_space_code} << 24) | 0xc2d50u);
}

TEST_F(FromTest, DeviceRecordsCarryTheAttributes) {
  open();
  std::vector<kv_from_device_info> records(16);
  int16_t count = -1;
  ASSERT_EQ(cnc_getfrominfo(h_, 1, &count, records.data()), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(records[0].module, 1);
  EXPECT_STREQ(records[0].ident, "FROMMAIN");
  ASSERT_EQ(records[0].count, 3);
  EXPECT_EQ(records[0].files[1].attribute, 1);
  EXPECT_EQ(records[0].files[2].attribute, 2);
  EXPECT_EQ(records[0].files[2].size, static_cast<int32_t>(page + 128));

  // Every module 0 to 15 with files: the loader's modules 1 and 2.
  count = -1;
  ASSERT_EQ(cnc_getfrominfo(h_, -1, &count, records.data()), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(records[0].module, 1);
  EXPECT_EQ(records[1].module, 2);
  EXPECT_STREQ(records[1].files[0].name, "SERVOPRM");
  EXPECT_EQ(from_->owner(), bf::free_owner);
}

TEST_F(FromTest, ModulesWithoutFilesAndAbsentModules) {
  open([](sim::Machine& m) {
    m.from_modules.clear();
    sim::add_from_module(m.image, m.from_modules, module_of(3, 8, 0));
  });
  kv_from_info info{};
  EXPECT_EQ(cnc_rdfrominfo(h_, 3, &info), 0);
  EXPECT_EQ(info.count, 0);
  EXPECT_STREQ(info.ident, "TESTFROM");

  std::vector<kv_from_device_info> records(16);
  std::memset(records.data(), 0xab, records.size() * sizeof records[0]);
  int16_t count = -1;
  EXPECT_EQ(cnc_getfrominfo(h_, 3, &count, records.data()), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(records[0].module, 3);  // filled all the same
  EXPECT_EQ(records[0].count, 0);

  // An absent module: 5 (10) for the one-module read, an empty answer for the device read.
  EXPECT_EQ(cnc_rdfrominfo(h_, 12, &info), 5);
  EXPECT_EQ(detail(), 10);
  EXPECT_EQ(cnc_rdfrominfo(h_, 300, &info), 5);  // no identifier beyond a byte
  EXPECT_EQ(detail(), 10);
  count = -1;
  EXPECT_EQ(cnc_getfrominfo(h_, 12, &count, records.data()), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(detail(), 0);

  // The walk finds no module with files: nothing written.
  std::memset(records.data(), 0xab, records.size() * sizeof records[0]);
  EXPECT_EQ(cnc_getfrominfo(h_, -1, &count, records.data()), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(records[0].module, static_cast<int32_t>(0xabababab));
}

struct WalkCase {
  const char* name;
  uint16_t error;
  int after;  // directory commands that pass first: modules 0 (empty slot), 1, 2
  int16_t result;
  int16_t count;
  uint16_t detail, detail2;
};

TEST_F(FromTest, CncErrorsDuringTheWalk) {
  const WalkCase cases[] = {
      {"error 9 at module 2 ends the walk", 9, 2, 5, 1, 9, 2},
      {"another error at module 1 skips it", 7, 1, 0, 1, 0, 0},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    from_->fail({.sub_code = 0x200, .page_offset = 0, .error = c.error, .after = c.after});
    std::vector<kv_from_device_info> records(16);
    int16_t count = -1;
    EXPECT_EQ(cnc_getfrominfo(h_, -1, &count, records.data()), c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(detail(), c.detail);
    if (c.result != 0) {
      EXPECT_EQ(detail2(), c.detail2);
    }
    EXPECT_EQ(from_->owner(), bf::free_owner);
    TearDown();
    SetUp();
  }
}

TEST_F(FromTest, DirectoryPageCountsAreChecked) {
  open([](sim::Machine& m) {
    sim::add_from_module(m.image, m.from_modules, module_of(3, 8, 40));
    sim::FromModule damaged = module_of(4, 9, 2);
    damaged.reported_count = -1;
    sim::add_from_module(m.image, m.from_modules, damaged);
  });
  kv_from_info info{};
  ASSERT_EQ(cnc_rdfrominfo(h_, 3, &info), 0);
  EXPECT_EQ(info.count, 32);  // the first 32 of 40
  EXPECT_STREQ(info.files[31].name, "FILE0031");

  std::memset(&info, 0xab, sizeof info);
  EXPECT_EQ(cnc_rdfrominfo(h_, 4, &info), 5);
  EXPECT_EQ(detail(), 0);
  EXPECT_EQ(info.count, static_cast<int32_t>(0xabababab));  // not written
  EXPECT_EQ(from_->owner(), bf::free_owner);
}

// The claim is made before anything is written to the shared mailbox.
TEST_F(FromTest, NoMailboxWriteWithoutTheOwnership) {
  struct Case {
    const char* name;
    std::function<void(sim::FromCnc&)> arrange;
    uint32_t min_ms;  // the claim's wait on the fake clock
  };
  const Case cases[] = {
      {"owned by another", [](sim::FromCnc& f) { f.set_owner(10); }, 0},
      {"refused", [](sim::FromCnc& f) { f.set_claims(sim::FromCnc::Claims::refuse); }, 0},
      {"no answer", [](sim::FromCnc& f) { f.set_claims(sim::FromCnc::Claims::ignore); }, 1280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    c.arrange(*from_);
    const uint16_t owner = from_->owner();
    const uint32_t start = now();
    kv_from_info info{};
    EXPECT_EQ(cnc_rdfrominfo(h_, 1, &info), 13);
    EXPECT_EQ(mailbox_writes(), 0u);
    EXPECT_TRUE(from_->log().empty());
    EXPECT_EQ(from_->owner(), owner);
    EXPECT_GE(now() - start, c.min_ms);
    EXPECT_EQ(system_word(mem(), bf::request), bf::no_request);  // the claim withdrawn
    TearDown();
    SetUp();
  }
}

TEST_F(FromTest, ASilentCncIsGivenUpAfterTheTimeout) {
  open();
  from_->set_silent(true);
  const uint32_t start = now();
  kv_from_info info{};
  EXPECT_EQ(cnc_rdfrominfo(h_, 1, &info), 13);
  EXPECT_GE(now() - start, 30000u);
  EXPECT_LT(now() - start, 30000u + 2 * 128);
  EXPECT_EQ(from_->owner(), bf::free_owner);
}

TEST_F(FromTest, WithoutBackupFunctionsNothingIsWritten) {
  for (uint8_t level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    open([&](sim::Machine& m) { sim::set_backup_support(m.image, level); });
    kv_from_info info{};
    EXPECT_EQ(cnc_rdfrominfo(h_, 1, &info), 1);
    std::vector<kv_from_device_info> records(16);
    int16_t count = -1;
    EXPECT_EQ(cnc_getfrominfo(h_, -1, &count, records.data()), 1);
    EXPECT_EQ(mailbox_writes(), 0u);
    EXPECT_EQ(system_word(mem(), bf::request), bf::no_request);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace kelvo::programs
