// Upload of CNC data as NC text: the three routes the start chooses, the CNC's records against
// the caller's room, the held-back answers of the program route, the locks of the routes that
// hold the upload ring, ends the CNC does not finish, and the handle kept while a data upload is
// open.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/link.h"
#include "core/locks.h"
#include "programs/typed_state.h"
#include "sim/typed_texts.h"
#include "tests/programs/upload_fixture.h"

namespace kelvo::programs::test {
namespace {

constexpr uint16_t slot = 256;  // the upload ring's buffer size in the images
// Stored without the leading "%" line. The texts a data upload delivers do begin with it, so the
// program-route tests expect "%\n" + short_text.
const std::string short_text = "O1\nG01X1.\nM30\n%";

// A text of exactly n characters, "%" LF first and "%" last.
std::string text_of(size_t n) {
  // The letter depends on the position, so a lost, repeated or swapped record shows in a
  // comparison: a jump of 100 bytes shifts the letters by 100 % 26 = 22. For n = 100 the loop
  // stops at 99 characters and the closing "%" makes 100. n must be at least 3, as a smaller value
  // still gives "%\n%". No "%" appears between the first and the last.
  std::string s = "%\n";
  while (s.size() + 1 < n) s += static_cast<char>('A' + s.size() % 26);
  return s + "%";
}

// Tests fill the CNC image, the stored texts and the options first, then call open(), then go
// through start, steps and end. Answers of a data step as the tests use them: 0 delivers text, 10
// means nothing has arrived yet, 2 means the room is smaller than one slot, -2 means no more text
// follows, 1 means the current path has no data upload open.
class DataUpload : public UploadTest {
 public:
  void SetUp() override {
    UploadTest::SetUp();
    // The options share the object that typed points to, so a test stores its texts through typed.
    options.typed = typed;
  }
  // The program route: run mode 0 (table 28) and bit 7 of table 139's first byte.
  void program_memory_open() {
    cnc.path(1).table(28, {0, 0, 0, 0});
    cnc.path(1).table(139, {0x80});
  }

  struct Step {
    int16_t result;
    std::string text;
    int32_t length;  // as the call left it
  };
  // One cnc_upload3 with `room`; the bytes past the room must stay as they were.
  Step step(int32_t room, bool form4 = false) {
    constexpr size_t guard = 64;
    // A zero or negative room still gets a buffer of guard bytes, so a write made despite such a
    // room is caught too.
    std::vector<char> buffer(static_cast<size_t>(room > 0 ? room : 0) + guard, '\x5a');
    int32_t length = room;
    const int16_t rc =
        form4 ? cnc_upload4(h, &length, buffer.data()) : cnc_upload3(h, &length, buffer.data());
    // Checked whatever the call answered, because a refused step must not write past the room
    // either.
    for (size_t i = buffer.size() - guard; i < buffer.size(); ++i)
      EXPECT_EQ(buffer[i], '\x5a') << "written past the room at " << i;
    std::string text;
    // Text is taken only for a length within 1 to room, so a wrong length fails the caller's
    // comparison instead of reading beyond the buffer.
    if (rc == 0 && length > 0 && length <= room) text.assign(buffer.data(), length);
    return {rc, text, length};
  }
  // Steps until one answers other than 0 (at most `limit`): the text and that answer.
  std::pair<std::string, int16_t> read_all(int32_t room, int limit = 1000) {
    std::string out;
    for (int i = 0; i < limit; ++i) {
      const Step s = step(room);
      if (s.result != 0) return {out, s.result};
      out += s.text;
    }
    // Reaching the limit gives 0, which differs from the -2 the callers expect, so a text that
    // does not end fails the test instead of looping forever.
    return {out, 0};
  }
  int16_t detail() {
    kv_detail_error e{};
    cnc_getdtailerr(h, &e);
    return e.number;
  }
  // The state is kept per connection, beside the locks; tests check both, since an end must reset
  // the state and give the lock back.
  uint8_t state() { return typed_of(*connection_of(h)).data_upload; }
  // Runs f with the handle's connection current, as a call of the handle would.
  template <class F>
  void on_connection(F&& f) {
    with_connection(h, f);
  }

