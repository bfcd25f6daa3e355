// A/D conversion values by type and channel, and the communication settings read from their
// tables and written from a private copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/rings.h"
#include "kelvo32.h"
#include "sim/tool_mgmt_data.h"
#include "sim/tool_mgmt_handlers.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

// Calls the library's A/D and communication-settings functions against a simulated CNC and
// compares result codes, the caller's records and, for writes, the bytes that the server logged.
// arrange() sets the option, adds the A/D tables, opens the handle and installs the request
// handlers. Tests that add tables, mark one absent or change the request ring do so before the
// handle is opened.
class AdCommTest : public NcdataTest {
 protected:
  void arrange() {
    params[1] = {option_on};
    sim::add_ad_tables(cnc.path(1), {11, 12, 13, 14}, {21, 22, 23, 24, 25, 26, 27, 28}, 6);
    open();
    sim::install_tool_mgmt_handlers(*server, board_->node(0));
  }
};

struct AdCase {
  int16_t type, channel;
  int16_t result, value;
};
class AdValues : public AdCommTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(AdValues, ChannelOfItsTypeIsRead) {
  arrange();
  const AdCase& c = GetParam();
  // Starts from -1, a value that no table holds, so a refused read that still touched the value
  // would show.
  kv_ad_value v{-1, -1, -1};
  EXPECT_EQ(cnc_adcnv(handle, c.type, c.channel, &v), c.result);
  if (c.result == 0) {
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.channel, c.channel);
    EXPECT_EQ(v.value, c.value);
  } else {
    EXPECT_EQ(v.value, -1);
  }
}

// Type 0 counts channels from 0, so 3 gives the fourth value, 14; type 2 counts from 1, so 8 gives
// the eighth, 28. Channels outside answer 4, type 1 answers 3, and the last column is not used in
// those rows.
INSTANTIATE_TEST_SUITE_P(Channels, AdValues,
                         ::testing::Values(AdCase{0, 0, 0, 11}, AdCase{0, 3, 0, 14},
                                           AdCase{0, 4, 4, 0}, AdCase{0, -1, 4, 0},
                                           AdCase{2, 1, 0, 21}, AdCase{2, 8, 0, 28},
                                           AdCase{2, 0, 4, 0}, AdCase{2, 9, 4, 0},
                                           AdCase{1, 0, 3, 0}));

TEST_F(AdCommTest, TypeZeroWithoutItsTableAnswers6) {
  cnc.path(1).absent(24);
  params[1] = {option_on};
  open();
  kv_ad_value v{};
  EXPECT_EQ(cnc_adcnv(handle, 0, 0, &v), 6);
}

kv_comm_param settings(const char* a, const char* b) {
  kv_comm_param r{};
  // strncpy fills the rest of the field with zeros, but adds no NUL to a text that fills it.
  std::strncpy(r.text1, a, sizeof r.text1);
  std::strncpy(r.text2, b, sizeof r.text2);
  r.values[0] = 0x00090001;
  r.values[5] = 77;
  r.words[1] = 3;
  r.longs[1] = 0xdeadbeef;
  return r;
}

TEST_F(AdCommTest, SettingsReadFromTheirTablesAndWriteBack) {
  sim::add_comm_tables(cnc.path(1), settings("HOST", "10.0.0.1"));
  arrange();
  kv_comm_param r;
  // A fill that the settings do not contain, so a field the read leaves out does not look right by
  // chance.
  std::memset(&r, 0xee, sizeof r);
  ASSERT_EQ(cnc_rdcomparam(handle, &r), 0);
  EXPECT_STREQ(r.text1, "HOST");
  EXPECT_STREQ(r.text2, "10.0.0.1");
  EXPECT_EQ(r.values[0], 0x00090001u);
  EXPECT_EQ(r.values[5], 77u);
  EXPECT_EQ(r.words[1], 3);
  EXPECT_EQ(r.longs[1], 0xdeadbeefu);

  // Texts without their NUL: 64 characters go out, then a NUL; the caller's record stays.
  kv_comm_param w = settings("", "");
  std::memset(w.text1, 'A', sizeof w.text1);
  std::memset(w.text2, 'B', sizeof w.text2);
  w.words[0] = 9;
  const kv_comm_param before = w;
  ASSERT_EQ(cnc_wrcomparam(handle, &w), 0);
  EXPECT_EQ(std::memcmp(&w, &before, sizeof w), 0);
  const auto sent = server->log_of(628);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].data.size(), sizeof(kv_comm_param));
  // The texts are 66 bytes each. Offset 0x40 is the 65th byte of the first; the second starts at
  // 0x42, so its 65th byte is at 0x42 + 0x40 = 0x82.
  EXPECT_EQ(sent[0].data[0x40], 0);
  EXPECT_EQ(sent[0].data[0x82], 0);
  EXPECT_EQ(sent[0].data[0x41], 'A');  // only the 65th byte is cleared
  ASSERT_EQ(cnc_rdcomparam(handle, &r), 0);
  EXPECT_EQ(std::string(r.text1), std::string(64, 'A'));
  EXPECT_EQ(std::string(r.text2), std::string(64, 'B'));
  EXPECT_EQ(r.words[0], 9);
}

TEST_F(AdCommTest, MissingSettingsTableLeavesTheRecord) {
  sim::add_comm_tables(cnc.path(1), settings("HOST", "X"));
  // Takes one table away again after adding the set; the read must then answer 6 without having
  // filled part of the record.
  cnc.path(1).absent(215);
  arrange();
  kv_comm_param r;
  std::memset(&r, 0xee, sizeof r);
  EXPECT_EQ(cnc_rdcomparam(handle, &r), 6);
  EXPECT_EQ(static_cast<uint8_t>(r.text1[0]), 0xee);
}

TEST_F(AdCommTest, RecordLargerThanTheSlotIsRefused) {
  cnc.path(1).ring(sim::channel::request, 8, 128);
  arrange();
  // The two texts alone take 2 * 66 = 132 bytes, more than the 128 set above. The refusal has to
  // come before anything is sent, hence the count of 0.
  const kv_comm_param w = settings("A", "B");
  EXPECT_EQ(cnc_wrcomparam(handle, &w), 2);
  EXPECT_EQ(server->received(), 0u);
}

}  // namespace
}  // namespace kelvo::ncdata::test
