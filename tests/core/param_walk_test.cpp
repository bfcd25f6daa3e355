// The ascending walk of the range reads finds what the walk from the table's start finds, on
// random index tables: blocks, gap entries, 4- and 6-byte entries, per-axis and per-spindle
// records, and tables overwritten with random words.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "tests/core/param_fixture.h"

namespace kelvo::testing {
namespace {

using sim::ValueKind;

struct WalkCase {
  uint32_t seed;
  bool damaged;  // the built table's words overwritten at random
};

std::string walk_case_name(const ::testing::TestParamInfo<WalkCase>& info) {
  return "Seed" + std::to_string(info.param.seed) + (info.param.damaged ? "Damaged" : "");
}

class AscendingWalk : public ParamFixture, public ::testing::WithParamInterface<WalkCase> {
 protected:
  static constexpr uint16_t lowest = 100, highest = 700;

  void SetUp() override {
    ParamFixture::SetUp();
    std::mt19937 random(GetParam().seed);
    sim::ParamBuilder params(cnc);
    params.max_gap(static_cast<uint16_t>(random() % 24));
    const uint32_t density = 1 + random() % 90;  // percent of the numbers that exist
    for (uint32_t n = lowest; n <= highest; ++n) {
      if (random() % 100 >= density) continue;
      const auto kind = static_cast<ValueKind>(random() % 3);
      params.add({.number = static_cast<uint16_t>(n),
                  .type = static_cast<uint8_t>(random() % 4),
                  .kind = kind,
                  .values = {int32_t(n), int32_t(n + 1), int32_t(n + 2)},
                  .strided = random() % 8 == 0,
                  .long_entry = random() % 3 == 0});
    }
    params.build();
    const sim::BuiltArea& area = params.area(34);
    if (GetParam().damaged) {
      // Some words of the table replaced: lengths, first numbers, attributes and counts alike.
      for (uint32_t i = 0; i < 1 + random() % 6; ++i) {
        const uint32_t at = 8 + 2 * (random() % ((area.size - 8) / 2));
        cnc.poke16(sim::CncImage::table_space, area.index_table + at,
                   static_cast<uint16_t>(random()));
      }
    }
    load();
    seed_ = GetParam().seed;
  }

  // The numbers a range read from `first` on in steps of 1 to `step` asks for.
  std::vector<uint16_t> ascending(uint16_t first, uint32_t step) const {
    std::mt19937 random(seed_ + step);
    std::vector<uint16_t> out;
    for (uint32_t n = first; n <= highest + 20; n += 1 + random() % step)
      out.push_back(static_cast<uint16_t>(n));
    return out;
  }

  uint32_t seed_ = 0;
};

TEST_P(AscendingWalk, FindsWhatTheWalkFromTheStartFinds) {
  core::param_area area;
  ASSERT_EQ(core::locate_param_area(lowest, area), 0);
  for (uint32_t step : {1u, 3u, 40u}) {
    for (uint16_t first : {uint16_t{0}, uint16_t{lowest + 7}}) {
      core::param_walk walk;
      for (uint16_t n : ascending(first, step)) {
        core::param_entry expected{}, walked{};
        const int16_t from_start = core::find_in_param_table(area.table, n, expected);
        ASSERT_EQ(walk.find(area.table, n, walked), from_start) << n << " step " << step;
        if (from_start != 0) continue;
        EXPECT_EQ(walked.address, expected.address) << n;
        EXPECT_EQ(walked.attribute, expected.attribute) << n;
        EXPECT_EQ(walked.offset, expected.offset) << n;
      }
    }
  }
}

TEST_P(AscendingWalk, RangeRecordsMatchTheOnesReadOneByOne) {
  // All values of every number, as a range read asks for them, through the walk and without.
  std::vector<uint8_t> walked(64 * 1024, 0xcc), one_by_one(64 * 1024, 0xcc);
  uint8_t* at_walked = walked.data();
  uint8_t* at_single = one_by_one.data();
  int32_t left_walked = static_cast<int32_t>(walked.size());
  int32_t left_single = left_walked;
  core::param_walk walk;
  for (uint32_t n = lowest - 3; n <= highest + 3; ++n) {
    const auto number = static_cast<uint16_t>(n);
    const int16_t rc = core::read_param_to_record_aligned(number, -1, at_walked, left_walked, walk);
    ASSERT_EQ(rc, core::read_param_to_record_aligned(number, -1, at_single, left_single)) << n;
  }
  EXPECT_EQ(walked, one_by_one);
}

std::vector<WalkCase> walk_cases() {
  std::vector<WalkCase> cases;
  for (uint32_t seed = 1; seed <= 12; ++seed) cases.push_back({seed, seed > 8});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RandomTables, AscendingWalk, ::testing::ValuesIn(walk_cases()),
                         walk_case_name);

}  // namespace
}  // namespace kelvo::testing
