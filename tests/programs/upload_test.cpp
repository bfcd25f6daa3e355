// Program upload: the protection settings and the route they choose, the text both routes
// deliver, the CNC's records against the caller's room, damaged rings, the locks of the route on
// which the CNC sends, and ends that the CNC does not finish.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/programs/upload_fixture.h"

namespace kelvo::programs::test {
namespace {

const std::string short_text = "O1\nG01X1.\nM30\n%";
const std::string drill_text = "O1000\nG81X20.Z-5.R2.F150\nG80\nM99\n%";
// A program longer than several records of 100 bytes.
std::string long_text(uint32_t number, int blocks) {
  std::string s = "O" + std::to_string(number) + "\n";
  for (int i = 0; i < blocks; ++i)
    s += "G01X" + std::to_string(i) + ".Y" + std::to_string(2 * i) + ".\n";
  return s + "M30\n%";
}

// ----- start: protection settings, numbers and the route -----

struct StartCase {
  const char* name;
  std::function<void(UploadTest&)> arrange;
  bool o8_call;  // cnc_upstarto8, else cnc_upstart
  int32_t number;
  int16_t expected;
  bool cnc_side;  // request 640 sent (and accepted when expected is 0)
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

void programs_8000s(UploadTest& t) {
  t.program(7999, short_text);
  t.program(8500, short_text);
  t.program(9500, short_text);
}

const StartCase start_cases[] = {
    {"Bit0ProtectsThe8000s",
     [](UploadTest& t) {
       programs_8000s(t);
       t.bit_param(3202, 0x01);
     },
     false, 8500, 7, false},
    {"Bit0LeavesBelow8000",
     [](UploadTest& t) {
       programs_8000s(t);
       t.bit_param(3202, 0x01);
     },
     false, 7999, 0, false},
    {"Bit4ProtectsThe9000s",
     [](UploadTest& t) {
       programs_8000s(t);
       t.bit_param(3202, 0x10);
     },
     false, 9500, 7, false},
    {"Bit6LiftsBit0",
     [](UploadTest& t) {
       programs_8000s(t);
       t.bit_param(3202, 0x41);
     },
     false, 8500, 0, false},
    {"Bit6LiftsBit4",
     [](UploadTest& t) {
       programs_8000s(t);
       t.bit_param(3202, 0x50);
     },
     true, 9500, 0, false},
    {"Eight digits: bit 3 of 3204",
     [](UploadTest& t) {
       t.eight_digit();
       t.program(85000000, short_text);
       t.bit_param(3204, 0x08);
     },
     true, 85000000, 7, false},
    {"Eight digits: bit 4 of 3204",
     [](UploadTest& t) {
       t.eight_digit();
       t.program(95000000, short_text);
       t.bit_param(3204, 0x10);
     },
     true, 95000000, 7, false},
    {"Beyond9999On16Bits", [](UploadTest& t) { t.program(1, short_text); }, false, 12345, 5, false},
    {"Beyond9999O8On16Bits", [](UploadTest& t) { t.program(1, short_text); }, true, 12345, 5,
     false},
    {"NegativeO8", [](UploadTest& t) { t.program(1, short_text); }, true, -1, 5, false},
    {"NegativeIs65535On16Bits", [](UploadTest& t) { t.program(1, short_text); }, false, -1, 5,
     false},
    {"O8In8DigitMode",
     [](UploadTest& t) {
       t.eight_digit();
       t.program(12345, short_text);
     },
     true, 12345, 0, false},
    {"Upstart16In8DigitMode",
     [](UploadTest& t) {
       t.eight_digit();
       t.program(12, short_text);
     },
     false, 12, 1, false},
    {"AbsentProgram", [](UploadTest& t) { t.program(1, short_text); }, false, 2, 5, false},
    {"RangeLocked",
     [](UploadTest& t) {
       t.program(9001, short_text);
       t.protected_range(9000, 9099, 4711, false);
     },
     false, 9001, 7, false},
    {"RangeUnlockedTheCncSends",
     [](UploadTest& t) {
       t.program(9001, short_text);
       t.protected_range(9000, 9099, 4711, true);
     },
     false, 9001, 0, true},
    {"RangeWinsOverBit6",
     [](UploadTest& t) {
       t.program(9001, short_text);
       t.bit_param(3202, 0x40);
       t.protected_range(9000, 9099, 4711, false);
     },
     false, 9001, 7, false},
    {"RangeOffWithValue0",
     [](UploadTest& t) {
       t.program(9001, short_text);
       t.protected_range(9000, 9099, 0, false);
     },
     false, 9001, 0, false},
    {"RangeSwitchBitClear",
     [](UploadTest& t) {
       t.program(9001, short_text);
       t.protected_range(9000, 9099, 4711, false);
       t.bit_param(9970, 0);
     },
     false, 9001, 0, false},
    {"OutsideTheRange",
     [](UploadTest& t) {
       t.program(9100, short_text);
       t.protected_range(9000, 9099, 4711, false);
     },
     false, 9100, 0, false},
    {"RangeProgramTheCncLacks",
     [](UploadTest& t) {
       t.program(1, short_text);
       t.protected_range(9000, 9099, 4711, true);
     },
     false, 9002, 5, true},
    {"AlarmsOfType1",
     [](UploadTest& t) {
       t.program(1, short_text);
       t.alarm_word(0x0002);
     },
     false, 1, -1, false},
    {"AlarmsOfType2",
     [](UploadTest& t) {
       t.program(1, short_text);
       t.alarm_word(0x0004);
     },
     false, 1, -1, false},
    {"AlarmsOfType0Pass",
     [](UploadTest& t) {
       t.program(1, short_text);
       t.alarm_word(0x0009);
     },
     false, 1, 0, false},
    {"NoOption",
     [](UploadTest& t) {
       t.program(1, short_text);
       t.bit_param(9968, 0);
     },
     true, 1, 6, false},
};

class UploadStart : public UploadTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(UploadStart, AnswersAndRoute) {
  const StartCase& c = GetParam();
  c.arrange(*this);
  open();
  const int16_t rc =
      c.o8_call ? cnc_upstarto8(h, c.number) : cnc_upstart(h, static_cast<int16_t>(c.number));
  EXPECT_EQ(rc, c.expected);
  const auto asked = server->log_of(sim::upload::request);
  ASSERT_EQ(asked.size(), c.cnc_side ? 1u : 0u);
  const bool open_cnc_side = c.cnc_side && c.expected == 0;
  EXPECT_EQ(held(h, core::upload_channel), open_cnc_side ? 1 : 0);
  EXPECT_EQ(held(h, core::request_channel), 0);
  EXPECT_EQ(upload_flag(h), c.expected == 0 ? 1 : 0);
  if (c.cnc_side) {
    const sim::ReceivedRequest& r = asked[0];
    ASSERT_GE(r.record.size(), 12u);
    EXPECT_EQ(r.slot_length, 12);         // the 10-byte form and a u16 number
    EXPECT_EQ(r.length, 2);               // data length
    EXPECT_EQ(r.arguments[0], 0);         // +6
    EXPECT_EQ(r.arguments[1], 0);         // +8
    EXPECT_EQ(r.arguments[2], c.number);  // +10: the number
  }
  if (c.expected == 0) {
    EXPECT_EQ(cnc_upend(h), 0);
    EXPECT_EQ(upload_flag(h), 0);
    EXPECT_EQ(held(h, core::upload_channel), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, UploadStart, ::testing::ValuesIn(start_cases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != 0; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p)) != 0) name += *p;
                           return name;
                         });

TEST_F(UploadTest, EightDigitRequestCarriesALong) {
  eight_digit();
  program(90000001, short_text);
  protected_range(90000000, 90000099, 12, true);
  open();
  ASSERT_EQ(cnc_upstarto8(h, 90000001), 0);
  const auto asked = server->log_of(sim::upload::request);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].slot_length, 14);
  EXPECT_EQ(asked[0].length, 4);
  ASSERT_GE(asked[0].record.size(), 14u);
  uint32_t number = 0;
  std::memcpy(&number, asked[0].record.data() + 10, 4);
  EXPECT_EQ(number, 90000001u);
  EXPECT_EQ(upload_all(256), "%\n" + short_text);
}

