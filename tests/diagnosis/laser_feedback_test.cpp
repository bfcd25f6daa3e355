// The laser feedback data sets of table 473: the selection's checks and corrections, the read of
// the selected values only, and the write of whole sets through request 766 with the words
// staged in path 1's window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engines.h"
#include "core/fields.h"
#include "core/locks.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/laser_feedback_data.h"
#include "sim/scenario.h"
#include "tests/diagnosis/laser_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

namespace lf = sim::laser_feedback;

constexpr uint32_t staging = 0xc3580;  // absolute window offset of the staged words

class LaserFeedbackTest : public LaserTest {
 protected:
  // The handle freed and the CNC gone, for a test that opens another.
  void close() {
    if (h != 0) cnc_freelibhndl(h);
    h = 0;
    server.reset();
    core::test::forget_node_caches();
  }
  void reopen(sim::Preset preset = sim::Preset::laser,
              const std::function<void(sim::CncImage&)>& change = {}) {
    close();
    open(preset, change);
  }
  // The 16-bit value at `offset` of table 473 of `path`, as the CNC holds it now.
  int16_t table_value(uint16_t path, uint32_t offset) {
    const sim::DirectoryEntry e = cnc.path(path).entry_of(lf::table);
    return static_cast<int16_t>(mem().peek16(sim::CncImage::table_space, e.address + offset));
  }
  void set_detail_words(uint16_t first, uint16_t second) {
    connection_of(h)->detail_words[0] = first;
    connection_of(h)->detail_words[1] = second;
  }
  kv_detail_error detail() {
    kv_detail_error d{};
    EXPECT_EQ(cnc_getdtailerr(h, &d), 0);
    return d;
  }
};

// A record whose every value names its place: head 1, row values 100 + c, column values
// 200 + r, matrix values 1000 + 10r + c.
kv_feedback_data numbered_set(int16_t base) {
  kv_feedback_data d{};
  d.head = static_cast<int16_t>(base + 1);
  for (int16_t k = 0; k < 10; ++k) {
    d.row[k] = static_cast<int16_t>(base + 100 + k);
    d.column[k] = static_cast<int16_t>(base + 200 + k);
    for (int16_t c = 0; c < 10; ++c)
      d.matrix[k][c] = static_cast<int16_t>(base + 1000 + 10 * k + c);
  }
  return d;
}

// The 121 words a set is staged as: head, row values, column values, matrix by rows.
std::vector<uint16_t> words_of(const kv_feedback_data& d) {
  std::vector<uint16_t> w{static_cast<uint16_t>(d.head)};
  for (int16_t v : d.row) w.push_back(static_cast<uint16_t>(v));
  for (int16_t v : d.column) w.push_back(static_cast<uint16_t>(v));
  for (const auto& row : d.matrix)
    for (int16_t v : row) w.push_back(static_cast<uint16_t>(v));
  return w;
}

