// The typed download's start, data and end steps against the simulated CNC: the start request
// of each type, the records the CNC takes, its answers, the typed state and the locks left
// behind, and the bounded waits of the end.
#include "programs/typed_download.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engines.h"
#include "core/locks.h"
#include "kelvo32.h"
#include "programs/offset_text.h"
#include "programs/transfer_state.h"
#include "programs/typed_state.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/download_handlers.h"
#include "sim/presets.h"
#include "sim/program_edit_handlers.h"
#include "sim/program_state_data.h"
#include "sim/program_store.h"
#include "sim/typed_texts.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {
namespace {

using sim::Answer;

// Expected record lengths are written in this unit: a data step cuts its bytes into records of at
// most slot_size, so 3 * slot_size + 10 bytes become three full records and one of 10.
constexpr uint16_t slot_size = sim::CncImage::data_buffer;
// The least time, in milliseconds on the fixture's clock, that an end must spend waiting before it
// gives up with 13.
constexpr uint32_t timeout_ms = 30000;

// A preset machine with the CNC side of the download jobs (typed texts of its own) and of the
// program delete and selection; `change` adjusts the machine before it is built.
class TypedDownloadTest : public core::test::OpenTest {
 public:
  // The order matters: change acts on the machine before build() turns it into an image, and
  // adjust acts on that image before it is installed and the server is built. The handle comes
  // last, when the handlers that answer its requests are in place.
  void open(sim::Preset preset = sim::Preset::mill,
            const std::function<void(sim::Machine&)>& change = {},
            const std::function<void(sim::CncImage&)>& adjust = {}) {
    machine = sim::make_machine(preset);
    if (change) change(machine);
    image = machine.build();
    if (adjust) adjust(image);
    install(image);
    server = std::make_unique<sim::CncServer>(*board_, image);
    // Shared with the download handlers, so a test can read here the text that a finished transfer
    // left on the CNC side.
    texts = std::make_shared<sim::TypedTexts>(machine);
    cnc = sim::install_download_handlers(*server, mem(), machine, texts);
    edit = sim::install_program_edit_handlers(*server, mem());
    h = open_handle();
    ASSERT_NE(h, 0);
  }

  // A step run on the handle's connection, as the exports run it.
  template <class F>
  auto step(F&& f) {
    // The helpers below go through here because the step functions and the lock calls take no
    // handle: they work on the connection that with_connection provides for the time of the call.
    return with_connection(h, std::forward<F>(f));
  }
  int16_t start(int16_t type) {
    return step([type] { return start_typed_download(type); });
  }
  // length goes in as the number of bytes offered and comes back as the number taken, so tests of
  // a partly filled ring need this form.
  int16_t put(int32_t& length, const std::string& data) {
    return step([&] { return put_typed_download_data(&length, data.data()); });
  }
  // For tests that look only at the answer; the count of bytes taken is dropped with the local
  // variable.
  int16_t put(const std::string& data) {
    int32_t length = static_cast<int32_t>(data.size());
    return put(length, data);
  }
  int16_t end() {
    return step([] { return end_typed_download(); });
  }

  // A typed download left open must be ended first, because cnc_freelibhndl answers 1 and keeps
  // the handle while one is open. Resetting the options lifts a hold, so that this end does not
  // run into its timeout. The handlers then go before the server they were installed on.
  void TearDown() override {
    if (h != 0) {
      if (typed_of(*connection_of(h)).typed != typed_idle) {
        cnc->set_options({});
        step([] { return end_typed_download(); });
      }
      cnc_freelibhndl(h);
    }
    edit.reset();
    cnc.reset();
    server.reset();
    core::test::OpenTest::TearDown();
  }

  // Changes only the held flag and keeps the other options. A held CNC leaves the records in the
  // ring, so a test can fill it and inspect its slots.
  void hold() {
    sim::DownloadOptions o = cnc->options();
    o.held = true;
    cnc->set_options(o);
  }
  sim::BusMemory& mem() { return board_->node(0); }
  sim::RingView download_ring() { return image.path(1).ring_view(mem(), sim::channel::download); }
  sim::RingView response_ring() { return image.path(1).ring_view(mem(), sim::channel::response); }
  // Returns a reference to the connection's own state, so each call shows what the last step left,
  // without running a step itself.
  const typed_transfer_state& state() { return typed_of(*connection_of(h)); }
  int lock_count(uint16_t code) {
    return step([code] { return core::held_count(code); });
  }
  // Sizes of the records the CNC took in the last job of path 1, in order; empty when there was no
  // job. Records still waiting in the ring have to be read through download_ring() instead.
  std::vector<size_t> record_sizes() {
    std::vector<size_t> out;
    if (auto job = cnc->last_job(1)) {
      for (const auto& r : job->records) out.push_back(r.size());
    }
    return out;
  }

