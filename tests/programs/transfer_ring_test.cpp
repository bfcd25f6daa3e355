// The program transfer ring: the data steps over the byte ring (room, wrap, the length and index
// checks, the CNC's error and busy words), the four requests that open and close a transfer, the
// header record, and whole transfers through the simulated CNC.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/current.h"
#include "core/locks.h"
#include "core/ring_records.h"
#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "tests/programs/transfer_ring_fixture.h"

namespace kelvo::programs::test {
namespace {

// ----- download steps, the CNC held (it takes nothing from the buffer) -----

struct DownloadCase {
  const char* name;
  uint32_t w, r;   // the indexes before the step
  int32_t length;  // asked
  // The cases pin four answers: 0 for a step done, 10 when there is no room, 2 for a length the
  // call refuses, and -2 for an index outside the buffer.
  int16_t result;
  // On success this is the count really copied, which may be less than asked. On a refusal the
  // caller's length comes back unchanged.
  int32_t written;   // *length after the step
  uint32_t w_after;  // the write index after the step
};

// The room is (r - w - 1) modulo the buffer size. One byte stays free, so that equal indexes can
// only mean an empty ring. With w 4000 and r 100 the room is 195: 96 bytes go to 4000..4095 and 99
// to 0..98, which leaves the write index at 99. A request for more than the room is cut short, not
// refused, unless the length reaches the size of the buffer.
TEST_F(TransferRingTest, DownloadStepsFillTheRoomTheReaderLeaves) {
  const std::vector<DownloadCase> cases = {
      {"empty ring, all but one byte", 0, 0, 4095, 0, 4095, 4095},
      {"empty ring, less than the room", 0, 0, 100, 0, 100, 100},
      {"wraps: 96 bytes at the end, 99 at the start", 4000, 100, 500, 0, 195, 99},
      {"ends exactly at the buffer's end", 4000, 1, 96, 0, 96, 0},
      {"full: one byte free", 4095, 0, 10, 10, 10, 4095},
      {"full behind the reader", 99, 100, 10, 10, 10, 99},
      {"length of the buffer", 0, 0, 4096, 2, 4096, 0},
      {"longer than the buffer", 0, 0, 5000, 2, 5000, 0},
      {"zero length", 0, 0, 0, 2, 0, 0},
      {"negative length", 0, 0, -1, 2, -1, 0},
      {"read index beyond the buffer", 0, 4096, 10, -2, 10, 0},
      {"write index beyond the buffer", 5000, 0, 10, -2, 10, 5000},
  };
  open(4096);
  // Held, the simulated CNC leaves the read index alone, so the room in each case is exactly the
  // one its two indexes give.
  ring->hold(true);
  for (const DownloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own start: the count of bytes written is compared with this step alone,
    // so it must begin again at 0. The indexes are laid after the start, so that they are the ones
    // the step finds.
    ASSERT_EQ(cb_dwnstart(h, 1, 10000), 0);
    set_indexes(c.w, c.r);
    // The buffer still holds what earlier cases wrote, so the expected contents are built from a
    // snapshot and not from zeros.
    const std::string before = buffer_bytes(0, 4096);
    // A negative length would turn into a huge size_t in pattern, hence the floor of 0.
    const std::string data = pattern(std::max(c.length, 0), 7);
    int32_t length = c.length;
    EXPECT_EQ(cb_download(h, &length, data.data()), c.result);
    EXPECT_EQ(length, c.written);
    EXPECT_EQ(write_index(), c.w_after);
    EXPECT_EQ(read_index(), c.r);
    // After a refusal *length still holds the asked value, which is no count of bytes, so nothing
    // is expected to have moved.
    const uint32_t n = c.result == 0 ? static_cast<uint32_t>(c.written) : 0;
    EXPECT_EQ(ring->header_long(tr::written), n);
    // The bytes from the old write index on, wrapping at the buffer's end; the rest as it was.
    std::string expected = before;
    // With w 4000, data[95] lands at 4095 and data[96] at 0.
    for (uint32_t i = 0; i < n; ++i) expected[(c.w + i) % 4096] = data[i];
    EXPECT_EQ(buffer_bytes(0, 4096), expected);
  }
}

TEST_F(TransferRingTest, DownloadStepAddsToTheBytesWritten) {
  open(4096);
  ring->hold(true);
  ASSERT_EQ(cb_dwnstart(h, 1, 300), 0);
  // The steps follow one another without resetting the indexes: 100 + 50 + 150 gives the 300
  // announced. The temporary pattern lives until the end of the full expression, so its pointer is
  // valid throughout the call.
  for (int32_t ask : {100, 50, 150}) {
    int32_t n = ask;
    ASSERT_EQ(cb_download(h, &n, pattern(ask).data()), 0);
  }
  EXPECT_EQ(ring->header_long(tr::written), 300u);
  EXPECT_EQ(write_index(), 300u);
}

// First a step with the CNC running, which empties the ring again, then one with the reader's busy
// word stuck. The second must give up after a bounded wait and leave the caller's length, the
// write index and the count as the first step left them.
TEST_F(TransferRingTest, DownloadWaitsForAStableReaderAndGivesUp) {
  open(4096);
  ASSERT_EQ(cb_dwnstart(h, 1, 1000), 0);
  set_indexes(4000, 100);
  const std::string first = pattern(500, 3);
  int32_t n = 500;
  ASSERT_EQ(cb_download(h, &n, first.data()), 0);
  EXPECT_EQ(n, 195);
  EXPECT_EQ(write_index(), 99u);
  // The CNC took the 195 bytes as they wrapped, and caught up.
  const std::string received = ring->received();
  // Stops the test before the subtraction below could wrap around on a shorter string.
  ASSERT_GE(received.size(), 195u);
  // Only the tail is compared, so anything received before this step does not matter.
  EXPECT_EQ(received.substr(received.size() - 195), first.substr(0, 195));
  EXPECT_EQ(read_index(), 99u);

  ring->stick_reader_busy(true);
  // The clock's total runs on over the whole test, so the wait is measured as a difference.
  const uint64_t slept = clock_.slept_ms();
  n = 500;
  EXPECT_EQ(cb_download(h, &n, first.data()), 13);
  // Here the detail 101 marks the wait that ran out. When the CNC has set its error word, the
  // detail is that word instead.
  EXPECT_EQ(detail(), 101);
  EXPECT_EQ(clock_.slept_ms() - slept, 1000u);
  EXPECT_EQ(n, 500);
  EXPECT_EQ(write_index(), 99u);
  // Still the 195 of the first step; the one that gave up adds nothing.
  EXPECT_EQ(ring->header_long(tr::written), 195u);
}

// ----- upload steps, the CNC held (it sends nothing more) -----

struct UploadCase {
  const char* name;
  uint32_t w, r;
  int32_t length;
  int16_t result;
  int32_t read;      // *length after the step
  uint32_t r_after;  // the read index after the step
};

// The bytes waiting are (w - r) modulo the buffer size. With w 10 and r 4000 that is 106: 96 from
// 4000..4095 and 10 from 0..9, which leaves the read index at 10. Equal indexes mean nothing is
// waiting and answer 10. Only the read index may move, since the write index belongs to the CNC.
TEST_F(TransferRingTest, UploadStepsTakeWhatTheWriterPut) {
  const std::vector<UploadCase> cases = {
      {"wraps: 96 bytes from the end, 10 from the start", 10, 4000, 200, 0, 106, 10},
      {"less than the writer put", 50, 0, 20, 0, 20, 20},
      {"all the writer put", 50, 0, 200, 0, 50, 50},
      {"up to the buffer's end", 0, 4000, 96, 0, 96, 0},
      {"empty", 300, 300, 20, 10, 20, 300},
      {"length of the buffer", 50, 0, 4096, 2, 4096, 0},
      {"zero length", 50, 0, 0, 2, 0, 0},
      {"write index beyond the buffer", 4096, 0, 20, -2, 20, 0},
      {"read index beyond the buffer", 10, 7000, 20, -2, 20, 7000},
  };
  open(4096, "");
  ring->hold(true);
  const std::string contents = pattern(4096, 11);
  for (const UploadCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t v1 = 0;
    uint16_t v2 = 0;
    ASSERT_EQ(cb_upstart(h, &v1, &v2), 0);
    // Contents and indexes go in after the start, so that nothing the start does to the ring can
    // replace them.
    set_buffer_bytes(0, contents);
    set_indexes(c.w, c.r);
    // Zero filled on purpose: pattern never yields a zero byte, so a byte copied past the returned
    // count shows up in the check below.
    std::string out(static_cast<size_t>(std::max(c.length, 0)), '\0');
    int32_t length = c.length;
    EXPECT_EQ(cb_upload(h, &length, out.data()), c.result);
    EXPECT_EQ(length, c.read);
    EXPECT_EQ(read_index(), c.r_after);
    EXPECT_EQ(write_index(), c.w);
    const uint32_t n = c.result == 0 ? static_cast<uint32_t>(c.read) : 0;
    std::string expected;
    for (uint32_t i = 0; i < n; ++i) expected += contents[(c.r + i) % 4096];
    EXPECT_EQ(out.substr(0, n), expected);
    EXPECT_EQ(out.substr(n), std::string(out.size() - n, '\0')) << "nothing past the count";
    // Closes the upload even when the step was refused, so that the next case begins with a fresh
    // start.
    ASSERT_EQ(cb_upend(h), 0);
  }
}

TEST_F(TransferRingTest, DataStepsMoveTheBytesInOneBlockOrTwo) {
  open(4096, "");
  ring->hold(true);
  uint32_t v1 = 0;
  uint16_t v2 = 0;
  ASSERT_EQ(cb_upstart(h, &v1, &v2), 0);
  // The same 106 bytes read without and with a wrap: the wrap costs one transfer more, and
  // neither moves a byte at a time.
  auto transfers_of_step = [&](uint32_t w, uint32_t r) {
    set_indexes(w, r);
    std::string out(106, '\0');
    int32_t n = 106;
    // Taken after the indexes are set, so that arranging the ring is not counted as part of the
    // step.
    const uint64_t before = board_->transfers();
    EXPECT_EQ(cb_upload(h, &n, out.data()), 0);
    EXPECT_EQ(n, 106);
    return board_->transfers() - before;
  };
  // Both calls find exactly 106 bytes waiting: 1106 - 1000, and 10 - 4000 + 4096. Only the wrap
  // differs.
  const uint64_t straight = transfers_of_step(1106, 1000);
  const uint64_t wrapped = transfers_of_step(10, 4000);
  EXPECT_EQ(wrapped, straight + 1);
  // Copying 106 bytes one by one would need at least 106 transfers, so the bound catches a byte
  // loop and still leaves room for the header accesses.
  EXPECT_LT(straight, 60u);
}

// ----- what the CNC's words stop -----

struct StopCase {
  const char* name;
  // Has to run after the start, because the start itself sets the mode and would undo a mode
  // arranged earlier.
  std::function<void(sim::TransferRingCnc&)> arrange;  // after the start
  bool upload;
  int16_t result;
  uint16_t detail;  // checked for 13
};

// A step is refused with 13 for an error word or a busy word that stays set, and with 1 when the
// mode does not match its direction. In every case the caller's bytes and length, the buffer, both
// indexes and the count must stay as they were.
TEST_F(TransferRingTest, TheCncsWordsStopADataStep) {
  using C = sim::TransferRingCnc;
  const std::vector<StopCase> cases = {
      {"download, error word", [](C& c) { c.set_error(5); }, false, 13, 5},
      {"upload, error word", [](C& c) { c.set_error(5); }, true, 13, 5},
      {"upload, writer stays busy", [](C& c) { c.stick_writer_busy(true); }, true, 13, 101},
      {"download while the CNC is ready for an upload",
       [](C& c) { c.set_header_word(tr::mode, tr::mode_upload); }, false, 1, 0},
      {"upload while the CNC is ready for a download",
       [](C& c) { c.set_header_word(tr::mode, tr::mode_download); }, true, 1, 0},
      {"download while idle", [](C& c) { c.set_header_word(tr::mode, tr::mode_idle); }, false, 1,
       0},
  };
  open(4096, pattern(300));
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the previous case arranged, so that an error, a stuck busy word or a foreign
    // mode cannot decide the next one.
    ring->hold(false);
    ring->set_error(0);
    ring->stick_writer_busy(false);
    ring->set_header_word(tr::mode, tr::mode_idle);
    uint32_t v1 = 0;
    uint16_t v2 = 0;
    ASSERT_EQ(c.upload ? cb_upstart(h, &v1, &v2) : cb_dwnstart(h, 1, 100), 0);
    ring->hold(true);
    // The step could go ahead if nothing stopped it: an upload finds 200 bytes waiting for the 100
    // it asks, and a download finds an empty ring. An answer of 10 for lack of bytes or room is
    // thus ruled out.
    set_indexes(c.upload ? 200 : 0, 0);
    c.arrange(*ring);
    const std::string before = buffer_bytes(0, 4096);
    // One string serves as the source of a download and the target of an upload. Being filled
    // beforehand, it shows whether an upload wrote into it.
    std::string bytes = pattern(100, 1);
    int32_t n = 100;
    const uint64_t slept = clock_.slept_ms();
    const int16_t rc = c.upload ? cb_upload(h, &n, bytes.data()) : cb_download(h, &n, bytes.data());
    EXPECT_EQ(rc, c.result);
    if (c.result == 13) {
      EXPECT_EQ(detail(), c.detail);
      // An error word ends the step without any sleep; only the busy word is waited for, up to
      // 1000 ms.
      EXPECT_EQ(clock_.slept_ms() - slept, c.detail == 101 ? 1000u : 0u);
    }
    EXPECT_EQ(n, 100);
    EXPECT_EQ(bytes, pattern(100, 1)) << "nothing copied to the caller";
    EXPECT_EQ(buffer_bytes(0, 4096), before) << "nothing copied to the CNC";
    EXPECT_EQ(write_index(), c.upload ? 200u : 0u);
    EXPECT_EQ(read_index(), 0u);
    EXPECT_EQ(ring->header_long(tr::written), 0u);
  }
}

// The error word is clear when the step begins and set once it has marked its index busy, so only
// a look at the word after that point can find it. The answer is 13 although the bytes are in the
// buffer and the write index has moved, so 13 alone does not tell a caller that nothing was sent.
TEST_F(TransferRingTest, AnErrorRaisedDuringTheStepIsReportedAfterTheCopy) {
  open(4096);
  ASSERT_EQ(cb_dwnstart(h, 1, 100), 0);
  // The CNC raises its error when the PC marks its index busy.
  const sim::TransferLayout area = *sim::transfer_area_in(mem());
  sim::TransferRingCnc* cnc_side = ring.get();
  // Hooked up only after the start, since the start clears the busy words and that write would
  // raise the error too early.
  mem().on_write(
      area.segment, sim::window_base + area.header + tr::writer_busy, 2,
      [cnc_side](uint8_t, uint32_t, uint32_t) { cnc_side->set_header_word(tr::error, 7); });
  int32_t n = 50;
  const std::string bytes = pattern(50);
  EXPECT_EQ(cb_download(h, &n, bytes.data()), 13);
  EXPECT_EQ(detail(), 7);
  EXPECT_EQ(n, 50);
  EXPECT_EQ(write_index(), 50u) << "the step was done";
  EXPECT_EQ(buffer_bytes(0, 50), bytes);
}

// ----- requests 704 to 707 -----

TEST_F(TransferRingTest, DownloadStartSendsTheArgumentAndLength) {
  open(4096);
  // Both words are set beforehand, so the zeros checked at the end prove that the start cleared
  // them.
  ring->set_header_word(tr::writer_busy, 1);
  ring->set_header_word(tr::reader_busy, 1);
  ASSERT_EQ(cb_dwnstart(h, -2, 70000), 0);
  const auto log = server->log_of(704);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].path, 0);
  EXPECT_EQ(log[0].length, 4);
  // The argument travels as a 16-bit word, so -2 arrives as 0xfffe.
  EXPECT_EQ(log[0].arguments, (std::array<uint16_t, 3>{0xfffe, 0, 0}));
  EXPECT_EQ(log[0].slot_length, 16) << "the header and the length";
  // 70000 does not fit in 16 bits, so this also shows that the length is sent as a full long in
  // the data.
  EXPECT_EQ(log[0].data_long(0), 70000u);
  EXPECT_EQ(ring->mode(), tr::mode_download);
  EXPECT_EQ(ring->header_word(tr::writer_busy), 0);
  EXPECT_EQ(ring->header_word(tr::reader_busy), 0);
}

