// Parameter and setting writes: the requests the CNC receives (single records unchanged, packed
// records without their padding), what the CNC applies, and a write read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/locks.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

constexpr uint8_t caller_padding = 0xee;

// The parameters every write test may touch.
std::vector<ParamSpec> writable() {
  return {
      {.number = 0, .type = 0, .setting = true, .values = {0x01}},
      {.number = 1001, .type = 0, .values = {0x00}},
      {.number = 1003, .type = 1, .values = {0}},
      {.number = 1420, .type = 3, .kind = ValueKind::per_axis, .values = {1, 2, 3}},
      {.number = 1825,
       .type = 2,
       .kind = ValueKind::per_axis,
       .values = {10, 20, 30},
       .strided = true},
      {.number = 3216, .type = 2, .setting = true, .values = {1}},
  };
}

// The bytes of a single-write request from its header on: {code, path, L - 4} and the record
// (the server's view splits them into its 12-byte header form).
std::vector<uint8_t> single_request(const sim::ReceivedRequest& r) {
  std::vector<uint8_t> bytes(12);
  const uint16_t head[6] = {r.code,         r.path,         r.length,
                            r.arguments[0], r.arguments[1], r.arguments[2]};
  std::memcpy(bytes.data(), head, sizeof head);
  bytes.insert(bytes.end(), r.data.begin(), r.data.end());
  bytes.resize(6 + size_t{r.length} + 4);
  return bytes;
}

int32_t read_long(uint16_t h, int16_t number, int16_t axis) {
  kv_param p{};
  EXPECT_EQ(cnc_rdparam(h, number, axis, 8, &p), 0);
  return p.data.longs[0];
}

TEST_F(NcdataTest, SingleWriteSendsTheRecordUnchangedAndReadsBack) {
  params[1] = writable();
  open();
  kv_param_write w{};
  w.number = 1420;
  w.axis = 2;
  w.type = 3;
  w.data.longs[0] = 987654;
  ASSERT_EQ(cnc_wrparam(handle, 8, &w), 0);
  const auto log = server->log_of(18);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].slot_length, 8);  // L, not L + 6
  std::vector<uint8_t> expected = {18, 0, 1, 0, 4, 0};
  const auto* bytes = reinterpret_cast<const uint8_t*>(&w);
  expected.insert(expected.end(), bytes, bytes + 8);
  EXPECT_EQ(single_request(log[0]), expected);
  EXPECT_EQ(read_long(handle, 1420, 2), 987654);
  EXPECT_EQ(read_long(handle, 1420, 1), 1);
}

struct SingleWriteCase {
  const char* name;
  bool setting;
  kv_param_write record;
  int16_t length;
  int16_t code;
  bool sent;
};

class SingleWrite : public NcdataTest, public ::testing::WithParamInterface<SingleWriteCase> {};

TEST_P(SingleWrite, AnswersTheCncOrRefusesBeforeSending) {
  const SingleWriteCase& c = GetParam();
  params[1] = writable();
  open();
  std::vector<uint8_t> buffer(2048, 0);
  std::memcpy(buffer.data(), &c.record, sizeof c.record);
  const auto* record = reinterpret_cast<const kv_param_write*>(buffer.data());
  const int16_t rc =
      c.setting ? cnc_wrset(handle, c.length, record) : cnc_wrparam(handle, c.length, record);
  EXPECT_EQ(rc, c.code);
  EXPECT_EQ(server->received(), c.sent ? 1u : 0u);
}