// Both calls check the selection and the count alike, write their corrections back, clear the
// detail words first and send or read nothing when they refuse.
TEST_F(LaserFeedbackTest, SelectionsAreCheckedAndCorrectedByBothCalls) {
  struct Case {
    const char* what;
    kv_feedback_selection in;
    int16_t count;
    int16_t answer;
    int16_t detail;
    kv_feedback_selection out;
  };
  const Case cases[] = {
      {"set 8", {8, 1, 0, 0, 0, 0}, 1, 3, 1, {8, 1, 0, 0, 0, 0}},
      {"set -1", {-1, 1, 0, 0, 0, 0}, 1, 3, 1, {-1, 1, 0, 0, 0, 0}},
      {"no part bit left", {0, 0x30, 0, 0, 0, 0}, 1, 3, 2, {0, 0, 0, 0, 0, 0}},
      {"first column 8", {0, 1, 8, 8, 0, 0}, 1, 3, 3, {0, 1, 8, 8, 0, 0}},
      {"first column -2", {0, 1, -2, 0, 0, 0}, 1, 3, 3, {0, 1, -2, 0, 0, 0}},
      {"last column 8", {0, 1, 0, 8, 0, 0}, 1, 3, 4, {0, 1, 0, 8, 0, 0}},
      {"columns 5 to 4", {0, 1, 5, 4, 0, 0}, 1, 3, 3, {0, 1, 5, 4, 0, 0}},
      {"first row 6", {0, 1, 0, 0, 6, 6}, 1, 3, 5, {0, 1, 0, 0, 6, 6}},
      {"last row 6", {0, 1, 0, 0, 0, 6}, 1, 3, 6, {0, 1, 0, 0, 0, 6}},
      {"rows 3 to 2", {0, 1, 0, 0, 3, 2}, 1, 3, 5, {0, 1, 0, 0, 3, 2}},
      {"all columns, then a bad row", {0, 0x21, -1, 99, 7, 7}, 1, 3, 5, {0, 1, 0, 7, 7, 7}},
      {"count 0", {0, 1, 0, 0, 0, 0}, 0, 2, 0, {0, 1, 0, 0, 0, 0}},
      {"set 6, count 3", {6, 1, 0, 0, 0, 0}, 3, 2, 0, {6, 1, 0, 0, 0, 0}},
      {"set 7, count 1", {7, 1, 0, 0, 0, 0}, 1, 0, 0, {7, 1, 0, 0, 0, 0}},
      {"all eight sets", {0, 8, 7, 7, 5, 5}, 8, 0, 0, {0, 8, 7, 7, 5, 5}},
      {"all columns and rows", {2, 0x13, -1, 99, -1, -5}, 1, 0, 0, {2, 3, 0, 7, 0, 5}},
  };
  open();
  struct Call {
    const char* name;
    int16_t (*run)(uint16_t, kv_feedback_selection*, int16_t*, kv_feedback_data*);
  };
  const Call calls[] = {
      {"read", [](uint16_t h, kv_feedback_selection* s, int16_t* n,
                  kv_feedback_data* d) { return cnc_rdlppfbdt(h, s, n, d); }},
      {"write", [](uint16_t h, kv_feedback_selection* s, int16_t* n,
                   kv_feedback_data* d) { return cnc_wrlppfbdt(h, s, n, d); }},
  };
  std::vector<kv_feedback_data> records(8);
  for (const Call& call : calls) {
    for (const Case& c : cases) {
      server->clear_log();
      set_detail_words(11, 22);
      kv_feedback_selection s = c.in;
      int16_t count = c.count;
      EXPECT_EQ(call.run(h, &s, &count, records.data()), c.answer) << call.name << ": " << c.what;
      EXPECT_EQ(0, std::memcmp(&s, &c.out, sizeof s)) << call.name << ": " << c.what;
      if (c.answer != 0) {
        EXPECT_EQ(count, c.count) << call.name << ": " << c.what;
        EXPECT_EQ(server->received(), 0u) << call.name << ": " << c.what;
        const kv_detail_error d = detail();
        EXPECT_EQ(d.number, c.detail) << call.name << ": " << c.what;
        EXPECT_EQ(d.data, 0) << call.name << ": " << c.what;
      }
    }
  }
}

// One set, columns 2 to 3 and row 1: the head, row values 2 and 3, column value 1 and matrix
// values (1, 2) and (1, 3); every other byte of the record 0.
TEST_F(LaserFeedbackTest, AReadDeliversOnlyTheSelectedValues) {
  open();
  kv_feedback_data records[2];
  std::memset(records, 0x55, sizeof records);
  kv_feedback_selection s{3, 1, 2, 3, 1, 1};
  int16_t count = 1;
  ASSERT_EQ(cnc_rdlppfbdt(h, &s, &count, records), 0);
  EXPECT_EQ(count, 1);
  kv_feedback_data expected{};
  expected.head = sim::laser_feedback_head(3);
  expected.row[2] = sim::laser_feedback_row(3, 2);
  expected.row[3] = sim::laser_feedback_row(3, 3);
  expected.column[1] = sim::laser_feedback_column(3, 1);
  expected.matrix[1][2] = sim::laser_feedback_matrix(3, 1, 2);
  expected.matrix[1][3] = sim::laser_feedback_matrix(3, 1, 3);
  EXPECT_EQ(0, std::memcmp(&records[0], &expected, sizeof expected));
  const auto* after = reinterpret_cast<const uint8_t*>(&records[1]);
  for (size_t b = 0; b < sizeof records[1]; ++b) ASSERT_EQ(after[b], 0x55) << "past the count";
  EXPECT_EQ(server->received(), 0u);
}