struct RequestCase {
  const char* name;
  uint16_t code;
  std::function<int16_t(uint16_t h)> call;
  // Only cb_dwnstart hands a 25 on as it is; the other three turn it into -1.
  int16_t busy_result;  // what a status 25 answers
};

std::vector<RequestCase> request_cases() {
  return {
      {"cb_dwnstart", 704, [](uint16_t h) { return cb_dwnstart(h, 1, 100); }, 25},
      {"cb_dwnend", 705, [](uint16_t h) { return cb_dwnend(h); }, -1},
      {"cb_upstart", 706,
       [](uint16_t h) {
         // Recognisable values, checked inside the call itself, so that each test which makes the
         // request fail also proves the outputs are left alone.
         uint32_t v1 = 0x11111111;
         uint16_t v2 = 0x2222;
         const int16_t rc = cb_upstart(h, &v1, &v2);
         if (rc != 0) {
           EXPECT_EQ(v1, 0x11111111u);
           EXPECT_EQ(v2, 0x2222);
         }
         return rc;
       },
       -1},
      {"cb_upend", 707, [](uint16_t h) { return cb_upend(h); }, -1},
  };
}

TEST_F(TransferRingTest, RequestsAreShortFormsOnTheCurrentPath) {
  open(4096);
  for (const RequestCase& c : request_cases()) {
    // The download start carries a length and goes out on path 0, so it does not fit the checks
    // below and has a test of its own.
    if (c.code == 704) continue;
    SCOPED_TRACE(c.name);
    server->answer(c.code, sim::Answer::ok());
    server->clear_log();
    EXPECT_EQ(c.call(h), 0);
    const auto log = server->log_of(c.code);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, 1);
    EXPECT_EQ(log[0].length, 0);
    EXPECT_EQ(log[0].slot_length, 6);
  }
}