// ----- the text the library decodes -----

struct TextCase {
  const char* name;
  uint16_t room;
  bool single;  // cnc_cupload
};
class DecodedText : public UploadTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DecodedText, PercentLineFeedTextThenNothing) {
  const TextCase& c = GetParam();
  program(1, short_text);
  program(1000, drill_text);
  open();
  ASSERT_EQ(cnc_upstart(h, 1), 0);
  std::string all;
  for (int i = 0; i < 200; ++i) {
    const Piece p = upload(c.room, 0, c.single);
    ASSERT_EQ(p.result, 0);
    ASSERT_LE(p.text.size(), c.room);
    if (p.text.empty()) break;
    all += p.text;
  }
  EXPECT_EQ(all, "%\n" + short_text);
  // Past the closing "%": nothing, and the next program's text does not leak in.
  const Piece after = upload(c.room, 0, c.single);
  EXPECT_EQ(after.result, 0);
  EXPECT_EQ(after.length, 0);
  EXPECT_EQ(server->log_of(sim::upload::request).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, DecodedText,
    ::testing::Values(TextCase{"OneByte", 1, false}, TextCase{"TwoBytes", 2, true},
                      TextCase{"Three", 3, false}, TextCase{"ExactlyTheText", 18, false},
                      TextCase{"Plenty", 256, true}, TextCase{"Largest", 65531, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadTest, FirstThreeBytesArePercentLineFeedO) {
  program(1, short_text);
  open();
  ASSERT_EQ(cnc_upstart(h, 1), 0);
  EXPECT_EQ(upload(1).text, "%");
  EXPECT_EQ(upload(1).text, "\n");
  EXPECT_EQ(upload(1).text, "O");
}

TEST_F(UploadTest, ProgramZeroIsTheOneKeptAs10000) {
  program(10000, "O0\nG00X0\n%");
  program(1, short_text);
  open();
  ASSERT_EQ(cnc_upstart(h, 0), 0);
  EXPECT_EQ(upload_all(256), "%\nO0\nG00X0\n%");
}

TEST_F(UploadTest, SecondStartLeavesTheFirstOpen) {
  program(1, short_text);
  program(1000, drill_text);
  open();
  ASSERT_EQ(cnc_upstart(h, 1), 0);
  EXPECT_EQ(upload(4).text, "%\nO1");
  EXPECT_EQ(cnc_upstart(h, 1000), -1);
  EXPECT_EQ(cnc_upstarto8(h, 1000), -1);
  EXPECT_EQ(upload(256).text, short_text.substr(2));
  EXPECT_EQ(cnc_upend(h), 0);
}

TEST_F(UploadTest, UploadCutByALinkDropDoesNotBlockTheNext) {
  program(1, short_text);
  program(1000, drill_text);
  open();
  ASSERT_EQ(cnc_upstart(h, 1), 0);
  EXPECT_EQ(upload(4).text, "%\nO1");
  connection_of(h)->upload_active = 0;  // what a link drop leaves
  EXPECT_EQ(upload(4).result, 1);
  ASSERT_EQ(cnc_upstart(h, 1000), 0);
  EXPECT_EQ(upload_all(256), "%\n" + drill_text);
}

struct RefusedStep {
  const char* name;
  std::function<int16_t(UploadTest&)> call;
  int16_t expected;
};
class WithoutUpload : public UploadTest, public ::testing::WithParamInterface<RefusedStep> {};

TEST_P(WithoutUpload, Answers) {
  program(1, short_text);
  open();
  EXPECT_EQ(GetParam().call(*this), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WithoutUpload,
    ::testing::Values(RefusedStep{"Upend", [](UploadTest& t) { return cnc_upend(t.h); }, 1},
                      RefusedStep{"Upload", [](UploadTest& t) { return t.upload(10).result; }, 1},
                      RefusedStep{"AfterEnd",
                                  [](UploadTest& t) {
                                    EXPECT_EQ(cnc_upstart(t.h, 1), 0);
                                    EXPECT_EQ(cnc_upend(t.h), 0);
                                    return cnc_upend(t.h);
                                  },
                                  1},
                      RefusedStep{"RoomZero",
                                  [](UploadTest& t) {
                                    EXPECT_EQ(cnc_upstart(t.h, 1), 0);
                                    const UploadTest::Piece p = t.upload(0);
                                    EXPECT_EQ(p.length, 0);
                                    return p.result;
                                  },
                                  2},
                      RefusedStep{"RoomAboveTheLimit",
                                  [](UploadTest& t) {
                                    EXPECT_EQ(cnc_upstart(t.h, 1), 0);
                                    const UploadTest::Piece p = t.upload(65532);
                                    EXPECT_EQ(p.length, 65532);
                                    // Nothing was taken: the text still starts with "%".
                                    EXPECT_EQ(t.upload(1).text, "%");
                                    return p.result;
                                  },
                                  2}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- the text the CNC sends -----

class CncSide : public UploadTest {
 protected:
  void arrange(uint16_t record_size, bool hold = false) {
    program(9001, long_text(9001, 40));
    protected_range(9000, 9099, 4711, true);
    options.record_size = record_size;
    options.hold = hold;
    open();
    ASSERT_EQ(cnc_upstart(h, 9001), 0);
  }
  std::string expected() const { return "%\n" + long_text(9001, 40); }
};

TEST_F(CncSide, RecordLongerThanTheRoomStays) {
  arrange(100);
  const Piece small = upload(50);
  EXPECT_EQ(small.result, 2);
  EXPECT_EQ(small.length, 50);
  const Piece exact = upload(99);
  EXPECT_EQ(exact.result, 2);
  const Piece fits = upload(100, 0, true);
  ASSERT_EQ(fits.result, 0);
  EXPECT_EQ(fits.text, expected().substr(0, 100));
  EXPECT_EQ(upload(256).text, expected().substr(100, 100));
}

TEST_F(CncSide, WholeTextThenNothingThenTheFinalAnswer) {
  arrange(100);
  std::string all;
  for (int i = 0; i < 100; ++i) {
    const Piece p = upload(100);
    ASSERT_EQ(p.result, 0) << all;
    if (p.text.empty()) break;
    all += p.text;
  }
  EXPECT_EQ(all, expected());
  EXPECT_EQ(upload(100).length, 0);
  EXPECT_EQ(cnc_upend(h), 0);
  EXPECT_EQ(upload_flag(h), 0);
  EXPECT_EQ(held(h, core::upload_channel), 0);
  EXPECT_EQ(upload_ring().reset_flag(), 0);
  EXPECT_EQ(server->log_of(sim::upload::request).size(), 1u);
  // The final answer was taken: the next exchange finds no answer in its way.
  EXPECT_EQ(cnc_upstart(h, 9001), 0);
  EXPECT_EQ(upload(256).text, expected().substr(0, 100));
}

TEST_F(CncSide, NothingBeforeTheCncFills) {
  arrange(100, true);
  const Piece early = upload(256);
  EXPECT_EQ(early.result, 10);
  EXPECT_EQ(early.length, 256);
  service->release();
  EXPECT_EQ(upload(256).text, expected().substr(0, 100));
}

struct DamagedIndex {
  const char* name;
  bool cnc;  // the CNC's index, else the PC's
  uint16_t value;
};
class DamagedUploadRing : public CncSide, public ::testing::WithParamInterface<DamagedIndex> {};

TEST_P(DamagedUploadRing, AnswersMinus2AndMovesNothing) {
  arrange(100, true);
  sim::RingView ring = upload_ring();
  const uint16_t slots = ring.layout().slots;
  ASSERT_EQ(slots, 8);
  if (GetParam().cnc)
    ring.set_cnc_index(GetParam().value);
  else
    ring.set_pc_index(GetParam().value);
  const uint16_t cnc_before = ring.cnc_index();
  const uint16_t pc_before = ring.pc_index();
  const Piece p = upload(256);
  EXPECT_EQ(p.result, -2);
  EXPECT_EQ(p.length, 256);
  EXPECT_EQ(ring.cnc_index(), cnc_before);
  EXPECT_EQ(ring.pc_index(), pc_before);
}

INSTANTIATE_TEST_SUITE_P(Indexes, DamagedUploadRing,
                         ::testing::Values(DamagedIndex{"CncIndex9Of8", true, 9},
                                           DamagedIndex{"CncIndexAtTheCount", true, 8},
                                           DamagedIndex{"PcIndexBeyond", false, 0xffff}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second thread with a handle of its own that opens a CNC-side upload of program 9001 and
// keeps it open until told to end it.
class OtherUpload {
 public:
  explicit OtherUpload(UploadTest& t) {
    done_ = std::async(std::launch::async, [this, &t] {
      Outcome o;
      const uint16_t h = t.open_thread_handle();
      started_.set_value();
      o.start = cnc_upstart(h, 9001);  // may wait for the upload lock
      accepted_.set_value();
      for (int i = 0; o.start == 0 && i < 100; ++i) {
        const UploadTest::Piece p = t.upload(256, h);
        if (p.result != 0 || p.text.empty()) break;
        o.text += p.text;
      }
      end_.get_future().wait();
      o.end = cnc_upend(h);
      cnc_freelibhndl(h);
      return o;
    });
    started_.get_future().wait();
  }
  struct Outcome {
    int16_t start = -100;
    std::string text;
    int16_t end = -100;
  };
  bool accepted_within(std::chrono::seconds s) {
    return accepted_future_.wait_for(s) == std::future_status::ready;
  }
  Outcome finish() {
    ended_ = true;
    end_.set_value();
    return done_.get();
  }
  ~OtherUpload() {
    if (!ended_) end_.set_value();  // a failed test still lets the thread end its upload
  }
  OtherUpload(const OtherUpload&) = delete;
  OtherUpload& operator=(const OtherUpload&) = delete;

 private:
  std::promise<void> started_;
  std::promise<void> accepted_;
  std::future<void> accepted_future_ = accepted_.get_future();
  std::promise<void> end_;
  bool ended_ = false;
  std::future<Outcome> done_;
};

TEST_F(CncSide, StepsOfAThreadWithoutTheUploadLockAnswer1WithoutWaiting) {
  arrange(100);
  // This connection's upload no longer holds the lock (as after a link drop on another handle
  // of the thread), and another thread's upload holds it now.
  with_connection(h, [] { core::give_lock(core::upload_channel); });
  OtherUpload other(*this);
  ASSERT_TRUE(other.accepted_within(std::chrono::seconds(20)));
  EXPECT_EQ(upload(256).result, 1);
  EXPECT_EQ(cnc_upend(h), 1);
  EXPECT_EQ(upload_flag(h), 0);  // closed all the same
  const OtherUpload::Outcome o = other.finish();
  EXPECT_EQ(o.start, 0);
  EXPECT_EQ(o.text, expected());
  EXPECT_EQ(o.end, 0);
}

// ----- the locks of the start -----

struct HeldLock {
  const char* name;
  uint16_t code;     // taken by this thread before the start
  int16_t expected;  // the start's answer
};
class LockHeld : public UploadTest, public ::testing::WithParamInterface<HeldLock> {};

TEST_P(LockHeld, StartRefusesAndGivesBackWhatItTook) {
  program(9001, short_text);
  protected_range(9000, 9099, 4711, true);
  open();
  const uint16_t code = GetParam().code;
  ASSERT_EQ(with_connection(h, [&] { return core::take_lock(code); }), 0);
  EXPECT_EQ(cnc_upstart(h, 9001), GetParam().expected);
  EXPECT_EQ(held(h, core::upload_channel), code == core::upload_channel ? 1 : 0);
  EXPECT_EQ(held(h, core::request_channel), code == core::request_channel ? 1 : 0);
  EXPECT_EQ(upload_flag(h), 0);
  EXPECT_EQ(server->log_of(sim::upload::request).size(), 0u);
  with_connection(h, [&] { core::give_lock(code); });
}

INSTANTIATE_TEST_SUITE_P(Locks, LockHeld,
                         ::testing::Values(HeldLock{"UploadLock", core::upload_channel, -1},
                                           HeldLock{"RequestLock", core::request_channel, -6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadTest, StartWaitingForAnotherUploadLeavesTheRequestLockFree) {
  program(9001, short_text);
  protected_range(9000, 9099, 4711, true);
  open();
  // This thread's upload holds the upload lock of the path; another thread's start waits.
  ASSERT_EQ(cnc_upstart(h, 9001), 0);
  OtherUpload other(*this);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it reach its wait
  EXPECT_FALSE(other.accepted_within(std::chrono::seconds(0)));
  // Requests of the path go through while it waits: it does not hold the request lock.
  auto request = std::async(std::launch::async, [&] {
    const uint16_t h3 = open_handle();
    const int16_t rc = cnc_clearophis(h3, 0);
    cnc_freelibhndl(h3);
    return rc;
  });
  ASSERT_EQ(request.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(request.get(), 0);
  EXPECT_EQ(upload_all(256), "%\n" + short_text);
  EXPECT_EQ(cnc_upend(h), 0);
  // Now the other start gets the lock and the CNC accepts it.
  ASSERT_TRUE(other.accepted_within(std::chrono::seconds(20)));
  const OtherUpload::Outcome o = other.finish();
  EXPECT_EQ(o.start, 0);
  EXPECT_EQ(o.text, "%\n" + short_text);
  EXPECT_EQ(o.end, 0);
  EXPECT_EQ(server->log_of(sim::upload::request).size(), 2u);
}

// ----- ends the CNC does not finish -----

struct StuckEnd {
  const char* name;
  bool stuck;       // the reset flag is never cleared
  bool silent_end;  // the final answer never comes
};
class UnfinishedEnd : public CncSide, public ::testing::WithParamInterface<StuckEnd> {};

TEST_P(UnfinishedEnd, TimesOutClosesAndLeavesTheRingReset) {
  options.stuck = GetParam().stuck;
  options.silent_end = GetParam().silent_end;
  arrange(100);
  EXPECT_EQ(upload(256).result, 0);  // a record taken, more waiting in the ring
  const uint64_t slept = clock_.slept_ms();
  EXPECT_EQ(cnc_upend(h), 13);
  EXPECT_GE(clock_.slept_ms() - slept, core::engine_config().response_timeout_ms.load());
  EXPECT_EQ(upload_flag(h), 0);
  EXPECT_EQ(held(h, core::upload_channel), 0);
  sim::RingView ring = upload_ring();
  EXPECT_EQ(ring.cnc_index(), 0);
  EXPECT_EQ(ring.pc_index(), 0);
  EXPECT_EQ(ring.reset_flag(), 0);
  EXPECT_EQ(upload(256).result, 1);
}

INSTANTIATE_TEST_SUITE_P(Cnc, UnfinishedEnd,
                         ::testing::Values(StuckEnd{"ResetFlagNeverCleared", true, false},
                                           StuckEnd{"NoFinalAnswer", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CncSide, StartTheCncDoesNotAnswerTimesOut) {
  program(9001, short_text);
  protected_range(9000, 9099, 4711, true);
  open();
  server->script(sim::upload::request, {sim::Answer::none()});
  EXPECT_EQ(cnc_upstart(h, 9001), 13);
  EXPECT_EQ(held(h, core::upload_channel), 0);
  EXPECT_EQ(held(h, core::request_channel), 0);
  EXPECT_EQ(upload_flag(h), 0);
  // The CNC fills the ring late for the start that gave up: the next start's text is its own.
  upload_ring().put_record(0, {'S', 'T', 'A', 'L', 'E'});
  upload_ring().set_cnc_index(1);
  ASSERT_EQ(cnc_upstart(h, 9001), 0);
  EXPECT_EQ(upload(256).text, ("%\n" + short_text).substr(0, 256));
}

}  // namespace
}  // namespace kelvo::programs::test