kv_param_write word(uint16_t number, uint8_t axis, int16_t value) {
  kv_param_write w{};
  w.number = number;
  w.axis = axis;
  w.type = 2;
  w.data.words[0] = value;
  return w;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SingleWrite,
    ::testing::Values(SingleWriteCase{"Applied", false, word(1825, 1, 5), 6, 0, true},
                      SingleWriteCase{"SettingApplied", true, word(3216, 0, 5), 6, 0, true},
                      SingleWriteCase{"CncRefusesANonSetting", true, word(1825, 1, 5), 6, 3, true},
                      SingleWriteCase{"CncRefusesAMissingNumber", false, word(1826, 1, 5), 6, 3,
                                      true},
                      SingleWriteCase{"CncRefusesAWrongAxis", false, word(1825, 0, 5), 6, 4, true},
                      SingleWriteCase{"Length4", false, word(1825, 1, 5), 4, 2, false},
                      // The request ring's slots hold 0x400 bytes: a record of 0x400 - 6 bytes
                      // fits, one byte more does not.
                      SingleWriteCase{"FitsTheSlot", false, word(1825, 1, 5),
                                      sim::CncImage::request_buffer - 6, 0, true},
                      SingleWriteCase{"BeyondTheSlot", false, word(1825, 1, 5),
                                      sim::CncImage::request_buffer - 5, 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NcdataTest, WriteWithTheRequestLockHeldAnswersMinus6) {
  params[1] = writable();
  open();
  const kv_param_write w = word(1825, 1, 5);
  with_connection(handle, [] { return core::take_lock(core::request_channel); });
  EXPECT_EQ(cnc_wrparam(handle, 6, &w), -6);
  EXPECT_EQ(cnc_wrparas(handle, 8, &w), -6);
  with_connection(handle, [] {
    core::give_lock(core::request_channel);
    return 0;
  });
  EXPECT_EQ(server->received(), 0u);
}

// ----- packed writes -----

struct MultiCase {
  const char* name;
  bool setting;
  std::vector<uint8_t> buffer;  // the caller's records with their padding
  int16_t length;               // 0: the buffer's size
  uint16_t slot_size;           // of the request ring; 0: the preset's
  int16_t code;
  std::vector<std::vector<uint8_t>> requests;  // the data of each request the CNC received
};

class MultiWrite : public NcdataTest, public ::testing::WithParamInterface<MultiCase> {};

TEST_P(MultiWrite, PacksRecordsWithoutTheirPadding) {
  const MultiCase& c = GetParam();
  params[1] = writable();
  if (c.slot_size != 0) cnc.path(1).ring(sim::channel::request, 8, c.slot_size);
  open();
  const int16_t length = c.length != 0 ? c.length : static_cast<int16_t>(c.buffer.size());
  const int16_t rc = c.setting ? cnc_wrsets(handle, length, c.buffer.data())
                               : cnc_wrparas(handle, length, c.buffer.data());
  EXPECT_EQ(rc, c.code);
  const auto log = server->log();
  ASSERT_EQ(log.size(), c.requests.size());
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].code, c.setting ? 68 : 66);
    EXPECT_EQ(log[i].path, 1);
    EXPECT_EQ(log[i].arguments, (std::array<uint16_t, 3>{0, 0, 0}));  // written, as zeros
    EXPECT_EQ(log[i].data, c.requests[i]) << "request " << i;
    EXPECT_EQ(log[i].slot_length, c.requests[i].size() + 12);
  }
}

std::vector<uint8_t> caller(std::vector<uint8_t> record) {
  return padded(std::move(record), caller_padding);
}
// A byte record as sent: its single value and a zero byte to make the count even.
std::vector<uint8_t> sent_byte(uint16_t number, uint8_t type, uint8_t value) {
  auto r = record_bytes(number, 0, type, {value}, 1);
  r.push_back(0);
  return r;
}

const std::vector<int64_t> eight_longs = {1, 2, 3, 4, 5, 6, 7, 8};