  sim::Machine machine;
  // Only a starting value: open() replaces it with the image built from the chosen machine.
  sim::CncImage image = sim::CncImage::mill();
  std::unique_ptr<sim::CncServer> server;
  std::shared_ptr<sim::TypedTexts> texts;
  std::shared_ptr<sim::DownloadCnc> cnc;
  std::shared_ptr<sim::ProgramEditCnc> edit;
  // Zero means no open handle. A test that frees the handle itself sets this back to 0, so that
  // TearDown does not free it again.
  uint16_t h = 0;
};

// ----- start -----

struct StartForm {
  // One start request per row. Types 0 and 5 share request 650 and differ in an argument, while
  // -32768 and -32767 have request codes of their own, 4 and 619.
  const char* name;
  int16_t type;
  uint16_t code;
  uint16_t slot_length;
  // Expected typed_detail of the state: with 1, an early answer's detail words are passed on to
  // the connection; with 0 they are left alone.
  uint8_t detail_flag;
};

class TypedStartForms : public TypedDownloadTest,
                        public ::testing::WithParamInterface<StartForm> {};

TEST_P(TypedStartForms, SendTheRequestOfTheType) {
  const StartForm& k = GetParam();
  open();
  // Held before the start, so that the checks below see what the start itself left and not the
  // progress of a running CNC job.
  hold();
  ASSERT_EQ(start(k.type), 0);
  const auto log = server->log_of(k.code);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].slot_length, k.slot_length);
  EXPECT_EQ(log[0].path, 1);
  EXPECT_EQ(log[0].length, 0);
  // Only the 12 byte form is checked for the type, in arguments[1]: 0 or 5 here. For the 6 byte
  // forms the request code alone tells the two types apart.
  if (k.slot_length == 12) {
    EXPECT_EQ(log[0].arguments[1], static_cast<uint16_t>(k.type));
  }
  EXPECT_EQ(state().typed, typed_cnc_side);
  EXPECT_EQ(state().typed_code, k.code);
  EXPECT_EQ(state().typed_detail, k.detail_flag);
  EXPECT_EQ(transfers_of(*connection_of(h)).download_path, 1);
  EXPECT_EQ(connection_of(h)->download_active, 0) << "the plain download's flag stays clear";
  // The two locks have different lifetimes: the download lock stays with the connection until the
  // end, while the request lock covers only the start request and is already given back here.
  EXPECT_EQ(lock_count(core::download_channel), 1);
  EXPECT_EQ(lock_count(core::request_channel), 0);
}