// Sets 5 to 7 with every column and row a selection names: columns 8 and 9 and rows 6 to 9
// stay 0.
TEST_F(LaserFeedbackTest, AFullReadTakesEveryAddressableValueOfEachSet) {
  open();
  kv_feedback_data records[3];
  std::memset(records, 0x55, sizeof records);
  kv_feedback_selection s{5, 0x0f, -1, 0, -1, 0};
  int16_t count = 3;
  ASSERT_EQ(cnc_rdlppfbdt(h, &s, &count, records), 0);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t set = 5 + i;
    const kv_feedback_data& d = records[i];
    EXPECT_EQ(d.head, sim::laser_feedback_head(set)) << set;
    EXPECT_EQ(d.reserved, 0) << set;
    for (uint32_t k = 0; k < 10; ++k) {
      EXPECT_EQ(d.row[k], k <= 7 ? sim::laser_feedback_row(set, k) : 0) << set << " " << k;
      EXPECT_EQ(d.column[k], k <= 5 ? sim::laser_feedback_column(set, k) : 0) << set << " " << k;
      for (uint32_t c = 0; c < 10; ++c)
        EXPECT_EQ(d.matrix[k][c], k <= 5 && c <= 7 ? sim::laser_feedback_matrix(set, k, c) : 0)
            << set << " " << k << " " << c;
    }
  }
}

// A write stages the whole set at 0xc3580 and sends 766 {set, 0, 0} with the selection, the
// staging place and slot length 28; the CNC takes the parts and the block selected.
TEST_F(LaserFeedbackTest, AWriteStagesTheWholeSetAndTheCncTakesTheSelection) {
  open();
  const kv_feedback_data set = numbered_set(0);
  kv_feedback_selection s{4, 0x02 | 0x08, 1, 2, 0, 1};
  int16_t count = 1;
  ASSERT_EQ(cnc_wrlppfbdt(h, &s, &count, &set), 0);
  EXPECT_EQ(count, 1);
  const std::vector<sim::ReceivedRequest> sent = server->log_of(766);
  ASSERT_EQ(sent.size(), 1u);
  const sim::ReceivedRequest& r = sent[0];
  EXPECT_EQ(r.path, 1);
  EXPECT_EQ(r.length, 16);
  EXPECT_EQ(r.slot_length, 28);  // 12 + the 16 data bytes
  EXPECT_EQ(r.arguments, (std::array<uint16_t, 3>{4, 0, 0}));
  EXPECT_EQ(r.data_word(0), 0x0a);
  EXPECT_EQ(r.data_word(2), 1);
  EXPECT_EQ(r.data_word(4), 2);
  EXPECT_EQ(r.data_word(6), 0);
  EXPECT_EQ(r.data_word(8), 1);
  EXPECT_EQ(r.data_long(10), staging);
  EXPECT_EQ(r.data_word(14), sim::default_window_space_code);
  const std::vector<uint16_t> words = words_of(set);
  for (uint32_t k = 0; k < words.size(); ++k)
    ASSERT_EQ(mem().window16(staging + 2 * k), words[k]) << k;

  EXPECT_EQ(table_value(1, lf::head_at(4)), sim::laser_feedback_head(4)) << "head not selected";
  for (uint32_t k = 0; k < 10; ++k) {
    const bool column = k >= 1 && k <= 2;
    const bool row = k <= 1;
    EXPECT_EQ(table_value(1, lf::row_at(4, k)),
              column ? set.row[k] : sim::laser_feedback_row(4, k));
    EXPECT_EQ(table_value(1, lf::column_at(4, k)), sim::laser_feedback_column(4, k));
    for (uint32_t c = 0; c < 10; ++c)
      EXPECT_EQ(table_value(1, lf::matrix_at(4, k, c)),
                row && c >= 1 && c <= 2 ? set.matrix[k][c] : sim::laser_feedback_matrix(4, k, c))
          << k << " " << c;
  }
  EXPECT_EQ(table_value(1, lf::row_at(3, 1)), sim::laser_feedback_row(3, 1)) << "another set";
}