TEST_F(TransferRingTest, RequestFailuresPassThroughWithTheirDetail) {
  open(4096);
  for (const RequestCase& c : request_cases()) {
    SCOPED_TRACE(c.name);
    // Set again for each request, because a successful download start would clear it.
    ring->set_header_word(tr::writer_busy, 1);
    server->answer(c.code, sim::Answer::fail(5, {3, 0, 9, 0}));
    EXPECT_EQ(c.call(h), 5);
    EXPECT_EQ(detail(), 3);
    EXPECT_EQ(ring->header_word(tr::writer_busy), 1) << "busy words kept on a failure";
    // Replaces the failure answered before, so the same call now meets status 25.
    server->answer(c.code, sim::Answer::fail(25));
    EXPECT_EQ(c.call(h), c.busy_result);
  }
}

// The lock is already held by the calling thread, so waiting for it could never end. Each request
// must answer -6 instead, and send nothing.
TEST_F(TransferRingTest, RequestsRefuseWhileThisThreadHoldsTheRequestLock) {
  open(4096);
  core::set_current_connection(connection_of(h));
  ASSERT_EQ(core::take_lock(core::request_channel), 0);
  for (const RequestCase& c : request_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(h), -6);
  }
  // The refused calls may have changed the current connection, so it is set again before the lock
  // is given back.
  core::set_current_connection(connection_of(h));
  core::give_lock(core::request_channel);
  EXPECT_TRUE(server->log().empty());
}

