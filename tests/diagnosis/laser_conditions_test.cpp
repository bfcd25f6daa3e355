// The laser processing-condition tables: rows read field by field from tables 274 to 277, rows
// written in as few requests 142 to 148 as the request slots allow.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/locks.h"
#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/laser_data.h"
#include "tests/diagnosis/laser_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

namespace lz = sim::laser;

using Call = int16_t (*)(uint16_t, int16_t, int16_t*);

template <class Record, auto Read>
int16_t read_into(uint16_t h, int16_t number, int16_t* count) {
  std::vector<Record> records(static_cast<size_t>(*count > 0 ? *count : 1));
  return Read(h, number, count, records.data());
}
template <class Record, auto Write>
int16_t write_from(uint16_t h, int16_t number, int16_t* count) {
  std::vector<Record> records(static_cast<size_t>(*count > 0 ? *count : 1));
  return Write(h, number, count, records.data());
}

struct CallCase {
  const char* name;
  Call call;
  int16_t first;  // the table's first condition number
  int16_t last;
  uint16_t request;  // 0 for a read
};
const CallCase calls[] = {
    {"rdpscdedge", read_into<kv_edge_condition, cnc_rdpscdedge>, 201, 205, 0},
    {"wrpscdedge", write_from<kv_edge_condition, cnc_wrpscdedge>, 201, 205, 146},
    {"rdpscdpirc", read_into<kv_piercing_condition, cnc_rdpscdpirc>, 101, 103, 0},
    {"wrpscdpirc", write_from<kv_piercing_condition, cnc_wrpscdpirc>, 101, 103, 144},
    {"rdpscdproc", read_into<kv_processing_condition, cnc_rdpscdproc>, 1, 10, 0},
    {"wrpscdproc", write_from<kv_processing_condition, cnc_wrpscdproc>, 1, 10, 142},
    {"rdpscdslop", read_into<kv_slope_condition, cnc_rdpscdslop>, 301, 305, 0},
    {"wrpscdslop", write_from<kv_slope_condition, cnc_wrpscdslop>, 301, 305, 148},
};

class ConditionCallTest : public LaserTest, public ::testing::WithParamInterface<CallCase> {};