INSTANTIATE_TEST_SUITE_P(Types, TypedStartForms,
                         ::testing::Values(StartForm{"program", 0, 650, 12, 1},
                                           StartForm{"other", 5, 650, 12, 1},
                                           StartForm{"verify", -32768, 4, 6, 0},
                                           StartForm{"mdi_program", -32767, 619, 6, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refusal comes either from the library before any request, or from the CNC after request 650;
// request_sent tells the two apart.
struct StartRefusal {
  const char* name;
  sim::Preset preset;
  std::function<void(sim::Machine&)> change;
  std::function<void(TypedDownloadTest&)> arrange;  // before the start
  int16_t type;
  int16_t expected;
  bool request_sent;
};

class TypedStartRefusals : public TypedDownloadTest,
                           public ::testing::WithParamInterface<StartRefusal> {
 public:
  // Takes the lock on the handle's own connection, so the start meets a lock that its own
  // connection already holds. The code is remembered so that the checks and TearDown know about
  // it.
  void hold_lock(uint16_t code) {
    ASSERT_EQ(step([code] { return core::take_lock(code); }), 0);
    held_ = code;
  }
  void TearDown() override {
    // Given back on the same connection and before the base TearDown, which may free the handle
    // and with it the connection.
    if (held_ != 0) step([this] { core::give_lock(held_); });
    TypedDownloadTest::TearDown();
  }
  uint16_t held_ = 0;
};

TEST_P(TypedStartRefusals, AnswerAndHoldNothing) {
  const StartRefusal& k = GetParam();
  open(k.preset, k.change);
  if (k.arrange) k.arrange(*this);
  // Counted before the start, so that the difference shows the requests of this start alone.
  const size_t before = server->log_of(650).size();
  EXPECT_EQ(start(k.type), k.expected);
  EXPECT_EQ(server->log_of(650).size() - before, k.request_sent ? 1u : 0u);
  // What the refused start took is given back: only what the test holds stays held.
  EXPECT_EQ(lock_count(core::download_channel), held_ == core::download_channel ? 1 : 0);
  EXPECT_EQ(lock_count(core::request_channel), held_ == core::request_channel ? 1 : 0);
}

// The library's own answers are 4, 6, -6 and -1, all without a request. The last two rows show
// that the CNC's answers pass through unchanged, a busy 25 included.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedStartRefusals,
    ::testing::Values(
        StartRefusal{"offsets_on_a_lathe", sim::Preset::lathe, {}, {}, 18, 4, false},
        StartRefusal{"offsets_without_the_option",
                     sim::Preset::mill,
                     [](sim::Machine& m) {
                       // With parameter 9989 at 0, a start of type 18 on the mill answers 6 and no
                       // request goes out.
                       m.path(1).set_param({.number = 9989, .type = 0, .values = {0}});
                     },
                     {},
                     18,
                     6,
                     false},
        StartRefusal{"request_lock_held",
                     sim::Preset::mill,
                     {},
                     [](TypedDownloadTest& t) {
                       // The cast holds because arrange is only called from the TypedStartRefusals
                       // test body with *this. The row's function takes the base class since
                       // StartRefusal is declared before the derived one.
                       static_cast<TypedStartRefusals&>(t).hold_lock(core::request_channel);
                     },
                     0,
                     -6,
                     false},
        StartRefusal{"download_lock_held",
                     sim::Preset::mill,
                     {},
                     [](TypedDownloadTest& t) {
                       static_cast<TypedStartRefusals&>(t).hold_lock(core::download_channel);
                     },
                     0,
                     -1,
                     false},
        StartRefusal{"cnc_refuses",
                     sim::Preset::mill,
                     {},
                     [](TypedDownloadTest& t) { t.server->script(650, {Answer::fail(5)}); },
                     0,
                     5,
                     true},
        StartRefusal{"cnc_busy_stays_25",
                     sim::Preset::mill,
                     {},
                     [](TypedDownloadTest& t) { t.server->script(650, {Answer::busy()}); },
                     3,
                     25,
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// The refused starts must leave the first download as it was: one request in the log and a lock
// count of 1, neither raised to 2 nor given back.
TEST_F(TypedDownloadTest, SecondStartAnswersMinusOneWithoutARequest) {
  open();
  ASSERT_EQ(start(0), 0);
  EXPECT_EQ(start(5), -1);
  EXPECT_EQ(start(18), -1);
  EXPECT_EQ(server->log_of(650).size(), 1u);
  EXPECT_EQ(lock_count(core::download_channel), 1);
}

TEST_F(TypedDownloadTest, PlainTransfersAndTypedDownloadsExcludeEachOther) {
  open();
  ASSERT_EQ(start(0), 0);
  EXPECT_EQ(cnc_dwnstart(h), -1);
  EXPECT_EQ(cnc_dwnend(h), 1) << "a plain end does not close a typed download";
  // The end answers 5 but still closes the typed download; otherwise the plain start on the next
  // line would be refused with -1 again.
  EXPECT_EQ(end(), 5) << "the CNC finds no program number in the empty text";
  ASSERT_EQ(cnc_dwnstart(h), 0);
  EXPECT_EQ(start(0), -1);
  EXPECT_EQ(end(), 1) << "a typed end does not close a plain download";
  EXPECT_EQ(cnc_dwnend2(h, "O7411\nM30\n%"), 0);
}

// ----- fixture offsets as text: the state walk -----

TEST_F(TypedDownloadTest, OffsetTextKeepsItsOwnStateAndSendsNothing) {
  open();
  ASSERT_EQ(start(offset_text_type), 0);
  EXPECT_EQ(state().typed, typed_offset_text);
  EXPECT_EQ(state().line_state, 0);
  EXPECT_EQ(lock_count(core::download_channel), 1);
  EXPECT_EQ(lock_count(core::request_channel), 0);
  // The text itself is read by the offset-text reader; the step leaves *length as it was.
  int32_t length = 7;
  // Set by hand to a value other than 0, so that the 0 expected after the end is a real reset. It
  // runs inside step because typed() takes no handle and needs the current connection.
  step([] { typed().line_state = 1; });
  put(length, "%\nG10\n\n");
  EXPECT_EQ(length, 7);
  EXPECT_EQ(end(), 0);
  EXPECT_EQ(state().typed, typed_idle);
  EXPECT_EQ(state().line_state, 0);
  EXPECT_EQ(lock_count(core::download_channel), 0);
  // Covers start, data and end together: this type is handled within the library, so neither a
  // request nor a record reaches the CNC.
  EXPECT_EQ(server->received(), 0u);
  EXPECT_EQ(download_ring().pc_index(), 0);
}

// ----- data -----

struct DataCase {
  const char* name;
  // With 5 records waiting two more fit, and with 7 the ring is full.
  int waiting;  // records put before the step, with the CNC held
  int32_t length;
  int16_t expected;
  // Expected value of length afterwards: the bytes taken, or the value as given when it was
  // negative.
  int32_t length_after;
  std::vector<size_t> records;  // the step's records
};

class TypedDataSteps : public TypedDownloadTest, public ::testing::WithParamInterface<DataCase> {};

TEST_P(TypedDataSteps, FillTheRingInSlotSizedRecords) {
  const DataCase& k = GetParam();
  open();
  hold();
  ASSERT_EQ(start(5), 0);
  // Each one-byte put uses up a whole slot, so waiting is also the ring index at which the tested
  // step begins to write.
  for (int i = 0; i < k.waiting; ++i) ASSERT_EQ(put("G"), 0);
  // Covers the longest length of the cases, 3 * slot_size + 10, so that the step does not read
  // past the string.
  const std::string data(4 * slot_size, 'G');
  int32_t length = k.length;
  EXPECT_EQ(put(length, data), k.expected);
  EXPECT_EQ(length, k.length_after);
  std::vector<size_t> sizes;
  sim::RingView ring = download_ring();
  // The index needs no wrap here: the ring is filled from 0 and holds at most seven records. In
  // two_free the loop reads slots 5 and 6 and stops at index 7.
  for (uint16_t i = static_cast<uint16_t>(k.waiting); i != ring.pc_index(); ++i)
    sizes.push_back(ring.slot_length(i));
  EXPECT_EQ(sizes, k.records);
}

// A partly accepted step still answers 0: two_free offers 3 * slot_size + 10 bytes, takes 2 *
// slot_size and leaves the rest to the caller's next step. Only when nothing fits does it answer
// 10, with length 0. Lengths of zero and below answer 2 and write no record.
INSTANTIATE_TEST_SUITE_P(
    Rings, TypedDataSteps,
    ::testing::Values(
        DataCase{"empty_ring",
                 0,
                 3 * slot_size + 10,
                 0,
                 3 * slot_size + 10,
                 {slot_size, slot_size, slot_size, 10}},
        DataCase{"two_free", 5, 3 * slot_size + 10, 0, 2 * slot_size, {slot_size, slot_size}},
        DataCase{"full", 7, 10, 10, 0, {}}, DataCase{"one_byte", 0, 1, 0, 1, {1}},
        DataCase{"zero", 0, 0, 2, 0, {}}, DataCase{"negative", 0, -4, 2, -4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TypedDownloadTest, DataAndEndWithoutATypedDownloadAnswerOne) {
  open();
  EXPECT_EQ(put("O1\n"), 1);
  EXPECT_EQ(end(), 1);
  EXPECT_EQ(download_ring().pc_index(), 0);
  EXPECT_EQ(server->received(), 0u);
}

// The download belongs to the path it was started on. From path 2, data and end both answer 1 and
// leave the state open, so the transfer goes on once path 1 is set again.
TEST_F(TypedDownloadTest, AnotherPathAnswersOneUntilSetBack) {
  open(sim::Preset::two_path);
  hold();
  ASSERT_EQ(start(5), 0);
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  EXPECT_EQ(put("G1\n"), 1);
  EXPECT_EQ(end(), 1);
  EXPECT_EQ(state().typed, typed_cnc_side);
  ASSERT_EQ(cnc_setpath(h, 1), 0);
  EXPECT_EQ(put("G1\n"), 0);
}

// ----- whole transfers -----

TEST_F(TypedDownloadTest, ProgramGoesIntoProgramMemory) {
  open();
  ASSERT_EQ(start(0), 0);
  // The data carries the opening % but no closing one; the end step sends that. The stored text
  // begins at the O number and has a single % at its end, whatever the split into two data steps.
  EXPECT_EQ(put("%\nO4711\nG01X1.\n"), 0);
  EXPECT_EQ(put("M30\n"), 0);
  EXPECT_EQ(end(), 0);
  EXPECT_EQ(sim::ProgramStore(mem(), 1).text(4711).value_or(""), "O4711\nG01X1.\nM30\n%");
  EXPECT_EQ(record_sizes().back(), 3u) << "the end record % LF %";
  EXPECT_EQ(state().typed, typed_idle);
  EXPECT_EQ(lock_count(core::download_channel), 0);
  EXPECT_EQ(download_ring().reset_flag(), 0);
  EXPECT_EQ(download_ring().pc_index(), 0);
}

TEST_F(TypedDownloadTest, OtherTypesGoToTheCncData) {
  open();
  ASSERT_EQ(start(5), 0);
  EXPECT_EQ(put("%\nN10 P1 X2.\nN20 P2 Z-3.\n"), 0);
  EXPECT_EQ(end(), 0);
  // For this type the CNC keeps only the lines between the % marks, and there is no program number
  // to look for.
  EXPECT_EQ(texts->text(1, 5).value_or("(none)"), "N10 P1 X2.\nN20 P2 Z-3.\n");
  EXPECT_EQ(cnc->last_job(1)->type, 5);
}

TEST_F(TypedDownloadTest, EarlyAnswerKeepsItsDetailAndIsTheFinalAnswer) {
  open();
  ASSERT_EQ(start(0), 0);
  // Cleared so that the value checked after the next steps must come from the CNC's answer. The
  // same is done again before the end, which has to deliver the detail by itself.
  connection_of(h)->detail_words[0] = 0;
  EXPECT_EQ(put("%\nG01X1.\n"), 0) << "the CNC refuses once it has the record";
  // A data step sees only an answer that is already there. The first step put its record into the
  // ring and answered 0; the CNC then refused G01X1. without a program number, and this step
  // reports it.
  EXPECT_EQ(put("M30\n"), 5);
  EXPECT_EQ(connection_of(h)->detail_words[0], sim::download_job::no_number);
  EXPECT_EQ(put("M30\n"), 5) << "the answer stays for the end";
  connection_of(h)->detail_words[0] = 0;
  EXPECT_EQ(end(), 5);
  EXPECT_EQ(connection_of(h)->detail_words[0], sim::download_job::no_number);
  EXPECT_EQ(state().typed, typed_idle);
  EXPECT_EQ(lock_count(core::download_channel), 0);
  EXPECT_EQ(download_ring().reset_flag(), 0);
  EXPECT_EQ(record_sizes().size(), 1u) << "no end record into a ring the CNC reset";
}

TEST_F(TypedDownloadTest, EarlyAnswerOfAVerifyLeavesTheDetailWords) {
  open();
  ASSERT_EQ(start(-32768), 0);  // verify: request 4, no detail flag
  // Posts an answer with 9 as its first detail word. As the verify's detail flag is 0, the 9 must
  // not reach detail_words[0], although the answer 5 itself is returned.
  server->post(1, 4, Answer::fail(5, {9, 0}));
  connection_of(h)->detail_words[0] = 0;
  EXPECT_EQ(put("O1\n"), 5);
  EXPECT_EQ(connection_of(h)->detail_words[0], 0);
}

// ----- the end's bounded waits -----

struct StuckEnd {
  const char* name;
  std::function<void(TypedDownloadTest&)> arrange;  // after the start
};

class TypedStuckEnds : public TypedDownloadTest, public ::testing::WithParamInterface<StuckEnd> {};

// Giving up must still close everything: state, path, both locks and the ring's indexes and reset
// flag. Otherwise the connection could not start another download.
TEST_P(TypedStuckEnds, GiveUpWithThirteenAndClose) {
  open();
  ASSERT_EQ(start(5), 0);
  GetParam().arrange(*this);
  // Taken right before the end, so that the steps of arrange do not count towards the wait.
  const uint32_t before = clock_.tick_ms();
  EXPECT_EQ(end(), 13);
  EXPECT_GE(clock_.tick_ms() - before, timeout_ms);
  EXPECT_EQ(state().typed, typed_idle);
  EXPECT_EQ(transfers_of(*connection_of(h)).download_path, 0);
  EXPECT_EQ(lock_count(core::download_channel), 0);
  EXPECT_EQ(lock_count(core::request_channel), 0);
  EXPECT_EQ(download_ring().pc_index(), 0);
  EXPECT_EQ(download_ring().cnc_index(), 0);
  EXPECT_EQ(download_ring().reset_flag(), 0);
}

// The rows stop the end at three successive points: no free slot for the end record, a CNC that
// never works off the ring, and a CNC that is finished but sends no answer.
INSTANTIATE_TEST_SUITE_P(Waits, TypedStuckEnds,
                         ::testing::Values(StuckEnd{"no_room_for_the_end",
                                                    [](TypedDownloadTest& t) {
                                                      t.hold();
                                                      // Seven one-byte records fill the ring, as in the
                                                      // full case of the data steps, so the end record
                                                      // finds no slot.
                                                      for (int i = 0; i < 7; ++i)
                                                        ASSERT_EQ(t.put("G"), 0);
                                                    }},
                                           StuckEnd{"never_finishes",
                                                    [](TypedDownloadTest& t) { t.hold(); }},
                                           StuckEnd{"never_answers",
                                                    [](TypedDownloadTest& t) {
                                                      t.hold();
                                                      t.download_ring().set_reset_flag(
                                                          1);  // finished, but no answer follows
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- the handle -----

TEST_F(TypedDownloadTest, OpenTypedDownloadKeepsTheHandle) {
  open();
  ASSERT_EQ(start(5), 0);
  // Refused with 1 while the typed download is open; the calls after it show that neither the
  // handle nor the transfer was harmed.
  EXPECT_EQ(cnc_freelibhndl(h), 1);
  int16_t path = 0, paths = 0;
  EXPECT_EQ(cnc_getpath(h, &path, &paths), 0) << "the handle still works";
  EXPECT_EQ(put("%\nN1\n"), 0);
  EXPECT_EQ(end(), 0);
  EXPECT_EQ(cnc_freelibhndl(h), 0);
  h = 0;
}

TEST_F(TypedDownloadTest, FailedLinkClosesTheTypedDownload) {
  open();
  ASSERT_EQ(start(5), 0);
  ASSERT_EQ(put("%\nN1\n%"), 0);  // the CNC has its text; the end never runs
  board_->set_link_up(0, false);
  // Any exchange would do here: the failing call is what makes the library notice the lost link
  // and close the typed download without an end.
  EXPECT_EQ(cnc_statinfo(h, nullptr), -9);
  board_->set_link_up(0, true);
  EXPECT_EQ(state().typed, typed_idle);
  EXPECT_EQ(lock_count(core::download_channel), 0);
  // The end normally leaves this flag at 0. As no end ran, the test clears it before the next
  // start uses the ring.
  download_ring().set_reset_flag(0);
  EXPECT_EQ(start(5), 0);
  EXPECT_EQ(put("%\nN2\n"), 0);
  EXPECT_EQ(end(), 0);
  // Only the second text is left, so nothing of the transfer cut off by the link shows up in the
  // new one.
  EXPECT_EQ(texts->text(1, 5).value_or(""), "N2\n");
}

// ----- the lock order -----

TEST_F(TypedDownloadTest, StartWaitsForAnotherTransferWithoutHoldingTheRequestLock) {
  open();
  std::promise<void> started;
  std::atomic<bool> owner_done{false};
  // Starts at a value that the check for 0 cannot take for success, so an owner request that never
  // ran is noticed.
  std::atomic<int16_t> owner_request{-100};
  std::thread owner([&] {
    uint16_t other = 0;
    if (cnc_allclibhndl2(0, &other) != 0) {
      // Also signalled when the handle cannot be opened, as the main thread would otherwise wait
      // for the promise forever.
      started.set_value();
      return;
    }
    const int16_t opened = cnc_dwnstart3(other, 5);
    started.set_value();
    if (opened == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the other start waits
      kv_param_write write{};
      write.number = 1;
      write.type = 1;
      // This is the point of the test: the request needs the request lock while the other start is
      // waiting for the download lock. If the waiting start held the request lock, the owner could
      // not get through to its end.
      owner_request = cnc_wrparam(other, 5, &write);  // a request of the download's owner
      // Set before the owner's end gives up the download lock. The other start can only succeed
      // after that, so it must find the flag true.
      owner_done = true;
      int32_t length = 5;
      cnc_download3(other, &length, "%\nN1\n");
      cnc_dwnend3(other);
    }
    cnc_freelibhndl(other);
  });
  started.get_future().wait();
  // EXPECT and not ASSERT from here on: a return before join() would destroy a joinable thread and
  // terminate the program.
  EXPECT_EQ(cnc_dwnstart3(h, 5), 0);  // after the owner's end
  EXPECT_TRUE(owner_done);
  EXPECT_EQ(owner_request, 0);
  owner.join();
}

// ----- program housekeeping of cnc_dwnstart3m and cnc_dwnend3m -----

constexpr int32_t replaced = 4321;
// Has no closing %, which the end step adds. As an array its sizeof counts the terminating zero,
// hence the - 1 where its length is taken.
constexpr char replacement[] = "%\nO4321\nG00X1.\nM30\n";

// The start deletes the running program only if bit 0x04 of parameter 3201 is set, the status byte
// is 3, 6 or 7, and the number given is the one that runs. Each row after the first three breaks
// one of these or refuses the delete.
struct Housekeeping {
  const char* name;
  uint8_t param_3201;
  uint8_t status_byte;
  uint32_t running;
  int32_t number;  // given to cnc_dwnstart3m
  bool delete_refused;
  int16_t start;
  bool deleted;
};

class Housekeepings : public TypedDownloadTest,
                      public ::testing::WithParamInterface<Housekeeping> {};

TEST_P(Housekeepings, DeleteTheRunningProgramFirst) {
  const Housekeeping& k = GetParam();
  // The lambdas may capture k by reference because open() calls them before it returns.
  open(
      sim::Preset::mill,
      [&](sim::Machine& m) {
        m.path(1).set_param({.number = 3201, .type = sim::type_byte, .values = {k.param_3201}});
        sim::declare_running_program(m, 1, k.running, "O" + std::to_string(k.running) + "\nM30\n%",
                                     0);
      },
      [&](sim::CncImage& cnc) { cnc.path(1).table_bytes(28, 0, {k.status_byte}); });
  // Request 12 is the delete. The CNC's 5 does not reach the caller as such: the start answers 13
  // and sends no start request.
  if (k.delete_refused) server->answer(12, Answer::fail(5));
  EXPECT_EQ(cnc_dwnstart3m(h, 0, k.number), k.start);
  const auto deletes = server->log_of(12);
  // A refused delete was still sent, so it counts as one request just like a successful one.
  EXPECT_EQ(deletes.size(), k.deleted || k.delete_refused ? 1u : 0u);
  if (!deletes.empty()) {
    EXPECT_EQ(deletes[0].arguments[2], static_cast<uint16_t>(k.number));
  }
  if (k.start != 0) {
    EXPECT_TRUE(server->log_of(650).empty()) << "nothing started";
    EXPECT_EQ(lock_count(core::download_channel), 0);
    EXPECT_EQ(lock_count(core::request_channel), 0);
    return;
  }
  int32_t length = static_cast<int32_t>(sizeof replacement - 1);
  EXPECT_EQ(cnc_download3m(h, &length, replacement), 0);
  // Without the delete the CNC still holds the number and refuses the download.
  EXPECT_EQ(cnc_dwnend3m(h, 0), k.deleted || k.running != replaced ? 0 : 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Housekeepings,
    ::testing::Values(
        Housekeeping{"running_in_3", 0x04, 3, replaced, replaced, false, 0, true},
        Housekeeping{"running_in_6", 0x04, 6, replaced, replaced, false, 0, true},
        Housekeeping{"running_in_7", 0x04, 7, replaced, replaced, false, 0, true},
        Housekeeping{"delete_refused", 0x04, 3, replaced, replaced, true, 13, false},
        Housekeeping{"parameter_bit_clear", 0x00, 3, replaced, replaced, false, 0, false},
        Housekeeping{"other_state", 0x04, 1, replaced, replaced, false, 0, false},
        Housekeeping{"another_program_runs", 0x04, 3, 4322, replaced, false, 0, false},
        Housekeeping{"no_number", 0x04, 3, replaced, -1, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Everything the delete asks for is met here: bit 0x04, status 3 and the running number. Only the
// open typed download stops it, which shows that this is checked before the program is deleted.
TEST_F(TypedDownloadTest, HousekeepingWaitsForNoOpenTypedDownload) {
  open(
      sim::Preset::mill,
      [](sim::Machine& m) {
        m.path(1).set_param({.number = 3201, .type = sim::type_byte, .values = {0x04}});
        sim::declare_running_program(m, 1, replaced, "O4321\nM30\n%", 0);
      },
      [](sim::CncImage& cnc) { cnc.path(1).table_bytes(28, 0, {3}); });
  ASSERT_EQ(cnc_dwnstart3(h, 5), 0);
  EXPECT_EQ(cnc_dwnstart3m(h, 0, replaced), -1);
  EXPECT_TRUE(server->log_of(12).empty()) << "a start that cannot run deletes nothing";
}

// selected is what the CNC ends up with, and selection_sent is whether request 10 went out; the
// refused row needs both, as its request is sent but selects nothing.
struct Selection {
  const char* name;
  std::function<int16_t(TypedDownloadTest&)> run;  // the calls; answers the end's result
  int16_t expected;
  uint32_t selected;  // 0: no selection
  bool selection_sent;
};

class Selections : public TypedDownloadTest, public ::testing::WithParamInterface<Selection> {};

TEST_P(Selections, SelectOnlyTheProgramOfThisDownload) {
  const Selection& k = GetParam();
  open();
  EXPECT_EQ(k.run(*this), k.expected);
  EXPECT_EQ(edit->selected(1), k.selected);
  EXPECT_EQ(!server->log_of(10).empty(), k.selection_sent);
}

// Passes a failed start's answer on unchanged, so one check in the caller covers both the start
// and the data step.
int16_t download_replacement(TypedDownloadTest& t, int16_t start) {
  if (start != 0) return start;
  int32_t length = static_cast<int32_t>(sizeof replacement - 1);
  return cnc_download3m(t.h, &length, replacement);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Selections,
    ::testing::Values(
        Selection{"selected",
                  [](TypedDownloadTest& t) {
                    EXPECT_EQ(download_replacement(t, cnc_dwnstart3m(t.h, 0, replaced)), 0);
                    return cnc_dwnend3m(t.h, 1);
                  },
                  0, replaced, true},
        Selection{"not_asked",
                  [](TypedDownloadTest& t) {
                    EXPECT_EQ(download_replacement(t, cnc_dwnstart3m(t.h, 0, replaced)), 0);
                    return cnc_dwnend3m(t.h, 0);
                  },
                  0, 0, false},
        Selection{"refused",
                  [](TypedDownloadTest& t) {
                    // With no accepted form the CNC refuses every selection. The end then answers
                    // 5 although the download itself succeeded and the program is stored.
                    t.edit->set_options({.accepted_forms = {}});
                    EXPECT_EQ(download_replacement(t, cnc_dwnstart3m(t.h, 0, replaced)), 0);
                    const int16_t rc = cnc_dwnend3m(t.h, 1);
                    EXPECT_TRUE(sim::ProgramStore(t.mem(), 1).contains(replaced))
                        << "registered all the same";
                    return rc;
                  },
                  5, 0, true},
        Selection{"download_failed",
                  [](TypedDownloadTest& t) {
                    EXPECT_EQ(cnc_dwnstart3m(t.h, 0, replaced), 0);
                    // The nine bytes of the text, without its terminating zero. The end fails for
                    // want of a program number, so no selection may follow, although one was asked
                    // for.
                    int32_t length = 9;
                    cnc_download3m(t.h, &length, "%\nG00X1.\n");  // no program number
                    return cnc_dwnend3m(t.h, 1);
                  },
                  5, 0, false},
        Selection{"kept_by_an_earlier_start",
                  [](TypedDownloadTest& t) {
                    EXPECT_EQ(download_replacement(t, cnc_dwnstart3m(t.h, 0, replaced)), 0);
                    EXPECT_EQ(cnc_dwnend3m(t.h, 0), 0);
                    const std::string other = "%\nO4322\nM30\n";
                    auto length = static_cast<int32_t>(other.size());
                    // This start takes no number, so the 4321 kept from the first download must be
                    // gone: the end asks for a selection, yet none is sent.
                    EXPECT_EQ(cnc_dwnstart3(t.h, 0), 0);
                    EXPECT_EQ(cnc_download3(t.h, &length, other.data()), 0);
                    return cnc_dwnend3m(t.h, 1);
                  },
                  0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::programs::test