TEST_F(TransferRingTest, DownloadStartRefusesALengthThatIsNotPositive) {
  open(4096);
  // Zero and both ends of the negative range are refused with 2 before any request goes out.
  for (int32_t length : {0, -1, INT32_MIN}) {
    EXPECT_EQ(cb_dwnstart(h, 1, length), 2) << length;
  }
  EXPECT_TRUE(server->log().empty());
}

// ----- the area -----

TEST_F(TransferRingTest, WithoutTheAreaEveryCallAnswersSix) {
  // With size 0 no area is laid and ring stays null, so this test must not touch it.
  open(0);
  int32_t n = 10;
  char bytes[16] = {};
  uint32_t v1 = 0;
  uint16_t v2 = 0;
  kv_transfer_info info{};
  const std::vector<std::function<int16_t()>> calls = {
      [&] { return cb_dwnstart(h, 1, 100); },
      [&] { return cb_download(h, &n, bytes); },
      [&] { return cb_dwnend(h); },
      [&] { return cb_upstart(h, &v1, &v2); },
      [&] { return cb_upload(h, &n, bytes); },
      [&] { return cb_upend(h); },
      [&] { return cb_transinfo(h, &info); },
  };
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), 6) << i;
  EXPECT_TRUE(server->log().empty());
}