// On path 2 the words still go to path 1's 0xc3580 (the request points there with the window's
// space code); the CNC refusing the second of three sets with 5 leaves *count 1 and the set
// number in the second detail word, and the third set unsent.
TEST_F(LaserFeedbackTest, OnPath2TheStagingIsPath1sAndARefusedSetEndsTheWrite) {
  open(sim::Preset::two_path, [](sim::CncImage& image) { sim::lay_laser_feedback(image, 2); });
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  server->script(766, {sim::Answer::ok(), sim::Answer::fail(5, {4, 0})});
  const kv_feedback_data sets[3] = {numbered_set(0), numbered_set(3000), numbered_set(6000)};
  kv_feedback_selection s{1, 0x0f, -1, 0, -1, 0};
  int16_t count = 3;
  EXPECT_EQ(cnc_wrlppfbdt(h, &s, &count, sets), 5);
  EXPECT_EQ(count, 1);
  const kv_detail_error d = detail();
  EXPECT_EQ(d.number, 4);  // the CNC's
  EXPECT_EQ(d.data, 2);    // first set + 1
  const std::vector<sim::ReceivedRequest> sent = server->log_of(766);
  ASSERT_EQ(sent.size(), 2u);
  for (uint16_t i = 0; i < 2; ++i) {
    EXPECT_EQ(sent[i].ring_path, 2);
    EXPECT_EQ(sent[i].path, 2);
    EXPECT_EQ(sent[i].arguments[0], 1 + i);
    EXPECT_EQ(sent[i].slot_length, 28);
    EXPECT_EQ(sent[i].data_long(10), staging);
    EXPECT_EQ(sent[i].data_word(14), sim::default_window_space_code);
  }
  const std::vector<uint16_t> words = words_of(sets[1]);
  for (uint32_t k = 0; k < words.size(); ++k) {
    ASSERT_EQ(mem().window16(staging + 2 * k), words[k]) << k;
    ASSERT_EQ(mem().window16(0x10000 + staging + 2 * k), 0) << "path 2's offset " << k;
  }
}

// Path 2 served without a script: the set lands in path 2's table 473.
TEST_F(LaserFeedbackTest, OnPath2TheCncStoresIntoPath2sTable) {
  open(sim::Preset::two_path, [](sim::CncImage& image) { sim::lay_laser_feedback(image, 2); });
  ASSERT_EQ(cnc_setpath(h, 2), 0);
  const kv_feedback_data set = numbered_set(0);
  kv_feedback_selection s{0, 0x01, 0, 0, 0, 0};
  int16_t count = 1;
  ASSERT_EQ(cnc_wrlppfbdt(h, &s, &count, &set), 0);
  EXPECT_EQ(table_value(2, lf::head_at(0)), set.head);
  kv_feedback_data back{};
  ASSERT_EQ(cnc_rdlppfbdt(h, &s, &count, &back), 0);
  EXPECT_EQ(back.head, set.head);
}

// What the CNC answers ends the write at that set; only 5 names the set in the detail word.
TEST_F(LaserFeedbackTest, TheCncsStatusEndsTheWriteAtItsSet) {
  struct Case {
    uint16_t status;
    int16_t detail_data;
  };
  for (const Case c : {Case{5, 3}, Case{13, 0}, Case{6, 0}}) {
    reopen();
    server->answer(766, sim::Answer::fail(c.status));
    const kv_feedback_data sets[2]{};
    kv_feedback_selection s{3, 1, 0, 0, 0, 0};
    int16_t count = 2;
    EXPECT_EQ(cnc_wrlppfbdt(h, &s, &count, sets), c.status);
    EXPECT_EQ(count, 0) << c.status;
    EXPECT_EQ(detail().data, c.detail_data) << c.status;
    EXPECT_EQ(server->log_of(766).size(), 1u) << c.status;
  }
}