// Every call: 1 on a machine that is no laser (nothing sent), 3 for numbers next to the table's
// range, 2 for a count below 1, and a count reaching past the last number cut to it.
TEST_P(ConditionCallTest, ChecksTheMachineTheNumberAndTheCount) {
  const CallCase& c = GetParam();
  open(sim::Preset::mill);
  int16_t count = 1;
  EXPECT_EQ(c.call(h, c.first, &count), 1);
  cnc_freelibhndl(h);
  h = 0;
  core::test::forget_node_caches();
  open();
  server->clear_log();
  for (const int16_t number :
       {static_cast<int16_t>(c.first - 1), static_cast<int16_t>(c.last + 1)}) {
    count = 1;
    EXPECT_EQ(c.call(h, number, &count), 3) << number;
  }
  count = 0;
  EXPECT_EQ(c.call(h, c.first, &count), 2);
  EXPECT_EQ(server->received(), 0u);
  count = 5;
  EXPECT_EQ(c.call(h, c.last, &count), 0);
  EXPECT_EQ(count, 1);
  if (c.request != 0) {
    EXPECT_EQ(server->log_of(c.request).size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, ConditionCallTest, ::testing::ValuesIn(calls),
                         [](const auto& info) { return std::string(info.param.name); });

class LaserConditionsTest : public LaserTest {};

// A read copies every field of the row to its place in the record and sets the full mask; the
// fields the row does not hold read as 0.
TEST_F(LaserConditionsTest, ReadsPutEachRowFieldInItsPlace) {
  open();
  auto value = [](const lz::ConditionTable& t, uint16_t row, uint32_t index) {
    return sim::laser_condition_value(t, row, index);
  };
  kv_edge_condition edge[5];
  std::memset(edge, 0x55, sizeof edge);
  int16_t count = 5;
  ASSERT_EQ(cnc_rdpscdedge(h, 204, &count, edge), 0);
  EXPECT_EQ(count, 2);
  for (uint16_t r = 0; r < 2; ++r) {
    const uint16_t row = static_cast<uint16_t>(3 + r);  // conditions 204 and 205
    EXPECT_EQ(edge[r].mask, 0x0fff);
    EXPECT_EQ(edge[r].words_a[0], value(lz::edge, row, 0));
    EXPECT_EQ(edge[r].words_a[3], value(lz::edge, row, 3));
    EXPECT_EQ(edge[r].long_a, value(lz::edge, row, 4));
    EXPECT_EQ(edge[r].words_b[1], value(lz::edge, row, 6));
    EXPECT_EQ(edge[r].long_b, value(lz::edge, row, 7));
    EXPECT_EQ(edge[r].words_c[5], value(lz::edge, row, 13));
    EXPECT_EQ(edge[r].words_d[0], 0);
    EXPECT_EQ(edge[r].words_d[1], 0);
  }
  EXPECT_EQ(static_cast<uint16_t>(edge[2].mask), 0x5555);  // past the count: untouched

  kv_piercing_condition pierce{};
  count = 1;
  ASSERT_EQ(cnc_rdpscdpirc(h, 103, &count, &pierce), 0);
  EXPECT_EQ(pierce.words_a[6], value(lz::piercing, 2, 6));
  EXPECT_EQ(pierce.long_a, value(lz::piercing, 2, 7));
  EXPECT_EQ(pierce.words_b[3], value(lz::piercing, 2, 11));

  kv_processing_condition process{};
  count = 1;
  ASSERT_EQ(cnc_rdpscdproc(h, 10, &count, &process), 0);
  EXPECT_EQ(process.long_a, value(lz::processing, 9, 0));
  EXPECT_EQ(process.words_a[6], value(lz::processing, 9, 7));
  EXPECT_EQ(process.long_b, value(lz::processing, 9, 8));
  EXPECT_EQ(process.words_b[2], value(lz::processing, 9, 11));

  kv_slope_condition slope{};
  slope.mask = 7;
  count = 1;
  ASSERT_EQ(cnc_rdpscdslop(h, 301, &count, &slope), 0);
  EXPECT_EQ(slope.mask, 0x3fffff);
  EXPECT_EQ(slope.long_a, value(lz::slope, 0, 0));
  EXPECT_EQ(slope.words_a[9], value(lz::slope, 0, 10));
  EXPECT_EQ(slope.long_b, value(lz::slope, 0, 11));
  EXPECT_EQ(slope.words_b[9], value(lz::slope, 0, 21));
}

// What a write stores reads back field for field, in every table.
TEST_F(LaserConditionsTest, WrittenRowsReadBack) {
  open();
  kv_slope_condition slope[2]{};
  for (int i = 0; i < 2; ++i) {
    slope[i].mask = 0x3fffff;
    slope[i].long_a = -100000 - i;
    for (int k = 0; k < 10; ++k) slope[i].words_a[k] = static_cast<int16_t>(-k - 10 * i);
    slope[i].long_b = 2000000 + i;
    for (int k = 0; k < 10; ++k) slope[i].words_b[k] = static_cast<int16_t>(300 + k + 10 * i);
  }
  int16_t count = 2;
  ASSERT_EQ(cnc_wrpscdslop(h, 304, &count, slope), 0);
  EXPECT_EQ(count, 2);
  kv_slope_condition back[2]{};
  count = 2;
  ASSERT_EQ(cnc_rdpscdslop(h, 304, &count, back), 0);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(std::memcmp(&back[i], &slope[i], 0x34), 0) << i;

  kv_edge_condition edge{};
  edge.mask = 0x0fff;
  for (int k = 0; k < 4; ++k) edge.words_a[k] = static_cast<int16_t>(k + 1);
  edge.long_a = 123456;
  edge.words_b[1] = -7;
  edge.long_b = -654321;
  edge.words_c[5] = 99;
  count = 1;
  ASSERT_EQ(cnc_wrpscdedge(h, 202, &count, &edge), 0);
  kv_edge_condition edge_back{};
  ASSERT_EQ(cnc_rdpscdedge(h, 202, &count, &edge_back), 0);
  EXPECT_EQ(std::memcmp(&edge_back, &edge, sizeof edge), 0);

  kv_piercing_condition pierce{};
  pierce.mask = 0x0fff;
  pierce.words_a[6] = 77;
  pierce.long_a = 88888;
  pierce.words_b[3] = -9;
  ASSERT_EQ(cnc_wrpscdpirc(h, 101, &count, &pierce), 0);
  kv_piercing_condition pierce_back{};
  ASSERT_EQ(cnc_rdpscdpirc(h, 101, &count, &pierce_back), 0);
  EXPECT_EQ(std::memcmp(&pierce_back, &pierce, 0x1c), 0);

  kv_processing_condition process{};
  process.mask = 0x0fff;
  process.long_a = 4000;
  process.words_a[0] = 1500;
  process.long_b = -3;
  process.words_b[2] = 12;
  ASSERT_EQ(cnc_wrpscdproc(h, 7, &count, &process), 0);
  kv_processing_condition process_back{};
  ASSERT_EQ(cnc_rdpscdproc(h, 7, &count, &process_back), 0);
  EXPECT_EQ(process_back.long_a, 4000);
  EXPECT_EQ(process_back.words_a[0], 1500);
  EXPECT_EQ(process_back.long_b, -3);
  EXPECT_EQ(process_back.words_b[2], 12);
}

// Ten processing rows through 200-byte request slots: (200 - 12) / 38 = 4 rows a request, so
// three requests of 4, 4 and 2 rows; the entry bytes no field covers are zeros, not what the slot
// held before.
TEST_F(LaserConditionsTest, RowsArePackedAsManyASlotHoldsWithTheUncoveredBytesZero) {
  open(sim::Preset::laser, [](sim::CncImage& image) {
    const uint16_t slots = image.path(1).ring_layout(sim::channel::request).slots;
    image.path(1).ring(sim::channel::request, slots, 200);
  });
  sim::RingView ring = cnc.path(1).ring_view(mem(), sim::channel::request);
  for (uint16_t i = 0; i < ring.layout().slots; ++i) {
    const uint16_t keep = ring.slot_length(i);
    ring.put_record(i, std::vector<uint8_t>(ring.layout().buffer_size, 0xaa));
    ring.set_slot_length(i, keep);
  }
  kv_processing_condition rows[10]{};
  for (int i = 0; i < 10; ++i) {
    rows[i].mask = 0x0fff;
    rows[i].long_a = 1000 + i;
    std::memset(rows[i].reserved3, 0x77, sizeof rows[i].reserved3);
  }
  int16_t count = 10;
  ASSERT_EQ(cnc_wrpscdproc(h, 1, &count, rows), 0);
  EXPECT_EQ(count, 10);
  const std::vector<sim::ReceivedRequest> sent = server->log_of(142);
  ASSERT_EQ(sent.size(), 3u);
  const uint16_t rows_of[3] = {4, 4, 2};
  uint16_t first = 1;
  for (size_t i = 0; i < 3; ++i) {
    const sim::ReceivedRequest& r = sent[i];
    EXPECT_EQ(r.length, rows_of[i] * 38) << i;
    EXPECT_EQ(r.slot_length, 12 + rows_of[i] * 38) << i;
    EXPECT_EQ(r.arguments[0], first) << i;
    EXPECT_EQ(r.arguments[1], 0) << i;
    EXPECT_EQ(r.arguments[2], first + rows_of[i] - 1) << i;
    for (uint16_t e = 0; e < rows_of[i]; ++e) {
      EXPECT_EQ(r.data_long(e * 38u + 2), static_cast<uint32_t>(1000 + first - 1 + e));
      for (uint32_t b = 0x1e; b < 0x26; ++b) EXPECT_EQ(r.data[e * 38u + b], 0) << i << " " << b;
    }
    first = static_cast<uint16_t>(first + rows_of[i]);
  }
}

// A slot that cannot hold one slope row (72 bytes) sends nothing and answers 2.
TEST_F(LaserConditionsTest, ASlotTooSmallForOneRowSendsNothing) {
  open(sim::Preset::laser, [](sim::CncImage& image) {
    const uint16_t slots = image.path(1).ring_layout(sim::channel::request).slots;
    image.path(1).ring(sim::channel::request, slots, 40);
  });
  server->clear_log();
  kv_slope_condition slope{};
  int16_t count = 1;
  EXPECT_EQ(cnc_wrpscdslop(h, 301, &count, &slope), 2);
  EXPECT_EQ(server->received(), 0u);
}

// The CNC refusing a slope row with status 5 and its index 2 gives the caller condition 302 in
// the first detail word.
TEST_F(LaserConditionsTest, ARefusedRowIsNamedByItsConditionNumber) {
  open();
  server->answer(148, sim::Answer::fail(5, {2, 0, 4, 0}));
  kv_slope_condition slope[2]{};
  int16_t count = 2;
  EXPECT_EQ(cnc_wrpscdslop(h, 301, &count, slope), 5);
  EXPECT_EQ(count, 2);
  kv_detail_error detail{};
  ASSERT_EQ(cnc_getdtailerr(h, &detail), 0);
  EXPECT_EQ(detail.number, 302);
  EXPECT_EQ(detail.data, 4);
}

// The request lock already held by the calling thread: -6, nothing sent.
TEST_F(LaserConditionsTest, AWriteUnderTheThreadsOwnRequestLockAnswersMinus6) {
  open();
  server->clear_log();
  kv_edge_condition edge{};
  int16_t count = 1;
  const int16_t rc = with_connection(h, [&] {
    if (core::take_lock(0x104) != 0) return int16_t{99};
    const int16_t inner = cnc_wrpscdedge(h, 201, &count, &edge);
    core::give_lock(0x104);
    return inner;
  });
  EXPECT_EQ(rc, -6);
  EXPECT_EQ(server->received(), 0u);
}

}  // namespace
}  // namespace kelvo::diagnosis::test
