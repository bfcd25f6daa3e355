// Servo and spindle readings: currents, speeds, processing times, the feedback handshake and its
// time-outs, the B-axis data.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/state/dynamic_fixture.h"

namespace kelvo::state::test {
namespace {

TEST_F(DynamicTest, CurrentsInPercentOfTheReference) {
  values.currents = {50, -50, 7};
  axis_params(1020, {'X', 'Y', 'Z'});
  open_dynamic();
  // The reference table lies the parameter axis stride apart; axis 3 has no reference.
  const uint16_t stride = config_word(0xc4);
  for (uint16_t i = 0; i < 3; ++i) set_table_word(194, i * stride, i == 2 ? 0 : 200);
  kv_axis_words r;
  std::memset(&r, 0x11, sizeof r);
  ASSERT_EQ(cnc_rdcurrent(h, &r), 0);
  EXPECT_EQ(r.values[0], 25);
  EXPECT_EQ(r.values[1], 0xffe7);
  EXPECT_EQ(r.values[2], 0);
  EXPECT_EQ(r.values[3], 0x1111);  // not controlled
  int16_t count = 8;
  kv_servo_meter m[8] = {};
  ASSERT_EQ(cnc_rdsvmeter(h, &count, m), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(m[1].value, 25);
  EXPECT_EQ(m[1].name, 'Y');
}

TEST_F(DynamicTest, ServoSpeedsTimesTenByTheirFlag) {
  values.servo_speeds = {120, -7, 3};
  open_dynamic();
  set_table_word(193, 2, 0x08);  // axis 2, at the servo stride
  kv_axis_longs r{};
  ASSERT_EQ(cnc_rdsrvspeed(h, &r), 0);
  EXPECT_EQ(r.values[0], 120);
  EXPECT_EQ(r.values[1], -70);
  EXPECT_EQ(r.values[2], 3);
}

TEST_F(DynamicTest, AxisLoopsBeyondTheRecordAnswer2) {
  cnc.path(1).info().controlled_axes = 9;
  open_dynamic();
  kv_axis_longs r{};
  EXPECT_EQ(cnc_rdloopgain(h, &r), 2);
}

struct PresenceCase {
  const char* name;
  uint16_t table;
  int16_t expected;
};

const PresenceCase presence_cases[] = {
    {"loop_gain", 172, -7}, {"opmode", 174, 6},  {"spindle_error", 175, 6},
    {"errors2", 179, 6},    {"error_z", 180, 6},
};

class ServoPresence : public DynamicTest, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(ServoPresence, AbsentTableAnswers) {
  const PresenceCase& c = GetParam();
  open_dynamic([&] { cnc.path(1).absent(c.table); });
  uint8_t record[64] = {};
  int16_t rc = -99;
  switch (c.table) {
    case 172:
      rc = cnc_rdloopgain(h, reinterpret_cast<kv_axis_longs*>(record));
      break;
    case 174:
      rc = cnc_rdopmode(h, reinterpret_cast<kv_spindle_modes*>(record));
      break;
    case 175:
      rc = cnc_rdposerrs(h, reinterpret_cast<kv_spindle_longs*>(record));
      break;
    case 179:
      rc = cnc_rdposerrs2(h, reinterpret_cast<kv_two_longs*>(record));
      break;
    default:
      rc = cnc_rdposerrz(h, reinterpret_cast<int32_t*>(record));
  }
  EXPECT_EQ(rc, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, ServoPresence, ::testing::ValuesIn(presence_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DynamicTest, SpindleErrorsExchangeTheirHalvesAndNeedSpindles) {
  open_dynamic([&] { cnc.path(1).table(175, {0x34, 0x12, 0x78, 0x56}); });
  kv_spindle_longs r{};
  ASSERT_EQ(cnc_rdposerrs(h, &r), 0);
  EXPECT_EQ(static_cast<uint32_t>(r.values[0]), 0x12345678u);
}

TEST_F(DynamicTest, NoSpindlesNoSpindleErrors) {
  cnc.path(1).info().spindles = 0;
  open_dynamic();
  kv_spindle_longs r{};
  EXPECT_EQ(cnc_rdposerrs(h, &r), 6);
}

TEST_F(DynamicTest, ProcessTimesEndAtTheFirstUnusedSlot) {
  values.programs = {12, 0x0001ffff, 3};  // 16-bit numbers: the second slot ends the list
  values.times = {3725, 61, 5};
  open_dynamic();
  kv_proctime r;
  std::memset(&r, 0x22, sizeof r);
  ASSERT_EQ(cnc_rdproctime(h, &r), 0);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.entries[0].program, 12u);
  EXPECT_EQ(r.entries[0].minutes, 62);
  EXPECT_EQ(r.entries[0].seconds, 5);
  EXPECT_EQ(r.entries[1].program, 0x22222222u);
}

TEST_F(DynamicTest, TenProcessTimesAndSaturatedMinutes) {
  values.programs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  values.times = {0xffffffffu, 60};
  open_dynamic();
  kv_proctime r{};
  ASSERT_EQ(cnc_rdproctime(h, &r), 0);
  EXPECT_EQ(r.count, 10);
  EXPECT_EQ(r.entries[9].program, 10u);
  EXPECT_EQ(r.entries[0].minutes, 0xffff);
  EXPECT_EQ(r.entries[1].minutes, 1);
}

// ----- the feedback handshake -----

struct FeedbackCase {
  const char* name;
  bool answers;
  uint16_t status;
  uint64_t frequency, step;  // the performance counter: 0 = none
  uint32_t tick_step;
  int16_t type;
  int16_t expected;
};

const FeedbackCase feedback_cases[] = {
    {"both_types", true, 0, 1000000, 1, 0, -1, 0},
    {"status_1", true, 1, 1000000, 1, 0, -1, 9},
    {"status_2", true, 2, 1000000, 1, 0, 2, 13},
    {"wrong_type", true, 0, 1000000, 1, 0, 3, 4},
    // 1 ms per reading: the wait gives up once more than 8 ms have passed.
    {"silent_counter", false, 0, 1000000, 1000, 0, 1, -1},
    {"silent_without_counter", false, 0, 0, 0, 1, 1, -1},
};

class Feedback : public DynamicTest, public ::testing::WithParamInterface<FeedbackCase> {};

TEST_P(Feedback, HandshakeAndItsTimeOut) {
  const FeedbackCase& c = GetParam();
  answer->answers = c.answers;
  answer->status = c.status;
  open_dynamic();
  clock_.set_counter(c.frequency, c.step);
  clock_.set_tick_step(c.tick_step);
  const uint32_t before = clock_.tick_ms();
  kv_svfeedback r;
  std::memset(&r, 0x33, sizeof r);
  EXPECT_EQ(cnc_rdsvfeedback(h, c.type, &r), c.expected);
  clock_.set_tick_step(0);
  EXPECT_EQ(answer->requests, c.expected == 4 ? 0u : 1u);
  if (!c.answers && c.frequency != 0) {
    // Nine readings of 1 ms: the wait ends just past 8 ms.
    EXPECT_GE(clock_.counter_reads(), 9u);
    EXPECT_LE(clock_.counter_reads(), 11u);
  }
  if (!c.answers && c.frequency == 0) {
    EXPECT_GE(clock_.tick_ms() - before, 32u);
    EXPECT_LE(clock_.tick_ms() - before, 40u);
  }
  if (c.expected == 0) {
    EXPECT_EQ(r.reserved, 0x33333333);
    EXPECT_EQ(r.first[0], 100u);
    EXPECT_EQ(r.second[7], 207u);
  }
}

INSTANTIATE_TEST_SUITE_P(Servo, Feedback, ::testing::ValuesIn(feedback_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DynamicTest, FeedbackOfType2WritesOnlyTheSecondHalf) {
  open_dynamic();
  kv_svfeedback r;
  std::memset(&r, 0x44, sizeof r);
  ASSERT_EQ(cnc_rdsvfeedback(h, 2, &r), 0);
  EXPECT_EQ(r.first[7], 0x44444444u);
  EXPECT_EQ(r.second[0], 200u);
}

TEST_F(DynamicTest, FeedbackWithoutItsBlockAnswers1) {
  open_dynamic([&] { cnc.path(1).absent(381); });
  kv_svfeedback r{};
  EXPECT_EQ(cnc_rdsvfeedback(h, 1, &r), 1);
}

TEST_F(DynamicTest, BAxisOnTurningMachinesOnly) {
  open_dynamic();
  kv_baxis r{};
  EXPECT_EQ(cnc_rdbaxis(h, &r), 1);
}

TEST_F(DynamicTest, BAxisEntriesByTheirFlags) {
  cnc = CncImage::lathe();
  values.b_axis = true;
  open_dynamic([&] { cnc.path(1).table(255, {0x02, 0x01}); });
  kv_baxis r;
  std::memset(&r, 0x55, sizeof r);
  ASSERT_EQ(cnc_rdbaxis(h, &r), 0);
  EXPECT_EQ(r.entries[0].valid, 1);
  EXPECT_EQ(r.entries[0].a, 1);
  EXPECT_EQ(r.entries[0].b, 2);
  EXPECT_EQ(r.entries[0].c, 3000);
  EXPECT_EQ(r.entries[1].valid, 0);
  EXPECT_EQ(r.entries[1].a, 0x5555);
}

}  // namespace
}  // namespace kelvo::state::test