struct DamagedAreaCase {
  const char* name;
  std::function<void(sim::CncImage&)> lay;
};

// An area that is present but unusable answers -2, unlike a missing one, which answers 6. The
// check comes before any request is sent and before the caller's length is touched.
TEST_F(TransferRingTest, AnAreaWithoutRoomIsRefused) {
  const std::vector<DamagedAreaCase> cases = {
      {"a buffer of 0 bytes", [](sim::CncImage& c) { c.transfer_area(5, 0); }},
      // The data pointer moved so that the buffer runs past the space's last address.
      {"a buffer past the end of its space",
       [](sim::CncImage& c) {
         // The buffer would run from 0x3fd000 to 0x401000, while 0x3000 bytes would already reach
         // 0x400000.
         const sim::TransferLayout t = c.transfer_area(5, 0x4000);
         c.poke32(5, sim::window_base + t.area + sim::transfer_area_fields::data_pointer,
                  sim::transfer_area_fields::bias + 0x3fd000);
       }},
      {"a header at the end of its space",
       [](sim::CncImage& c) {
         const sim::TransferLayout t = c.transfer_area(5, 0x100);
         c.poke32(5, sim::window_base + t.area + sim::transfer_area_fields::header_pointer,
                  sim::transfer_area_fields::bias + 0x3ffff0);
         // Puts a plausible buffer size at the moved header, so that the refusal comes from the
         // header's place and not from a size of 0.
         c.poke32(5, sim::window_base + 0x3ffff0, 0x100);
       }},
  };
  for (const DamagedAreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh image each time, or the damage of one case would carry over into the next.
    cnc = sim::CncImage::mill();
    c.lay(cnc);
    serve_and_open();
    int32_t n = 10;
    char bytes[16] = {};
    uint32_t v1 = 0;
    uint16_t v2 = 0;
    kv_transfer_info info{};
    EXPECT_EQ(cb_dwnstart(h, 1, 100), -2);
    EXPECT_EQ(cb_download(h, &n, bytes), -2);
    EXPECT_EQ(cb_dwnend(h), -2);
    EXPECT_EQ(cb_upstart(h, &v1, &v2), -2);
    EXPECT_EQ(cb_upload(h, &n, bytes), -2);
    EXPECT_EQ(cb_upend(h), -2);
    EXPECT_EQ(cb_transinfo(h, &info), -2);
    EXPECT_EQ(n, 10);
    EXPECT_TRUE(server->log().empty());
    // Same order as TearDown: the handle goes first, while the server behind it still exists.
    // Setting h to 0 keeps TearDown from freeing it a second time.
    cnc_freelibhndl(h);
    h = 0;
    ring.reset();
    server.reset();
  }
}