  std::shared_ptr<sim::TypedTexts> typed = std::make_shared<sim::TypedTexts>();
};

// ----- the CNC's records against the room -----

struct RecordCase {
  const char* name;
  // 0 stands for full slots: the 600 bytes of FullSlots then arrive as 256, 256 and 88.
  uint16_t record_size;  // of the CNC's records
  size_t text_size;
  int32_t room;
  std::vector<std::pair<int16_t, int32_t>> steps;  // result and *length of each step
};

class DataRecords : public DataUpload, public ::testing::WithParamInterface<RecordCase> {};

// A step goes on to the next record only while the room left could hold a full slot, however short
// that record really is. With room 1024 and records of 100, 100 and 57, there are 924 and then 824
// bytes left, so all three are taken. With room 256 only 156 bytes are left after the first
// record, so the step stops there.
TEST_P(DataRecords, TakeWholeRecordsWhileASlotFits) {
  const RecordCase& c = GetParam();
  const std::string text = text_of(c.text_size);
  typed->store(1, 1, text);
  options.record_size = c.record_size;
  open();
  ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
  std::string got;
  for (const auto& [result, length] : c.steps) {
    const Step s = step(c.room);
    EXPECT_EQ(s.result, result);
    EXPECT_EQ(s.length, length);
    got += s.text;
  }
  // RoomBelowASlot delivers nothing and never reaches the end of the text, so the whole text is
  // compared only for cases whose last step is -2.
  if (c.steps.back().first == -2) {
    EXPECT_EQ(got, text);
  }
  // The end must succeed even when no record was taken, as in RoomBelowASlot, where records are
  // still waiting.
  EXPECT_EQ(cnc_upend3(h), 0);
}

// On -2 the length becomes 0, but on 2 it stays as the caller passed it, 255 here. FullSlots has
// room for 512 bytes: after one slot 256 are left, just enough for another, and the second step
// takes the remaining 88.
INSTANTIATE_TEST_SUITE_P(
    Cnc, DataRecords,
    ::testing::Values(
        // 100, 100 and 57 bytes, the last ending in "%": one step takes them all.
        RecordCase{"ThreeRecordsInOneStep", 100, 257, 1024, {{0, 257}, {-2, 0}}},
        // A room of one slot takes one record: the next may be a full slot.
        RecordCase{
            "OneSlotOfRoomTakesOneRecord", 100, 257, slot, {{0, 100}, {0, 100}, {0, 57}, {-2, 0}}},
        RecordCase{"RoomBelowASlot", 100, 257, slot - 1, {{2, slot - 1}}},
        RecordCase{"FullSlots", 0, 600, 2 * slot, {{0, 2 * slot}, {0, 88}, {-2, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataUpload, ARecordLongerThanASlotIsRefusedUntouched) {
  typed->store(1, 1, text_of(300));
  open();
  ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
  // The length is changed after the start, when the ring is already set up. Copying 456 bytes into
  // a room of 256 would overrun it by 200 and change the guard bytes that step() checks.
  upload_ring().set_slot_length(0, slot + 200);  // damaged: longer than its buffer
  EXPECT_EQ(step(slot).result, -2);              // the guard bytes past the room stay
  EXPECT_EQ(cnc_upend3(h), 0);
}

TEST_F(DataUpload, NothingSentYetIsTen) {
  typed->store(1, 1, text_of(100));
  options.hold = true;
  open();
  ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
  // 10 is not an end: the data upload stays open, and once the records are released the same text
  // is read from its first byte.
  EXPECT_EQ(step(1024).result, 10);
  service->release();
  EXPECT_EQ(read_all(1024), std::make_pair(text_of(100), int16_t{-2}));
  EXPECT_EQ(cnc_upend3(h), 0);
}

// An answer of the CNC to request 651 while the ring is empty ends the text.
struct EarlyAnswer {
  const char* name;
  // Its status is also what cnc_upend3 must return later, so the data step may look at the answer
  // but must leave it for the end.
  sim::Answer answer;
  int16_t data_result;
  int16_t detail;  // after the data step
};

class DataEarlyAnswers : public DataUpload, public ::testing::WithParamInterface<EarlyAnswer> {};

TEST_P(DataEarlyAnswers, EndTheText) {
  typed->store(1, 1, text_of(100));
  // Holding the records back keeps the ring empty, so the step has nothing to deliver and looks at
  // the posted answer instead.
  options.hold = true;
  open();
  ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
  server->post(1, 651, GetParam().answer);
  EXPECT_EQ(step(1024).result, GetParam().data_result);
  // Only the refusal carries a detail; the success and busy cases have nothing to compare.
  if (GetParam().data_result == 5) {
    EXPECT_EQ(detail(), GetParam().detail);
  }
  // A failing answer is reported by one data step; after that the text counts as ended, even for
  // busy (25 first, then -2).
  EXPECT_EQ(step(1024).result, -2);
  EXPECT_EQ(cnc_upend3(h), GetParam().answer.status) << "the end takes that answer";
  EXPECT_EQ(state(), data_upload_idle);
}

INSTANTIATE_TEST_SUITE_P(
    Cnc, DataEarlyAnswers,
    ::testing::Values(EarlyAnswer{"Success", sim::Answer::ok(), -2, 0},
                      EarlyAnswer{"RefusalWithDetail", sim::Answer::fail(5, {3, 0}), 5, 3},
                      EarlyAnswer{"BusyStaysBusy", sim::Answer::busy(), 25, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- what the CNC sends, and the request -----

struct TextCase {
  const char* name;
  int16_t type;
  int32_t start;
  int32_t end;
  std::string expected;  // empty: the CNC refuses with 5
};

class DataCncTexts : public DataUpload, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DataCncTexts, AreDeliveredWhole) {
  const TextCase& c = GetParam();
  typed->store(1, 1, "%\nN00020P0\n%");
  program(1, short_text);
  program(2, "O2\nM99\n%");
  program(7, "O7\nM30\n%");
  open();
  const int16_t start = cnc_upstart3(h, c.type, c.start, c.end);
  const std::vector<sim::ReceivedRequest> log = server->log_of(651);
  // An assertion that stops the test, because the lines below read log[0].
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].length, 8);
  EXPECT_EQ(log[0].arguments[0], 0);
  EXPECT_EQ(log[0].arguments[1], static_cast<uint16_t>(c.type));
  // The range is sent for type 0 only. TypedText passes 5 and 6 but its request must carry 0 and
  // 0, while OneProgram carries 7 and 7.
  EXPECT_EQ(static_cast<int32_t>(log[0].data_long(0)), c.type == 0 ? c.start : 0);
  EXPECT_EQ(static_cast<int32_t>(log[0].data_long(4)), c.type == 0 ? c.end : 0);
  // A refused start leaves nothing to close: both locks are back at 0 and the end answers 1.
  if (c.expected.empty()) {
    EXPECT_EQ(start, 5);
    EXPECT_EQ(held(h, core::upload_channel), 0);
    EXPECT_EQ(held(h, core::request_channel), 0);
    EXPECT_EQ(cnc_upend3(h), 1);
    return;
  }
  ASSERT_EQ(start, 0);
  // Between start and end the upload lock stays with this thread, while the request lock is
  // already free for other requests.
  EXPECT_EQ(held(h, core::upload_channel), 1);
  EXPECT_EQ(held(h, core::request_channel), 0);
  EXPECT_EQ(read_all(slot), std::make_pair(c.expected, int16_t{-2}));
  EXPECT_EQ(cnc_upend3(h), 0);
  EXPECT_EQ(held(h, core::upload_channel), 0);
  EXPECT_EQ(state(), data_upload_idle);
}

// A range comes as one text with a single "%" at each end: programs 1 and 2 lose their own closing
// "%" and follow one another directly. Gaps are allowed in a range, but 3 to 6 holds no program at
// all and is refused.
INSTANTIATE_TEST_SUITE_P(Cnc, DataCncTexts,
                         ::testing::Values(TextCase{"TypedText", 1, 5, 6, "%\nN00020P0\n%"},
                                           TextCase{"ProgramsOfARange", 0, 1, 2,
                                                    "%\nO1\nG01X1.\nM30\nO2\nM99\n%"},
                                           TextCase{"OneProgram", 0, 7, 7, "%\nO7\nM30\n%"},
                                           TextCase{"NoProgramInTheRange", 0, 3, 6, ""},
                                           TextCase{"TypeWithoutText", 3, 0, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program name takes the place of the two numbers, so "O7" must reach the CNC as the range 7
// to 7. The second end answers 1 because the first one has closed the upload.
TEST_F(DataUpload, FourFormsNameOneProgram) {
  program(7, "O7\nM30\n%");
  open();
  ASSERT_EQ(cnc_upstart4(h, 0, "O7"), 0);
  const std::vector<sim::ReceivedRequest> log = server->log_of(651);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].data_long(0), 7u);
  EXPECT_EQ(log[0].data_long(4), 7u);
  const Step s = step(slot, true);
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.text, "%\nO7\nM30\n%");
  EXPECT_EQ(step(slot, true).result, -2);
  EXPECT_EQ(cnc_upend4(h), 0);
  EXPECT_EQ(cnc_upend4(h), 1);
}

// ----- starts refused, and what they leave held -----

struct Refusal {
  const char* name;
  // It must run on the thread that makes the start, because locks are counted per thread.
  std::function<void(DataUpload&)> before;  // after the open, on the test's thread
  int16_t type;
  int16_t expected;
  int upload_lock_after;  // this thread's count on the upload lock after the start
};

class DataStartRefusals : public DataUpload, public ::testing::WithParamInterface<Refusal> {};

TEST_P(DataStartRefusals, GiveBackWhatTheyTook) {
  typed->store(1, 1, text_of(100));
  program(1, short_text);
  // Without this bit a start of type 18 answers 6, and the cases that expect a lock refusal for
  // type 18 would test something else.
  bit_param(9989, 0x10);  // fixture offsets as text
  open();
  if (GetParam().before) GetParam().before(*this);
  EXPECT_EQ(cnc_upstart3(h, GetParam().type, 0, 0), GetParam().expected);
  EXPECT_EQ(held(h, core::upload_channel), GetParam().upload_lock_after);
  // The answer depends on the case and is not checked; the call closes the first data upload of
  // DataUploadOpen.
  cnc_upend3(h);
  // Locks that a case took itself are given back here, on the same thread that took them.
  on_connection([] {
    core::give_lock(core::request_channel);
    core::give_lock(core::upload_channel);
  });
}

void hold_request_lock(DataUpload& t) {
  t.on_connection([] { core::take_lock(core::request_channel); });
}

// A lock count of 1 afterwards belongs to what came before the start: the lock the test took
// itself in UploadLockHeld, or the data upload still open in DataUploadOpen. The refused start
// must neither add to it nor give it away. Type 18 sends no request 651, yet it is refused with -6
// as well when this thread holds the request lock.
INSTANTIATE_TEST_SUITE_P(
    Start, DataStartRefusals,
    ::testing::Values(
        Refusal{"RequestLockHeld", hold_request_lock, 1, -6, 0},
        Refusal{"RequestLockHeldOffsets", hold_request_lock, 18, -6, 0},
        Refusal{
            "UploadLockHeld",
            [](DataUpload& t) { t.on_connection([] { core::take_lock(core::upload_channel); }); },
            1, -1, 1},
        Refusal{"BusyCncStaysBusy",
                [](DataUpload& t) { t.server->answer(651, sim::Answer::busy()); }, 1, 25, 0},
        Refusal{"CncSilent", [](DataUpload& t) { t.server->script(651, {sim::Answer::none()}); }, 1,
                13, 0},
        Refusal{"DataUploadOpen", [](DataUpload& t) { ASSERT_EQ(cnc_upstart3(t.h, 1, 0, 0), 0); },
                18, -1, 1},
        Refusal{"UploadOpen", [](DataUpload& t) { ASSERT_EQ(cnc_upstart(t.h, 1), 0); }, 1, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataUpload, ProgramUploadWaitsForTheDataUploadsEnd) {
  typed->store(1, 1, text_of(100));
  program(1, short_text);
  open();
  ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
  EXPECT_EQ(cnc_upstart(h, 1), -1);  // the upload's path belongs to the data upload
  // The refused start must not disturb the open data upload, so its text still arrives whole.
  EXPECT_EQ(read_all(1024), std::make_pair(text_of(100), int16_t{-2}));
  EXPECT_EQ(cnc_upend3(h), 0);
  EXPECT_EQ(cnc_upstart(h, 1), 0);
  EXPECT_EQ(cnc_upend(h), 0);
}

// A start that waits for another thread's data upload holds no request lock meanwhile: the
// path's requests go on, the waited-for upload's end among them.
TEST_F(DataUpload, StartWaitingForTheUploadLockLeavesRequestsFree) {
  typed->store(1, 1, text_of(100));
  open();
  ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
  std::promise<void> opened;
  auto other = std::async(std::launch::async, [&] {
    const uint16_t h2 = open_handle();
    // Signalled before the start, since the start blocks until the first upload has ended and
    // could not signal afterwards.
    opened.set_value();
    const int16_t start = cnc_upstart3(h2, 1, 0, 0);  // waits for the upload lock
    int32_t length = 1024;
    std::vector<char> text(1024);
    const int16_t data = cnc_upload3(h2, &length, text.data());
    const int16_t end = cnc_upend3(h2);
    cnc_freelibhndl(h2);
    // The length is folded into a result code, 0 for the expected 100 bytes and -100 otherwise, so
    // that one vector comparison covers the whole thread.
    return std::vector<int16_t>{start, data, length == 100 ? int16_t{0} : int16_t{-100}, end};
  });
  opened.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it reach its wait
  // A third handle on its own thread makes an ordinary request. It could not finish within the 20
  // seconds if the waiting start kept the request lock.
  auto request = std::async(std::launch::async, [&] {
    const uint16_t h3 = open_handle();
    const int16_t rc = cnc_clearophis(h3, 0);
    cnc_freelibhndl(h3);
    return rc;
  });
  ASSERT_EQ(request.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(request.get(), 0);
  // Shows that the other start is still waiting; had it returned already, the request above would
  // have proved nothing.
  EXPECT_EQ(other.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(read_all(1024), std::make_pair(text_of(100), int16_t{-2}));
  // This end gives back the upload lock, which lets the other thread's start go on.
  EXPECT_EQ(cnc_upend3(h), 0);
  ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(other.get(), (std::vector<int16_t>{0, 0, 0, 0}));
}

// ----- fixture offsets as text -----

struct OffsetStart {
  const char* name;
  bool lathe;
  bool option;  // parameter 9989 bit 4
  int16_t expected;
};

class OffsetTextStarts : public DataUpload, public ::testing::WithParamInterface<OffsetStart> {};

// The library makes this text itself, so no request 651 may appear. A start still takes the upload
// lock and holds it until the end, as the routes through the ring do.
TEST_P(OffsetTextStarts, WalkTheStates) {
  if (GetParam().lathe) cnc = sim::CncImage::lathe();
  if (GetParam().option) bit_param(9989, 0x10);
  open();
  ASSERT_EQ(cnc_upstart3(h, 18, 0, 0), GetParam().expected);
  EXPECT_EQ(held(h, core::request_channel), 0);
  EXPECT_TRUE(server->log_of(651).empty());
  if (GetParam().expected != 0) {
    EXPECT_EQ(held(h, core::upload_channel), 0);
    EXPECT_EQ(cnc_upend3(h), 1);
    return;
  }
  EXPECT_EQ(state(), data_upload_offsets);
  EXPECT_EQ(typed_of(*connection_of(h)).offset_counter, 0);
  EXPECT_EQ(held(h, core::upload_channel), 1);
  // The handle is refused with 1 while the data upload is open and stays usable, so the end on the
  // next line still works.
  EXPECT_EQ(cnc_freelibhndl(h), 1);
  EXPECT_EQ(cnc_upend3(h), 0);
  EXPECT_EQ(state(), data_upload_idle);
  EXPECT_EQ(held(h, core::upload_channel), 0);
  EXPECT_EQ(cnc_upend3(h), 1);
}

// The lathe has the option set and still gets 4, so that answer comes from the machine type; the
// mill without the option gets 6.
INSTANTIATE_TEST_SUITE_P(Start, OffsetTextStarts,
                         ::testing::Values(OffsetStart{"Mill", false, true, 0},
                                           OffsetStart{"Lathe", true, true, 4},
                                           OffsetStart{"NoOption", false, false, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- the program decoded by the library -----

struct ProgramCase {
  const char* name;
  std::function<void(DataUpload&)> arrange;
  int32_t number;
  int16_t start;
  int16_t data;  // the first data step (0: read the whole text)
  // Compared after a refused start, or after a data step and an end that answer an error; a case
  // that succeeds does not use it.
  int16_t detail;
  int16_t end;
};

class DataProgramRoute : public DataUpload, public ::testing::WithParamInterface<ProgramCase> {};

// The text is 639 bytes long, 641 with the leading "%\n", so reading it with a room of 256 takes
// at least three steps and crosses slot borders.
const std::string long_program = [] {
  std::string s = "O12\n";
  for (int i = 0; i < 80; ++i) s += "G01X" + std::to_string(i) + ".\n";
  return s + "M30\n%";
}();

// Numbers out of range are refused by the start itself. A program that is absent or protected lets
// the start answer 0, and the error is held back for the data steps and the end. For the absent
// program 5 the answers are 0 at the start, 5 at each step and 5 again at the end, with detail 2
// each time.
TEST_P(DataProgramRoute, CutsTheTextAtItsClosingPercent) {
  const ProgramCase& c = GetParam();
  program_memory_open();
  program(12, long_program);
  if (c.arrange) c.arrange(*this);
  open();
  ASSERT_EQ(cnc_upstart3(h, 0, c.number, c.number), c.start);
  if (c.start != 0) {
    EXPECT_EQ(detail(), c.detail);
    EXPECT_EQ(state(), data_upload_idle);
    return;
  }
  // The library reads and decodes the program itself, so the CNC gets no request 651.
  EXPECT_TRUE(server->log_of(651).empty());
  EXPECT_EQ(state(), data_upload_program);
  if (c.data == 0) {
    EXPECT_EQ(read_all(slot), std::make_pair("%\n" + long_program, int16_t{-2}));
  } else {
    EXPECT_EQ(step(slot).result, c.data);
    EXPECT_EQ(detail(), c.detail);
    // Reading the held-back answer does not use it up: it comes again on each step, unlike an
    // early answer on the ring route, which is followed by -2.
    EXPECT_EQ(step(slot).result, c.data) << "again";
  }
  EXPECT_EQ(cnc_upend3(h), c.end);
  if (c.end != 0) {
    EXPECT_EQ(detail(), c.detail);
  }
  EXPECT_EQ(state(), data_upload_idle);
  // This route works through the upload of cnc_upstart, so that upload must be closed along with
  // the data upload.
  EXPECT_EQ(upload_flag(h), 0);
  EXPECT_EQ(cnc_upend3(h), 1);
}

INSTANTIATE_TEST_SUITE_P(Pc, DataProgramRoute,
                         ::testing::Values(ProgramCase{"Program", nullptr, 12, 0, 0, 0, 0},
                                           ProgramCase{"Absent", nullptr, 5, 0, 5, 2, 5},
                                           ProgramCase{"Protected",
                                                       [](DataUpload& t) {
                                                         // The program exists, so the 7 comes from the
                                                         // protection bit and not from a missing program,
                                                         // which would give 5.
                                                         t.program(8500, short_text);
                                                         t.bit_param(3202, 0x01);
                                                       },
                                                       8500, 0, 7, 0, 7},
                                           ProgramCase{"OutOfRange", nullptr, 10000, 5, 0, 1, 0},
                                           ProgramCase{"Negative", nullptr, -1, 5, 0, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataUpload, ProgramRouteRoomBelowASlot) {
  program_memory_open();
  program(1, short_text);
  open();
  ASSERT_EQ(cnc_upstart3(h, 0, 1, 1), 0);
  EXPECT_EQ(step(slot - 1).result, 2);
  // The refused step must not use up any text: the next one delivers it from the first byte.
  EXPECT_EQ(step(slot).text, "%\n" + short_text);
  EXPECT_EQ(step(slot).result, -2);
  EXPECT_EQ(cnc_upend3(h), 0);
}

// A held-back answer leaves no upload open, yet no other upload may start under the data upload.
TEST_F(DataUpload, ProgramRouteHeldBackRefusesAnotherUpload) {
  program_memory_open();
  program(1, short_text);
  open();
  ASSERT_EQ(cnc_upstart3(h, 0, 5, 5), 0);
  EXPECT_EQ(cnc_upstart(h, 1), -1);
  EXPECT_EQ(cnc_upend3(h), 5);
  // Program 1 exists and can be uploaded once the data upload has ended, so the -1 above came from
  // the open data upload alone.
  EXPECT_EQ(cnc_upstart(h, 1), 0);
  EXPECT_EQ(cnc_upend(h), 0);
}

// A program whose chunk chain ends without the closing "%" still ends the text.
TEST_F(DataUpload, ProgramWithoutClosingPercentEnds) {
  program_memory_open();
  program(1, "O1\nM30\n");
  open();
  ASSERT_EQ(cnc_upstart3(h, 0, 1, 1), 0);
  // The limit of 5 steps bounds the test: if the end were missed, the result would be 0 instead of
  // -2.
  const auto [text, result] = read_all(slot, 5);
  EXPECT_EQ(result, -2);
  // Only the program's own text, 2 + 3 + 4 = 9 characters, is compared; what may follow it is left
  // open.
  EXPECT_EQ(text.substr(0, 9), "%\nO1\nM30\n");
  EXPECT_EQ(cnc_upend3(h), 0);
}

// ----- ends the CNC does not finish -----

struct StuckDataEnd {
  const char* name;
  bool stuck;       // the reset flag is never cleared
  bool silent_end;  // the final answer never comes
};

class UnfinishedDataEnd : public DataUpload, public ::testing::WithParamInterface<StuckDataEnd> {};

// An end that fails must still close everything: the state, both locks and the ring are back at
// their start values, although the caller gets 13.
TEST_P(UnfinishedDataEnd, TimesOutAndCloses) {
  options.stuck = GetParam().stuck;
  options.silent_end = GetParam().silent_end;
  options.record_size = 100;
  typed->store(1, 1, text_of(600));
  open();
  ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
  EXPECT_EQ(step(slot).result, 0);  // more records wait in the ring
  // Taken after the start and the step, so that only the time slept in the end counts towards the
  // timeout.
  const uint64_t slept = clock_.slept_ms();
  EXPECT_EQ(cnc_upend3(h), 13);
  EXPECT_GE(clock_.slept_ms() - slept, core::engine_config().response_timeout_ms.load());
  EXPECT_EQ(state(), data_upload_idle);
  EXPECT_EQ(held(h, core::upload_channel), 0);
  EXPECT_EQ(held(h, core::request_channel), 0);
  // Both indexes are back at 0 although records were left unread, so the next upload does not find
  // leftovers of this one.
  EXPECT_EQ(upload_ring().cnc_index(), 0);
  EXPECT_EQ(upload_ring().pc_index(), 0);
  EXPECT_EQ(step(slot).result, 1);
}

INSTANTIATE_TEST_SUITE_P(Cnc, UnfinishedDataEnd,
                         ::testing::Values(StuckDataEnd{"ResetFlagNeverCleared", true, false},
                                           StuckDataEnd{"NoFinalAnswer", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- the handle and the link -----

TEST_F(DataUpload, OpenDataUploadKeepsTheHandle) {
  typed->store(1, 1, text_of(100));
  open();
  ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
  // The refusal leaves the upload as it was: text and end still work, and after the end the same
  // call frees the handle.
  EXPECT_EQ(cnc_freelibhndl(h), 1);
  EXPECT_EQ(read_all(1024), std::make_pair(text_of(100), int16_t{-2}));
  EXPECT_EQ(cnc_upend3(h), 0);
  EXPECT_EQ(cnc_freelibhndl(h), 0);
  // The handle is freed, so its old number must not be used any more.
  h = 0;
}

TEST_F(DataUpload, DroppedLinkForgetsTheDataUpload) {
  typed->store(1, 1, text_of(100));
  open();
  ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
  // Dropping the link also gives back the upload lock, so neither a step nor an end finds a data
  // upload, and both answer 1.
  with_connection(h, [] { core::drop_link(); });
  EXPECT_EQ(held(h, core::upload_channel), 0);
  EXPECT_EQ(step(1024).result, 1);
  EXPECT_EQ(cnc_upend3(h), 1);
  // A new data upload starts afresh.
  ASSERT_EQ(cnc_upstart3(h, 1, 0, 0), 0);
  // The text comes from its first byte again, so nothing of the forgotten upload has carried over.
  EXPECT_EQ(read_all(1024), std::make_pair(text_of(100), int16_t{-2}));
  EXPECT_EQ(cnc_upend3(h), 0);
}

struct OtherPathCase {
  const char* name;
  bool program_route;
  std::string expected;
};

class DataUploadOtherPath : public DataUpload,
                            public ::testing::WithParamInterface<OtherPathCase> {};

// A data upload belongs to the path it was started on. While another path is selected, the step
// and the end answer 1 and change nothing; back on path 1 the whole text is still there to read.
TEST_P(DataUploadOtherPath, AnswersOneAndKeepsTheUpload) {
  // The image is replaced first, because program_memory_open() writes its tables into the current
  // image and they would be lost.
  cnc = sim::CncImage::two_path();
  typed->store(1, 1, text_of(100));
  program(1, short_text);
  if (GetParam().program_route) program_memory_open();
  open();
  // Both routes get the numbers 1 and 1; they choose program 1 for type 0 and have no effect on
  // type 1.
  ASSERT_EQ(cnc_upstart3(h, GetParam().program_route ? 0 : 1, 1, 1), 0);
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  EXPECT_EQ(step(1024).result, 1);
  EXPECT_EQ(cnc_upend3(h), 1);
  ASSERT_EQ(cnc_setpath(h, 1), 0);
  EXPECT_EQ(read_all(1024), std::make_pair(GetParam().expected, int16_t{-2}));
  EXPECT_EQ(cnc_upend3(h), 0);
  EXPECT_EQ(upload_flag(h), 0);
  EXPECT_EQ(state(), data_upload_idle);
}

INSTANTIATE_TEST_SUITE_P(Paths, DataUploadOtherPath,
                         ::testing::Values(OtherPathCase{"CncSends", false, text_of(100)},
                                           OtherPathCase{"ProgramDecoded", true,
                                                         "%\n" + short_text}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::programs::test