INSTANTIATE_TEST_SUITE_P(
    Writes, MultiWrite,
    ::testing::Values(
        MultiCase{"TwoByteRecordsInOneRequest",
                  false,
                  concat({caller(record_bytes(1001, 0, 0, {0x5a}, 1)),
                          caller(record_bytes(1003, 0, 1, {7}, 1))}),
                  0,
                  0,
                  0,
                  {concat({sent_byte(1001, 0, 0x5a), sent_byte(1003, 1, 7)})}},
        MultiCase{"LengthMustCountThePadding",
                  false,
                  caller(record_bytes(1003, 0, 1, {7}, 1)),
                  6,
                  0,
                  2,
                  {}},
        MultiCase{"BadTypeAfterAGoodRecord",
                  false,
                  concat({caller(record_bytes(1825, 1, 2, {5}, 2)),
                          caller(record_bytes(1825, 1, 5, {5}, 2))}),
                  0,
                  0,
                  4,
                  {record_bytes(1825, 1, 2, {5}, 2)}},
        MultiCase{"BadAxisFirst", false, caller(record_bytes(1825, 4, 2, {5}, 2)), 0, 0, 4, {}},
        MultiCase{"AllAxesSendEverySlot",
                  false,
                  record_bytes(1420, 0xff, 3, eight_longs, 4),
                  0,
                  0,
                  0,
                  {record_bytes(1420, 0xff, 3, eight_longs, 4)}},
        // Slots of 40 bytes hold 28 data bytes: three 8-byte records, then the fourth.
        MultiCase{"SplitAtTheSlot",
                  false,
                  concat({caller(record_bytes(1825, 1, 2, {1}, 2)),
                          caller(record_bytes(1825, 2, 2, {2}, 2)),
                          caller(record_bytes(1825, 3, 2, {3}, 2)),
                          caller(record_bytes(1825, 1, 2, {4}, 2))}),
                  0,
                  40,
                  0,
                  {concat({record_bytes(1825, 1, 2, {1}, 2), record_bytes(1825, 2, 2, {2}, 2),
                           record_bytes(1825, 3, 2, {3}, 2)}),
                   record_bytes(1825, 1, 2, {4}, 2)}},
        MultiCase{"RecordBeyondTheSlotIsNeverSent",
                  false,
                  record_bytes(1420, 0xff, 3, eight_longs, 4),
                  0,
                  40,
                  2,
                  {}},
        MultiCase{"CncStatusPassedOn",
                  false,
                  caller(record_bytes(1826, 1, 2, {5}, 2)),
                  0,
                  0,
                  3,
                  {record_bytes(1826, 1, 2, {5}, 2)}},
        MultiCase{"SlotsWithoutRoomBehindTheHead",
                  false,
                  caller(record_bytes(1003, 0, 1, {7}, 1)),
                  0,
                  12,
                  2,
                  {}},
        MultiCase{
            "SlotsSmallerThanTheHead", true, caller(record_bytes(3216, 0, 2, {9}, 2)), 0, 8, 2, {}},
        MultiCase{"SettingsAsRequest68",
                  true,
                  caller(record_bytes(3216, 0, 2, {9}, 2)),
                  0,
                  0,
                  0,
                  {record_bytes(3216, 0, 2, {9}, 2)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NcdataTest, PackedWriteReadsBackAndARefusedRequestChangesNothing) {
  params[1] = writable();
  open();
  const auto good = concat({caller(record_bytes(1825, 2, 2, {222}, 2)),
                            caller(record_bytes(1420, 0xff, 3, eight_longs, 4))});
  ASSERT_EQ(cnc_wrparas(handle, static_cast<int16_t>(good.size()), good.data()), 0);
  uint8_t range[64] = {};
  int16_t first = 1420, last = 1825, length = sizeof range;
  ASSERT_EQ(cnc_rdparar(handle, &first, -1, &last, &length, range), 0);
  EXPECT_EQ(std::vector<uint8_t>(range, range + length),
            concat({record_bytes(1420, 0xff, 3, {1, 2, 3, 0, 0, 0, 0, 0}, 4),  // 3 axes
                    padded(record_bytes(1825, 0xff, 2, {10, 222, 30, 0, 0, 0, 0, 0}, 2))}));

  // One request holding a good record and one the CNC does not have: nothing applied.
  const auto mixed = concat(
      {caller(record_bytes(1825, 1, 2, {111}, 2)), caller(record_bytes(1826, 1, 2, {5}, 2))});
  EXPECT_EQ(cnc_wrparas(handle, static_cast<int16_t>(mixed.size()), mixed.data()), 3);
  kv_param p{};
  ASSERT_EQ(cnc_rdparam(handle, 1825, 1, 6, &p), 0);
  EXPECT_EQ(p.data.words[0], 10);
}

}  // namespace
}  // namespace kelvo::ncdata::test