// Table 473 absent answers 6, beyond the directory 1, for both calls, with nothing sent.
TEST_F(LaserFeedbackTest, WithoutTable473BothCallsRefuse) {
  struct Case {
    const char* what;
    std::function<void(sim::CncImage&)> change;
    int16_t answer;
  };
  const Case cases[] = {
      {"absent", [](sim::CncImage& i) { i.path(1).absent(lf::table); }, 6},
      {"beyond the directory", [](sim::CncImage& i) { i.path(1).directory_count(lf::table); }, 1},
  };
  for (const Case& c : cases) {
    reopen(sim::Preset::laser, c.change);
    server->clear_log();
    kv_feedback_data record{};
    kv_feedback_selection s{0, 1, 0, 0, 0, 0};
    int16_t count = 1;
    EXPECT_EQ(cnc_rdlppfbdt(h, &s, &count, &record), c.answer) << c.what;
    EXPECT_EQ(cnc_wrlppfbdt(h, &s, &count, &record), c.answer) << c.what;
    EXPECT_EQ(count, 0) << c.what;
    EXPECT_EQ(server->received(), 0u) << c.what;
  }
}

// The request lock already held by the calling thread: -6 with nothing staged or sent.
TEST_F(LaserFeedbackTest, AWriteUnderTheThreadsOwnRequestLockAnswersMinus6) {
  open();
  server->clear_log();
  const kv_feedback_data set = numbered_set(0);
  kv_feedback_selection s{0, 1, 0, 0, 0, 0};
  int16_t count = 1;
  const int16_t rc = with_connection(h, [&] {
    if (core::take_lock(0x104) != 0) return int16_t{99};
    const int16_t inner = cnc_wrlppfbdt(h, &s, &count, &set);
    core::give_lock(0x104);
    return inner;
  });
  EXPECT_EQ(rc, -6);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(server->received(), 0u);
  EXPECT_EQ(mem().window16(staging), 0);
}

// The CNC's side refuses what a set cannot be stored from: 5 with the field at fault as detail,
// 2 for a request shorter than its 16 data bytes, 6 without the table; nothing stored then.
TEST_F(LaserFeedbackTest, TheCncRefusesRequestsItCannotStoreFrom) {
  struct Case {
    const char* what;
    uint16_t set;
    std::array<int16_t, 5> selection;  // parts, first and last column, first and last row
    uint32_t address;
    uint16_t space;
    uint32_t length;
    uint16_t status;
    uint16_t detail;
  };
  constexpr uint16_t window = sim::default_window_space_code;
  const Case cases[] = {
      {"set 8", 8, {1, 0, 0, 0, 0}, staging, window, 16, 5, 1},
      {"no part", 0, {0, 0, 0, 0, 0}, staging, window, 16, 5, 2},
      {"part bit 4", 0, {0x10, 0, 0, 0, 0}, staging, window, 16, 5, 2},
      {"first column 8", 0, {1, 8, 8, 0, 0}, staging, window, 16, 5, 3},
      {"last column before the first", 0, {1, 3, 2, 0, 0}, staging, window, 16, 5, 4},
      {"first row 6", 0, {1, 0, 0, 6, 6}, staging, window, 16, 5, 5},
      {"last row 6", 0, {1, 0, 0, 0, 6}, staging, window, 16, 5, 6},
      {"staging past the window", 0, {1, 0, 0, 0, 0}, 0x3fff80, window, 16, 5, 7},
      {"staging in no space", 0, {1, 0, 0, 0, 0}, 0, 0x1ff, 16, 5, 7},
      {"short data", 0, {1, 0, 0, 0, 0}, staging, window, 14, 2, 0},
  };
  open();
  const int16_t head = table_value(1, lf::head_at(0));
  for (const Case& c : cases) {
    uint8_t data[16];
    for (uint32_t i = 0; i < 5; ++i) core::put_field<int16_t>(data, 2 * i, c.selection[i]);
    core::put_field<uint32_t>(data, 10, c.address);
    core::put_field<uint16_t>(data, 14, c.space);
    const int16_t rc = with_connection(h, [&] {
      const core::channel_lock lock(0x104);
      return core::send_requests(766, 0, 0, [&](uint16_t code, uint32_t slot, int32_t& item) {
        core::fill_request_12(slot, code, c.set, 0, 0, data, c.length);
        ++item;
        return int16_t{0};
      });
    });
    EXPECT_EQ(rc, c.status) << c.what;
    if (c.status == 5) {
      EXPECT_EQ(connection_of(h)->detail_words[0], c.detail) << c.what;
    }
    EXPECT_EQ(table_value(1, lf::head_at(0)), head) << c.what;
  }
}

