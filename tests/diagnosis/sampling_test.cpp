// The sampling calls against a simulated CNC: the multipliers of the set-up, the requests the CNC
// receives, the split of sample blocks over the channel buffers, the ring's faults and the typed
// set-ups' checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/engines.h"
#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/sampling_data.h"
#include "sim/scenario.h"
#include "tests/diagnosis/sampling_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

using sim::Preset;
namespace smp = sim::sampling;

// Starts the sampling and returns the eight multipliers the call writes. The array begins as
// 0xffff, so an entry the call leaves alone can't pass for a zero. Each use sends one more start
// request.
std::vector<uint16_t> start_multipliers(uint16_t h) {
  std::vector<uint16_t> m(8, 0xffff);
  EXPECT_EQ(cnc_sdstartsmpl(h, 0, 0, m.data()), 0);
  return m;
}

// ----- set-up -----

struct MultiplierCase {
  const char* name;
  // Picks the base rate: in the cases below 0 gives base 8, 1 gives base 4 and 3 gives base 1.
  uint8_t base_code;
  std::vector<kv_sampling_channel> channels;
  std::vector<uint16_t> multipliers;
};

class SetUpMultipliers : public SamplingTest,
                         public ::testing::WithParamInterface<MultiplierCase> {};

// The expected values are the base shifted by the rate code: codes 0, 1, 3 and 4 go left by the
// code, 9 to 11 right by the code minus 8, and 5 and 12 leave the base as it is. At base 4, code 4
// gives 4 << 4 = 64, code 9 gives 4 >> 1 = 2 and code 11 gives 4 >> 3 = 0, so even a counted
// channel can get zero.
TEST_P(SetUpMultipliers, ByRateCodeAndBase) {
  const MultiplierCase& c = GetParam();
  sim::SamplingTables t;
  t.base_code = c.base_code;
  tables(t);
  open();
  const auto n = static_cast<int16_t>(c.channels.size());
  ASSERT_EQ(cnc_sdsetchnl(h, n, c.channels.data()), 0);
  const auto log = server->log_of(smp::set_channels);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments[0], n);
  EXPECT_EQ(log[0].path, 1);
  // Ten bytes a channel, with the mode at byte 6 of the record. An ASSERT, because the data is
  // read next.
  ASSERT_EQ(log[0].length, 10 * n);
  EXPECT_EQ(log[0].data_word(6), c.channels[0].mode);
  std::vector<uint16_t> expected = c.multipliers;
  expected.resize(8, 0);
  EXPECT_EQ(start_multipliers(h), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetUpMultipliers,
    ::testing::Values(
        MultiplierCase{
            "base4_down_and_up", 1, {channel(1, 11), channel(2, 9), channel(3, 4)}, {0, 2, 64}},
        MultiplierCase{"base8_up", 0, {channel(1, 0), channel(1, 1), channel(1, 3)}, {8, 16, 64}},
        MultiplierCase{
            "base1_unused_codes", 3, {channel(1, 5), channel(1, 12), channel(1, 9)}, {1, 1, 0}},
        MultiplierCase{
            "uncounted_keeps_zero", 0, {channel(1, 0, 10, false), channel(2, 10)}, {0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpindleCase {
  const char* name;
  // Negative for a spindle: -2 and -9 belong to path 1, -12 and -19 to path 2.
  int8_t axis;
  uint16_t rate;
  uint16_t multiplier;
};

class SpindleChannels : public SamplingTest, public ::testing::WithParamInterface<SpindleCase> {};

// Path 1's diagnosis 400 has bit 7, path 2's not: each spindle reads its own path.
TEST_P(SpindleChannels, ReadTheirPathsDiagnosis) {
  const SpindleCase& c = GetParam();
  machine_of(Preset::two_path);
  // The paths get opposite bits, so a read on the wrong path gives another multiplier. With bit 7
  // clear both rate codes give 1; with it set, code 1 gives 8 << 1 = 16 and code 4 gives 8.
  spindle_diag(1, 0x80);
  spindle_diag(2, 0x00);
  open();
  const kv_sampling_channel ch = channel(c.axis, c.rate);
  ASSERT_EQ(cnc_sdsetchnl(h, 1, &ch), 0);
  EXPECT_EQ(start_multipliers(h)[0], c.multiplier);
  int16_t current = 0, highest = 0;
  ASSERT_EQ(cnc_getpath(h, &current, &highest), 0);
  EXPECT_EQ(current, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SpindleChannels,
                         ::testing::Values(SpindleCase{"path2_bit_clear", -12, 1, 1},
                                           SpindleCase{"path2_bit_clear_rate4", -19, 4, 1},
                                           SpindleCase{"path1_bit_set_rate1", -2, 1, 16},
                                           SpindleCase{"path1_bit_set_rate4", -9, 4, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second set-up would show if any of it were kept: its servo channel has rate code 0, which
// gives 8 in place of 16, and its spindle could fill entry 1. The diagnosis read fails before the
// request goes out, so the log keeps one set-up and a start still gives 16 and 0.
TEST_F(SamplingTest, FailedSpindleReadSendsNothingAndKeepsTheOldSetUp) {
  spindle_diag(1, std::nullopt);
  open();
  const kv_sampling_channel servo = channel(1, 1);
  ASSERT_EQ(cnc_sdsetchnl(h, 1, &servo), 0);
  const kv_sampling_channel spindle[2] = {channel(1, 0), channel(-1, 0)};
  EXPECT_NE(cnc_sdsetchnl(h, 2, spindle), 0);
  EXPECT_EQ(server->log_of(smp::set_channels).size(), 1u);
  EXPECT_EQ(start_multipliers(h)[0], 16);
  EXPECT_EQ(start_multipliers(h)[1], 0);
}

// Here the request does go out, and the CNC's error 4 becomes the result. The new multipliers may
// replace the old ones only after a good answer: had the refused set-up been taken, the start
// would give 16 and 16 instead of 8 and 0.
TEST_F(SamplingTest, RefusedSetUpKeepsTheOldSetUp) {
  open();
  const kv_sampling_channel first = channel(1, 0);
  ASSERT_EQ(cnc_sdsetchnl(h, 1, &first), 0);
  server->answer(smp::set_channels, sim::Answer::fail(4));
  const kv_sampling_channel second[2] = {channel(1, 1), channel(2, 1)};
  EXPECT_EQ(cnc_sdsetchnl(h, 2, second), 4);
  EXPECT_EQ(start_multipliers(h)[0], 8);
  EXPECT_EQ(start_multipliers(h)[1], 0);
}

// Both forms refuse the count with 3 before any request. The arrays have nine entries, so a count
// of 9 describes memory that exists and only the range check can refuse it.
TEST_F(SamplingTest, ChannelCountOutsideOneToEightSendsNothing) {
  open();
  const kv_sampling_channel ch[9] = {};
  kv_sampling_channel2 ch2[9] = {};
  for (const int16_t n : {int16_t{0}, int16_t{9}, int16_t{-1}}) {
    EXPECT_EQ(cnc_sdsetchnl(h, n, ch), 3) << n;
    EXPECT_EQ(cnc_sdsetchnl2(h, n, ch2), 3) << n;
  }
  EXPECT_EQ(server->received(), 0u);
}

// The request has the same length for any count: 8 entries of 10 bytes, then one record of 16
// signals with 6 bytes each, 80 + 96 = 176. The first and third channels both have axis -127 and
// signals of their own, but there is room for one record, and the third's 0x2222 must replace the
// first's 0x1111.
TEST_F(SamplingTest, WideSetUpSendsEightEntriesAndTheLastSignalRecord) {
  open();
  kv_sampling_channel2 ch[3] = {};
  for (int i = 0; i < 3; ++i) {
    ch[i].tag = static_cast<int16_t>(i + 1);
    ch[i].mode = 0x0400;
    ch[i].limit = 100;
  }
  ch[0].axis = -127;
  ch[0].signals[0].word1 = 0x1111;
  ch[2].axis = -127;
  ch[2].signals[0].word1 = 0x2222;
  ch[2].signals[15].word2 = 0x3333;
  ASSERT_EQ(cnc_sdsetchnl2(h, 3, ch), 0);
  const auto log = server->log_of(smp::set_channels2);
  ASSERT_EQ(log.size(), 1u);
  ASSERT_EQ(log[0].length, 176);
  EXPECT_EQ(log[0].arguments[0], 3);
  EXPECT_EQ(log[0].data[20], 3);  // the third entry's tag
  EXPECT_EQ(log[0].data[30], 0);  // entries past the count are zero
  EXPECT_EQ(log[0].data_word(80), 0x2222);
  // Signal 15 begins 15 * 6 = 90 bytes into the record, and its word2 is the last word of the
  // request.
  EXPECT_EQ(log[0].data_word(80 + 90 + 4), 0x3333);
}

// ----- control -----

TEST_F(SamplingTest, ClearEmptiesTheTotalWhateverTheCncAnswers) {
  open();
  const kv_sampling_channel ch = channel(1, 0);
  ASSERT_EQ(cnc_sdsetchnl(h, 1, &ch), 0);
  // The CNC refuses the clear, yet the library's channel total still goes to zero. The starts that
  // follow are then refused locally, with 5 for three of the forms and 1 for cnc_sdstartsmpl2.
  server->answer(smp::clear_channels, sim::Answer::fail(5));
  EXPECT_EQ(cnc_sdclrchnl(h), 5);
  uint16_t m[8] = {};
  EXPECT_EQ(cnc_sdstartsmpl(h, 0, 0, m), 5);
  const kv_sampling_start start{};
  EXPECT_EQ(cnc_sdstartsmpl2(h, 0, 0, &start), 1);
  EXPECT_EQ(cnc_sdstartsmplb(h, 0, 0, 0, 0, 0), 5);
  EXPECT_EQ(cnc_sfbstartsmpl(h, 0, 0), 5);
  EXPECT_TRUE(server->log_of(smp::start).empty());
  EXPECT_TRUE(server->log_of(smp::start2).empty());
  EXPECT_EQ(server->log_of(smp::clear_channels).at(0).path, 0);
}

// The multipliers are written only once the CNC accepts the start, so the nines survive error 7.
// The refused request is logged all the same: 70000 does not fit 16 bits and must arrive whole as
// a long in the data, while the 2 goes in the first argument.
TEST_F(SamplingTest, RefusedStartLeavesTheCallersArray) {
  open();
  const kv_sampling_channel ch = channel(1, 0);
  ASSERT_EQ(cnc_sdsetchnl(h, 1, &ch), 0);
  server->answer(smp::start, sim::Answer::fail(7));
  uint16_t m[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(cnc_sdstartsmpl(h, 2, 70000, m), 7);
  EXPECT_EQ(m[0], 9);
  const auto log = server->log_of(smp::start);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].arguments[0], 2);
  EXPECT_EQ(log[0].data_long(0), 70000u);
}

TEST_F(SamplingTest, StartRequestsCarryTheirRecords) {
  open();
  const kv_sampling_channel ch = channel(1, 0);
  ASSERT_EQ(cnc_sdsetchnl(h, 1, &ch), 0);
  // The first two words form one long with the low word first: 0x5678 and 0x1234 arrive as
  // 0x12345678.
  const kv_sampling_start s{0x5678, 0x1234, 0x0a0b, 0x0c, 0x0d, 0x0e0f};
  ASSERT_EQ(cnc_sdstartsmpl2(h, 3, 4, &s), 0);
  ASSERT_EQ(cnc_sdstartsmplb(h, 0x1ff, 0x01020304, 0x2a, 6, 0x0a0b0c0d), 0);
  const auto two = server->log_of(smp::start2).at(0);
  EXPECT_EQ(two.arguments[0], 3);
  EXPECT_EQ(two.arguments[2], 4);
  EXPECT_EQ(two.data_long(0), 0x12345678u);
  EXPECT_EQ(two.data[6], 0x0c);
  EXPECT_EQ(two.data_word(8), 0x0e0f);
  const auto b = server->log_of(smp::startb).at(0);
  EXPECT_EQ(b.arguments[0], 6);
  ASSERT_EQ(b.length, 10);
  // Only the low byte of 0x1ff is sent. The fields are packed as 1 + 4 + 1 + 4 bytes without
  // padding, which puts the longs at offsets 1 and 6.
  EXPECT_EQ(b.data[0], 0xff);
  EXPECT_EQ(b.data_long(1), 0x01020304u);
  EXPECT_EQ(b.data[5], 0x2a);
  EXPECT_EQ(b.data_long(6), 0x0a0b0c0du);
}

// The request carries path 2, the handle's path, but the place it asks for is still the fixed
// smp::one_shot.
TEST_F(SamplingTest, OneShotReadsTheCncWindowWhateverThePath) {
  machine_of(Preset::two_path);
  open(2);
  uint16_t words[8] = {};
  ASSERT_EQ(cnc_sdread1shot(h, words), 0);
  EXPECT_EQ(words[0], 0x0101);
  EXPECT_EQ(words[7], 0x0808);
  const auto log = server->log_of(smp::read_one_shot);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].ring_path, 2);
  EXPECT_EQ(log[0].data_long(0), smp::one_shot);
}

struct BetaCase {
  const char* name;
  // Goes in as the number of records the caller wants and comes back as the number written, the
  // filled field.
  int16_t count;
  int16_t rc;
  int16_t filled;
};

class BetaInfo : public SamplingTest, public ::testing::WithParamInterface<BetaCase> {};

// The count byte says 10 while the table has room for 3 entries.
TEST_P(BetaInfo, ReadsNoMoreThanTheTableHolds) {
  const BetaCase& c = GetParam();
  sim::SamplingTables t;
  t.beta = {{{1, 2, 3, 4, 5, 6, 7, 8}},
            {{9, 10, 11, 12, 13, 14, 15, 16}},
            {{17, 18, 19, 20, 21, 22, 23, 0xff}}};
  t.beta_count = 10;
  tables(t);
  open();
  kv_beta_info records[10] = {};
  int16_t count = c.count;
  EXPECT_EQ(cnc_sdbetainfo(h, &count, records), c.rc);
  EXPECT_EQ(count, c.filled);
  if (c.filled >= 2) {
    EXPECT_EQ(records[1].byte0, 9);
    EXPECT_EQ(records[1].byte3, 12);
    EXPECT_EQ(records[1].byte7, 16);
  }
  if (c.filled == 3) {
    EXPECT_EQ(records[2].byte7, 0xff);
  }
  // The record after the last one filled must be untouched: with a count of 2, a third record
  // copied by mistake would put 17 here.
  EXPECT_EQ(records[c.filled > 0 ? c.filled : 0].byte0, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BetaInfo,
                         ::testing::Values(BetaCase{"more_than_held", 10, 0, 3},
                                           BetaCase{"fewer_than_held", 2, 0, 2},
                                           BetaCase{"none", 0, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- the read -----

// Channels 0 and 1 of the given rate codes at base 8 (rate 11: 1 word, 10: 2, 9: 4) and an
// uncounted channel 2; the ring has the blocks and the ended flag.
class SampleRead : public SamplingTest {
 public:
  // Prepares a read in the order it needs: the CNC's tables and ring, the connection, then the
  // channels. The ended flag lets a read finish on an empty ring instead of polling for more. With
  // the default rate codes the multipliers are 8 >> 3 = 1 and 8 >> 2 = 2, so a block of scale 1
  // has three words; the uncounted channel adds none.
  void arrange(std::vector<std::vector<uint16_t>> ring, uint32_t limit0 = 1000, uint16_t rate0 = 11,
               uint16_t rate1 = 10) {
    sim::SamplingTables t;
    t.flags = smp::flag_ready | smp::flag_ended;
    tables(t);
    blocks(std::move(ring));
    open();
    const kv_sampling_channel ch[3] = {channel(1, rate0, limit0), channel(2, rate1),
                                       channel(3, 0, 1000, false)};
    ASSERT_EQ(cnc_sdsetchnl(h, 3, ch), 0);
  }
  // Points both buffers at their start again, so got() sees the words of the last call alone. Form
  // 1 is the plain read, form 2 the one that reports events. A status still at 99 afterwards was
  // not written by the call.
  int16_t read(int32_t count, int form = 1) {
    for (int k = 0; k < 2; ++k) buffers[k] = {words[k].data(), &counts[k]};
    status = 99;
    return form == 1 ? cnc_sdreadsmpl(h, &status, count, buffers)
                     : cnc_sdreadsmpl2(h, &status, count, buffers);
  }
  // Needs a read that has written the counts: their starting value 77 is more than the 64 words a
  // buffer holds.
  std::vector<uint16_t> got(int k) const {
    return {words[k].begin(), words[k].begin() + counts[k]};
  }

  std::vector<uint16_t> words[2] = {std::vector<uint16_t>(64), std::vector<uint16_t>(64)};
  uint32_t counts[2] = {77, 77};
  kv_sample_buffer buffers[2] = {};
  int16_t status = 0;
};

// Total 3 (1, 2, 0): headers 3, 6 and 1 give channel 0 one, two and no words, channel 1 two,
// four and one.
TEST_F(SampleRead, BlocksOfEveryScaleSplitByTheMultipliers) {
  // A block is a header with its number of data words, then channel 0's words, then channel 1's.
  // Header 6 is twice the total, so the multipliers 1 and 2 become 2 and 4. Header 1 is half of
  // it, rounded down, and they become 1 >> 1 = 0 and 2 >> 1 = 1.
  arrange({{3, 10, 20, 21}, {6, 11, 12, 22, 23, 24, 25}, {1, 26}});
  ASSERT_EQ(read(100), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(got(0), (std::vector<uint16_t>{10, 11, 12}));
  EXPECT_EQ(got(1), (std::vector<uint16_t>{20, 21, 22, 23, 24, 25, 26}));
  EXPECT_EQ(table_long(smp::offsets_table, smp::read_offset),
            table_long(smp::offsets_table, smp::write_offset));
}

// Channel 0 (limit 10, multiplier 4) gets 4, 4 and 2 words; channel 1 still gets its own.
TEST_F(SampleRead, LimitSkipsOnlyTheChannelsOwnWords) {
  // Rate codes 9 and 11 give the multipliers 4 and 1. After two blocks channel 0 has 8 of its 10
  // words and takes only 9 and 10 from the third. The read must still step over 11 and 12, or
  // channel 1 would get 11 in place of 52.
  arrange({{5, 1, 2, 3, 4, 50}, {5, 5, 6, 7, 8, 51}, {5, 9, 10, 11, 12, 52}}, 10, 9, 11);
  ASSERT_EQ(read(100), 0);
  EXPECT_EQ(got(0), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(got(1), (std::vector<uint16_t>{50, 51, 52}));
  // The limit holds across calls until the next start.
  ASSERT_EQ(read(100), 0);
  EXPECT_EQ(counts[0], 0u);
}

// Each block takes four ring words, header included. read(1) takes one block and uses up its
// count, so status 1 says that more is to come. read(2) takes the two others in one batch and
// reaches the end, status 0. A count of 0 succeeds with no words and leaves the status alone.
TEST_F(SampleRead, CountBoundsTheBatches) {
  arrange({{3, 10, 20, 21}, {3, 11, 22, 23}, {3, 12, 24, 25}});
  // A batch takes at most `count` blocks, and the count goes down by their ring words.
  ASSERT_EQ(read(1), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(got(0), (std::vector<uint16_t>{10}));
  ASSERT_EQ(read(2), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(got(0), (std::vector<uint16_t>{11, 12}));
  ASSERT_EQ(read(0), 0);
  EXPECT_EQ(counts[0], 0u);
  EXPECT_EQ(status, 99);
}

struct RingFault {
  const char* name;
  uint16_t ring_kb;
  // Offsets are bytes from the ring's start: a block of four words moves them by 8.
  uint32_t write_offset;
  uint32_t read_offset;
  std::vector<uint16_t> ring;  // words from ring offset 0
  int16_t rc;
};

class SampleRingFaults : public SampleRead, public ::testing::WithParamInterface<RingFault> {};

// A ring the CNC damaged answers with nothing delivered and the read offset where it was.
TEST_P(SampleRingFaults, DeliverNothing) {
  const RingFault& c = GetParam();
  sim::SamplingTables t;
  t.ring_kb = c.ring_kb;
  t.flags = smp::flag_ready | smp::flag_data;
  t.write_offset = c.write_offset;
  t.read_offset = c.read_offset;
  tables(t);
  const std::vector<uint16_t> ring = c.ring;
  // The words are poked straight into the ring, since these headers need not describe whole blocks
  // and the offsets of the case must stand. The vector is captured by value, so the builder has
  // its own copy whenever it runs.
  m.path(1).builders.push_back([ring](sim::CncImage& image, uint16_t p, const sim::PathData&) {
    const sim::DirectoryEntry e = image.path(p).entry_of(smp::ring_table);
    for (size_t i = 0; i < ring.size(); ++i)
      image.poke16(static_cast<uint8_t>(e.space), e.address + 2 * static_cast<uint32_t>(i),
                   ring[i]);
  });
  open();
  const kv_sampling_channel ch[2] = {channel(1, 11), channel(2, 10)};
  ASSERT_EQ(cnc_sdsetchnl(h, 2, ch), 0);
  for (int k = 0; k < 2; ++k) buffers[k] = {words[k].data(), &counts[k]};
  // The counts begin at 77, so the zero sum below shows that the call writes them on a failure
  // too.
  EXPECT_EQ(cnc_sdreadsmpl(h, &status, 1000, buffers), c.rc);
  EXPECT_EQ(counts[0] + counts[1], 0u);
  EXPECT_EQ(table_long(smp::offsets_table, smp::read_offset), c.read_offset);
}

// With a total of 3, a header must be 3 doubled or halved a number of times, and 5 is not. 768 = 3
// * 256 and 1536 = 3 * 512 pass as scales, but 768 words exceed the 512 of a 1 KB ring, while 1536
// fit the 2048 of a 4 KB ring and fail on the buffer. An offset equal to the ring size, 0x1000, is
// already off the ring. 0xfc00 is -1024 as a signed word.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleRingFaults,
    ::testing::Values(RingFault{"header_of_no_scale", 4, 8, 0, {5, 1, 2, 3, 4, 5}, 5},
                      RingFault{"write_offset_off_the_ring", 4, 0x1000, 0, {3, 1, 2, 3}, 5},
                      RingFault{"read_offset_off_the_ring", 4, 8, 0x2000, {}, 5},
                      RingFault{"block_past_the_ring_end", 1, 2, 0, {768}, 5},
                      RingFault{"block_longer_than_the_buffer", 4, 2, 0, {1536}, 5},
                      RingFault{"ring_size_negative", 0xfc00, 2, 0, {}, 6}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlagCase {
  const char* name;
  uint16_t flags;
  int16_t rc;
  int16_t status;  // 99: not written
  uint16_t detail;
};

class SampleFlags : public SampleRead, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(SampleFlags, AnswerByTheFlagsWord) {
  const FlagCase& c = GetParam();
  sim::SamplingTables t;
  t.flags = c.flags;
  // One whole block, eight bytes, waits in the ring in every case, so empty buffers come from the
  // flags and not from an empty ring.
  t.write_offset = 8;
  tables(t);
  m.path(1).builders.push_back([](sim::CncImage& image, uint16_t p, const sim::PathData&) {
    const sim::DirectoryEntry e = image.path(p).entry_of(smp::ring_table);
    const uint16_t block[4] = {3, 1, 2, 3};
    for (uint32_t i = 0; i < 4; ++i)
      image.poke16(static_cast<uint8_t>(e.space), e.address + 2 * i, block[i]);
  });
  open();
  const kv_sampling_channel ch[2] = {channel(1, 11), channel(2, 10)};
  ASSERT_EQ(cnc_sdsetchnl(h, 2, ch), 0);
  for (int k = 0; k < 2; ++k) buffers[k] = {words[k].data(), &counts[k]};
  status = 99;
  EXPECT_EQ(cnc_sdreadsmpl(h, &status, 4, buffers), c.rc);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(counts[0], 0u);
  if (c.detail != 0) {
    EXPECT_EQ(detail(), c.detail);
  }
  const uint32_t moved = c.rc == 10 ? 8 : 0;  // an overflow drops the batch it took
  EXPECT_EQ(table_long(smp::offsets_table, smp::read_offset), moved);
}

// Bit 0 is ready and bit 1 data. Bits 5 and 6 give 13 even with both of them set, and the detail
// tells the three failures apart. Missing data is no error: the result is 0 and the status -1.
// 0x0007 adds bit 2, the overflow, which gives 10 and delivers no words although a block was
// taken.
INSTANTIATE_TEST_SUITE_P(Cases, SampleFlags,
                         ::testing::Values(FlagCase{"not_ready", 0x0002, 13, 99, 1},
                                           FlagCase{"fault_bit5", 0x0023, 13, 99, 2},
                                           FlagCase{"fault_bit6", 0x0043, 13, 99, 3},
                                           FlagCase{"no_data", 0x0001, 0, -1, 0},
                                           FlagCase{"overflow", 0x0007, 10, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EmptyCase {
  const char* name;
  int form;
  int16_t status;
};

class EmptyRing : public SampleRead, public ::testing::WithParamInterface<EmptyCase> {};

// An empty ring of a running sampling is polled for the bound, then the call answers; the
// request lock is free again.
TEST_P(EmptyRing, AnswersRunningAfterTheBound) {
  sim::SamplingTables t;
  t.flags = smp::flag_ready | smp::flag_data;
  tables(t);
  open();
  const kv_sampling_channel ch = channel(1, 11);
  ASSERT_EQ(cnc_sdsetchnl(h, 1, &ch), 0);
  buffers[0] = {words[0].data(), &counts[0]};
  // The clock counts the time slept; the difference leaves out whatever was slept before the read.
  const uint64_t slept = clock_.slept_ms();
  EXPECT_EQ(GetParam().form == 1 ? cnc_sdreadsmpl(h, &status, 100, buffers)
                                 : cnc_sdreadsmpl2(h, &status, 100, buffers),
            0);
  EXPECT_EQ(status, GetParam().status);
  EXPECT_EQ(counts[0], 0u);
  EXPECT_GE(clock_.slept_ms() - slept, core::engine_config().sample_wait_ms.load());
  EXPECT_EQ(cnc_sdendsmpl(h), 0);
}

// The same wait ends with status 1, still running, in the plain form, but with 0 in the event
// form, whose status is the event word.
INSTANTIATE_TEST_SUITE_P(Cases, EmptyRing,
                         ::testing::Values(EmptyCase{"plain", 1, 1}, EmptyCase{"event", 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EventCase {
  const char* name;
  std::vector<uint16_t> events;  // of the blocks, in ring order
  uint16_t flags;
  int16_t status;
  uint32_t words0;  // channel 0's words: one a block read
};

class EventBlocks : public SampleRead, public ::testing::WithParamInterface<EventCase> {};

// Three event blocks of total 3; a nonzero event word stops the read at its block.
TEST_P(EventBlocks, StopAtAnEventOrReportTheEnd) {
  const EventCase& c = GetParam();
  sim::SamplingTables t;
  t.flags = c.flags;
  tables(t);
  const std::vector<uint16_t> events = c.events;
  m.path(1).builders.push_back([events](sim::CncImage& image, uint16_t p, const sim::PathData&) {
    sim::put_sample_blocks(image, p, {{3, 10, 20, 21}, {3, 11, 22, 23}, {3, 12, 24, 25}}, true,
                           events);
  });
  open();
  const kv_sampling_channel ch[2] = {channel(1, 11), channel(2, 10)};
  ASSERT_EQ(cnc_sdsetchnl(h, 2, ch), 0);
  ASSERT_EQ(read(100, 2), 0);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(counts[0], c.words0);
}

// The first case stops after two blocks although the count allows all three, and its status is the
// event itself. At the end bit 15 is set, alone as 0x8000 or joined with the last block's event:
// 0x8000 | 5 = 0x8005. The casts are needed because braces refuse a constant that int16_t can't
// hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventBlocks,
    ::testing::Values(EventCase{"event_stops_the_read", {0, 7, 0}, smp::flag_ready, 7, 2},
                      EventCase{"ended_without_event",
                                {0, 0, 0},
                                smp::flag_ready | smp::flag_ended,
                                static_cast<int16_t>(0x8000),
                                3},
                      EventCase{"ended_at_an_event",
                                {0, 0, 5},
                                smp::flag_ready | smp::flag_ended,
                                static_cast<int16_t>(0x8005),
                                3}),
    [](const auto& info) { return std::string(info.param.name); });

// The set-up itself is accepted; it is the read that finds a total of zero and answers 5.
TEST_F(SampleRead, NoCountedChannelAnswersFive) {
  open();
  const kv_sampling_channel ch = channel(1, 0, 10, false);
  ASSERT_EQ(cnc_sdsetchnl(h, 1, &ch), 0);
  EXPECT_EQ(read(10), 5);
}

// The CNC's producer: started, it fills the ring and refills it as the reads move the read
// offset, round the ring's end; after the end the reads take what is left and report the end.
TEST_F(SampleRead, DrainsTheProducerInOrderToItsEnd) {
  open();
  const kv_sampling_channel ch[2] = {channel(1, 11, 100000), channel(2, 10, 100000)};
  ASSERT_EQ(cnc_sdsetchnl(h, 2, ch), 0);
  uint16_t m[8] = {};
  ASSERT_EQ(cnc_sdstartsmpl(h, 0, 0, m), 0);
  std::vector<uint16_t> all0;
  // 600 blocks of eight bytes are 4800 bytes, more than the ring's 4096, so the reads must pass
  // its end. The 200 rounds end the loop if the producer falls silent.
  for (int i = 0; i < 200 && all0.size() < 600; ++i) {
    ASSERT_EQ(read(10), 0);  // at most 10 blocks: 20 words for channel 1
    ASSERT_EQ(status, 1);
    const auto g = got(0);
    all0.insert(all0.end(), g.begin(), g.end());
  }
  ASSERT_GE(all0.size(), 600u);  // more blocks than a 4 KB ring holds at once
  // Channel 0 rises by 16 a sample, so a word lost or repeated shows at its index.
  for (size_t i = 0; i < all0.size(); ++i) ASSERT_EQ(all0[i], static_cast<uint16_t>(16 * i)) << i;
  ASSERT_EQ(cnc_sdendsmpl(h), 0);
  // The status is still 1 from the loop above, so this one starts. A full ring holds 512 such
  // blocks, 52 reads of ten, well within the 100 rounds.
  for (int i = 0; i < 100 && status != 0; ++i) ASSERT_EQ(read(10), 0);
  EXPECT_EQ(status, 0);
}

#if !defined(_WIN32)
// A scenario states the tables the read takes: base 4 (the set-up's multipliers 1 and 2 from
// rate codes 10 and 9), two blocks in a ring that has ended.
TEST_F(SampleRead, ScenarioLaysTheSamplingTables) {
  sim::SimulatorSetup setup;
  // The flags 0x0009 are ready and ended. One beta record lies in room for two, so the call below
  // that asks for four gets one.
  sim::apply_scenario(R"([[node]]
number = 0
[[node.sampling]]
ring_kb = 1
flags = 0x0009
base = 1
blocks = [[3, 100, 200, 201], [3, 101, 202, 203]]
beta = [[1, 2, 3, 4, 5, 6, 7, 8]]
beta_room = 2
)",
                      "test.toml", setup, Preset::mill);
  m = setup.machines.at(0);
  open();
  const kv_sampling_channel ch[2] = {channel(1, 10), channel(2, 9)};
  ASSERT_EQ(cnc_sdsetchnl(h, 2, ch), 0);
  ASSERT_EQ(read(100), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(got(0), (std::vector<uint16_t>{100, 101}));
  EXPECT_EQ(got(1), (std::vector<uint16_t>{200, 201, 202, 203}));
  int16_t count = 4;
  kv_beta_info beta[4] = {};
  ASSERT_EQ(cnc_sdbetainfo(h, &count, beta), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(beta[0].byte7, 8);
}

// A ring of 0 KB has no room for a block of eight bytes, so the scenario is refused while it is
// applied, before any CNC is opened.
TEST(SamplingScenario, RefusesBlocksBeyondTheRing) {
  sim::SimulatorSetup setup;
  EXPECT_THROW(sim::apply_scenario("[[node]]\nnumber = 0\n[[node.sampling]]\nring_kb = 0\n"
                                   "blocks = [[3, 1, 2, 3]]\n",
                                   "test.toml", setup, Preset::mill),
               sim::ScenarioError);
}
#endif  // the Windows simulator reads no scenario files

// ----- typed set-ups -----

int16_t sent_kind(const sim::CncServer& s, size_t channel_index = 0) {
  // Looks at the last set-up request and reads the signed kind at byte 8 of the channel's ten-byte
  // record. -999 means that nothing was sent.
  const auto log = s.log_of(smp::set_channels);
  return log.empty() ? int16_t{-999}
                     : static_cast<int16_t>(log.back().data_word(10 * channel_index + 8));
}

struct ServoKindCase {
  const char* name;
  int32_t param;
  int16_t kind;
};

class SfbServoKind : public SamplingTest, public ::testing::WithParamInterface<ServoKindCase> {};

// Axis 12 is axis 2 of path 2: its parameter 1023 decides the sign of the kind.
TEST_P(SfbServoKind, FollowsParameter1023OfTheAxisPath) {
  machine_of(Preset::two_path);
  // Path 1's axes all have 4, the value that gives -5, so in the odd and negative cases a read on
  // path 1 would show as the wrong sign.
  servo_param(1, {4, 4, 4, 4, 4, 4, 4, 4});
  servo_param(2, {0, GetParam().param, 0, 0, 0, 0, 0, 0});
  open();
  const kv_sfb_channel ch = {1, 12, 17};
  ASSERT_EQ(cnc_sfbsetchnl(h, 1, 100, &ch), 0);
  EXPECT_EQ(sent_kind(*server), GetParam().kind);
  // Only the low four bits of mode 17 are kept, moved to the top of the word: 1 << 12 with 0x0c00
  // makes 0x1c00.
  EXPECT_EQ(server->log_of(smp::set_channels).back().data_word(6), 0x1c00);
  int16_t current = 0, highest = 0;
  ASSERT_EQ(cnc_getpath(h, &current, &highest), 0);
  EXPECT_EQ(current, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SfbServoKind,
                         ::testing::Values(ServoKindCase{"positive_even", 4, -5},
                                           ServoKindCase{"odd", 3, 5},
                                           ServoKindCase{"negative_even", -4, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
  const char* name;
  bool sdt;
  int32_t limit;
  kv_sdt_channel record;  // the sfb form takes tag, axis and mode of it
  int16_t rc;
  uint16_t detail;
};

class TypedRefusals : public SamplingTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(TypedRefusals, SendNothing) {
  const RefusalCase& c = GetParam();
  m.image.path(1).info().max_axes = 4;
  servo_param(1, {0, 0, 0, 0, 0, 0, 0, 0});
  open();
  int16_t rc = 0;
  if (c.sdt) {
    rc = cnc_sdtsetchnl(h, 1, c.limit, &c.record);
  } else {
    const kv_sfb_channel ch = {c.record.tag, c.record.axis, c.record.mode};
    rc = cnc_sfbsetchnl(h, 1, c.limit, &ch);
  }
  EXPECT_EQ(rc, c.rc);
  if (c.detail != 0) {
    EXPECT_EQ(detail(), c.detail);
  }
  EXPECT_TRUE(server->log_of(smp::set_channels).empty());
}

// A record is kind index, tag, axis and mode, and the detail tells which rule it breaks: 3 the
// limit, 4 the axis of the sfb form, 20 to 23 the kind index, tag, axis and mode of the sdt form.
// A limit of 8 passes the check that refuses 7. Axis 5 fails because the test gives path 1 only
// four axes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedRefusals,
    ::testing::Values(RefusalCase{"sfb_limit", false, 7, {0, 1, 1, 0}, 5, 3},
                      RefusalCase{"sfb_spindle_axis", false, 8, {0, 1, -1, 0}, 5, 4},
                      RefusalCase{"sfb_axis_beyond_max_axes", false, 8, {0, 1, 5, 0}, 5, 4},
                      RefusalCase{"sdt_axis_beyond_max_axes", true, 8, {0, 1, 5, 0}, 5, 22},
                      RefusalCase{"sdt_limit", true, 7, {0, 1, 1, 0}, 5, 3},
                      RefusalCase{"sdt_axis_9", true, 8, {0, 1, 9, 0}, 5, 22},
                      RefusalCase{"sdt_axis_19", true, 8, {0, 1, 19, 0}, 5, 22},
                      RefusalCase{"sdt_axis_0", true, 8, {0, 1, 0, 0}, 5, 22},
                      RefusalCase{"sdt_spindle_5", true, 8, {0, 1, -5, 0}, 5, 22},
                      RefusalCase{"sdt_mode_16", true, 8, {0, 1, 1, 16}, 5, 23},
                      RefusalCase{"sdt_tag_0", true, 8, {0, 0, 1, 0}, 5, 21},
                      RefusalCase{"sdt_servo_kind_27", true, 8, {27, 1, 1, 0}, 5, 20},
                      RefusalCase{"sdt_servo_kind_negative", true, 8, {-1, 1, 1, 0}, 5, 20},
                      RefusalCase{"sdt_spindle_kind_9", true, 8, {9, 1, -1, 0}, 5, 20}),
    [](const auto& info) { return std::string(info.param.name); });

struct SdtKindCase {
  const char* name;
  uint16_t current_path;
  kv_sdt_channel record;
  int16_t kind;
  uint16_t mode;
};

class SdtKinds : public SamplingTest, public ::testing::WithParamInterface<SdtKindCase> {};

// Path 2 alone has bit 7 of diagnosis 400; a spindle's kind index 0 reads the current path's.
TEST_P(SdtKinds, TranslateTheKindIndex) {
  const SdtKindCase& c = GetParam();
  machine_of(Preset::two_path);
  // The multipliers follow the spindle's own path, but kind index 0 follows the handle's. Spindle
  // -11 is on path 2 both times: opened on path 1 the call finds the bit clear and sends 15,
  // opened on path 2 it finds it set and sends 13.
  spindle_diag(1, 0x00);
  spindle_diag(2, 0x80);
  servo_param(1, {0, 0, 0, 0, 0, 0, 0, 0});
  servo_param(2, {0, 0, 0, 0, 0, 0, 0, 0});
  open(c.current_path);
  ASSERT_EQ(cnc_sdtsetchnl(h, 1, 64, &c.record), 0);
  EXPECT_EQ(sent_kind(*server), c.kind);
  EXPECT_EQ(server->log_of(smp::set_channels).back().data_word(6), c.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SdtKinds,
    ::testing::Values(SdtKindCase{"servo_index_13", 1, {13, 2, 1, 15}, 48, 0xfc00},
                      SdtKindCase{"spindle_other_path_bit", 1, {0, 1, -11, 0}, 15, 0x0c00},
                      SdtKindCase{"spindle_current_path_bit", 2, {0, 1, -11, 0}, 13, 0x0c00},
                      SdtKindCase{"spindle_index_8", 1, {8, 1, -1, 0}, 39, 0x0c00}),
    [](const auto& info) { return std::string(info.param.name); });

// 7 is no multiple of eight and -8 is negative, so both answer 3 before the set-up is looked at. 8
// passes that check and gets the 5 of an empty set-up.
TEST_F(SamplingTest, TypedReadTakesEightWordsPerCount) {
  open();
  int16_t status = 0;
  kv_sample_buffer b[1] = {};
  EXPECT_EQ(cnc_sfbreadsmpl(h, &status, 7, b), 3);
  EXPECT_EQ(cnc_sdtreadsmpl(h, &status, -8, b), 3);
  EXPECT_EQ(cnc_sfbreadsmpl(h, &status, 8, b), 5);  // no channels set up
}

}  // namespace
}  // namespace kelvo::diagnosis::test