TEST_F(TransferRingTest, TransferInfoCopiesTheHeadersFirstBytes) {
  open(4096, pattern(5000));
  uint32_t v1 = 0;
  uint16_t v2 = 0;
  ASSERT_EQ(cb_upstart(h, &v1, &v2), 0);
  EXPECT_EQ(v1, 5000u);
  EXPECT_EQ(v2, 1);
  // Every byte differs from its neighbours, so a field read from the wrong offset or in the wrong
  // byte order cannot match by chance. The values go in after the start, which fills in parts of
  // the header itself.
  ring->set_header_long(tr::written, 0x01020304);
  ring->set_header_word(tr::error, 0x0506);
  ring->set_header_word(tr::writer_busy, 0x0708);
  ring->set_header_word(tr::reader_busy, 0x090a);
  ring->set_header_long(4, 0xdeadbeef);
  kv_transfer_info info{};
  ASSERT_EQ(cb_transinfo(h, &info), 0);
  EXPECT_EQ(info.buffer_size, 4096u);
  EXPECT_EQ(info.reserved_4, 0xdeadbeefu);
  EXPECT_EQ(info.mode, tr::mode_upload);
  EXPECT_EQ(info.value1, 5000u);
  EXPECT_EQ(info.value2, 1);
  EXPECT_EQ(info.write_index, 4095u) << "the CNC filled all but one byte";
  EXPECT_EQ(info.read_index, 0u);
  EXPECT_EQ(info.written, 0x01020304u);
  EXPECT_EQ(info.error, 0x0506);
  EXPECT_EQ(info.writer_busy, 0x0708);
}