#if !defined(_WIN32)
class LaserFeedbackScenario : public LaserFeedbackTest {
 protected:
  void open_scenario(sim::Preset preset, const std::string& entries) {
    close();
    sim::SimulatorSetup setup;
    setup.machines[0] = sim::make_machine(preset);
    sim::apply_scenario("[[node]]\nnumber = 0\n" + entries, "feedback.toml", setup, preset);
    machine = std::move(setup.machines.at(0));
    cnc = machine.build();
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server, board_->node(0));
    h = open_handle();
    ASSERT_NE(h, 0);
  }
};

// A set's values over the preset's (the rest kept), a table laid where the preset has none, and
// the table made absent.
TEST_F(LaserFeedbackScenario, LaysTheValuesOfASetOrTheTableAbsent) {
  open_scenario(sim::Preset::laser,
                "[[node.laser_feedback]]\nset = 2\nhead = -5\nrow = [1, 2, 3]\n"
                "column = [40]\nmatrix = [7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17]\n");
  kv_feedback_data d{};
  kv_feedback_selection s{2, 0x0f, -1, 0, -1, 0};
  int16_t count = 1;
  ASSERT_EQ(cnc_rdlppfbdt(h, &s, &count, &d), 0);
  EXPECT_EQ(d.head, -5);
  EXPECT_EQ(d.row[2], 3);
  EXPECT_EQ(d.row[3], sim::laser_feedback_row(2, 3));
  EXPECT_EQ(d.column[0], 40);
  EXPECT_EQ(d.column[1], sim::laser_feedback_column(2, 1));
  EXPECT_EQ(d.matrix[0][7], 14);
  EXPECT_EQ(d.matrix[1][0], 17);  // the eleventh value opens row 1
  EXPECT_EQ(d.matrix[1][1], sim::laser_feedback_matrix(2, 1, 1));

  open_scenario(sim::Preset::mill, "[[node.laser_feedback]]\nset = 7\nhead = 900\n");
  s = {7, 1, 0, 0, 0, 0};
  ASSERT_EQ(cnc_rdlppfbdt(h, &s, &count, &d), 0);
  EXPECT_EQ(d.head, 900);
  EXPECT_EQ(d.row[0], 0);

  open_scenario(sim::Preset::laser, "[[node.laser_feedback]]\nabsent = true\n");
  EXPECT_EQ(cnc_rdlppfbdt(h, &s, &count, &d), 6);
}

TEST(LaserFeedbackScenarioFile, RefusesWhatTheTableCannotHold) {
  const char* bad[] = {
      "set = 8\n",
      "set = 0\nhead = 32768\n",
      "set = 0\nrow = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]\n",
      "absent = true\nset = 1\n",
      "set = 0\nmatrx = [1]\n",
  };
  for (const char* entry : bad) {
    sim::SimulatorSetup setup;
    setup.machines[0] = sim::make_machine(sim::Preset::laser);
    EXPECT_THROW(
        sim::apply_scenario(std::string("[[node]]\nnumber = 0\n[[node.laser_feedback]]\n") + entry,
                            "feedback.toml", setup, sim::Preset::laser),
        sim::ScenarioError)
        << entry;
  }
}
#endif  // the Windows simulator reads no scenario files

}  // namespace
}  // namespace kelvo::diagnosis::test