// ----- whole transfers through the simulated CNC -----

TEST_F(TransferRingTest, AProgramGoesDownAndComesBackUp) {
  // A text several times the buffer, in steps that wrap at odd places.
  std::string program = "%\nO0123\n";
  for (int i = 0; i < 150; ++i)
    program += "G01X" + std::to_string(i) + ".Y" + std::to_string(2 * i) + ".F300\n";
  program += "M30\n%";
  // The program is 2548 bytes long, about ten times this buffer. Nothing is offered at the outset,
  // so the text that comes back up can only be the one sent down.
  open(256, "");
  ASSERT_EQ(cb_dwnstart(h, 123, static_cast<int32_t>(program.size())), 0);
  for (size_t at = 0; at < program.size();) {
    // 97 does not divide 256, so the wrap falls at a different place in the steps from one round
    // to the next.
    int32_t n = static_cast<int32_t>(std::min<size_t>(97, program.size() - at));
    ASSERT_EQ(cb_download(h, &n, program.data() + at), 0) << at;
    // A step that took nothing would leave the position unchanged and the loop would never end.
    ASSERT_GT(n, 0);
    // Moves on by the count taken, not the count asked, since a step may accept only part of its
    // bytes.
    at += static_cast<size_t>(n);
  }
  ASSERT_EQ(cb_dwnend(h), 0);
  EXPECT_EQ(ring->mode(), tr::mode_idle);
  ASSERT_EQ(ring->programs().size(), 1u);
  EXPECT_EQ(ring->programs()[0], program);
  ASSERT_EQ(ring->download_starts().size(), 1u);
  EXPECT_EQ(ring->download_starts()[0].argument, 123);
  EXPECT_EQ(ring->download_starts()[0].length, program.size());

  uint32_t v1 = 0;
  uint16_t v2 = 0;
  ASSERT_EQ(cb_upstart(h, &v1, &v2), 0);
  EXPECT_EQ(v1, program.size());
  EXPECT_EQ(v2, 1);
  std::string back;
  // The bound only keeps a faulty upload from looping forever: 2548 bytes in chunks of 61 need 42
  // full steps, and short ones add some more.
  for (int steps = 0; steps < 1000; ++steps) {
    char chunk[61];
    int32_t n = sizeof chunk;
    const int16_t rc = cb_upload(h, &n, chunk);
    // An empty ring is the end of the program here; if it came too early, the comparison below
    // would find text missing.
    if (rc == 10) break;
    ASSERT_EQ(rc, 0);
    back.append(chunk, static_cast<size_t>(n));
  }
  EXPECT_EQ(back, program);
  ASSERT_EQ(cb_upend(h), 0);
  EXPECT_EQ(ring->mode(), tr::mode_idle);
}

}  // namespace
}  // namespace kelvo::programs::test
