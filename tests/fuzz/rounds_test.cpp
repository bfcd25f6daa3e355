// The fuzz rounds (fuzz/*_round.cpp) against the call tables: each round, run once on each
// kelvo-sim preset as the fuzz targets build it, undamaged, calls every export of the tables
// between them, so that an export added to a table without a call in some round fails here.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/harness.h"

namespace kelvo::fuzz {
// The rounds of the fuzz targets (fuzz/CMakeLists.txt); the core round runs in each.
void state_round(uint16_t handle);
void ncdata_round(uint16_t handle);
void dynamic_round(uint16_t handle);
void history_round(uint16_t handle);
void offsets_round(uint16_t handle);
void tools_round(uint16_t handle);
void programs_round(uint16_t handle);
void pmc_round(uint16_t handle);
void diagnosis_round(uint16_t handle);

namespace {

TEST(FuzzRounds, CallEveryExportOfTheCallTables) {
  for (const Round round : {Round{nullptr}, state_round, ncdata_round, dynamic_round, history_round,
                            offsets_round, tools_round, programs_round, pmc_round, diagnosis_round})
    for (uint8_t preset = 0; preset < preset_count; ++preset) run_input(&preset, 1, round);
  std::vector<std::string> missing;
  const std::set<std::string> run = calls_run();
  for (const std::string& name : table_calls())
    if (!run.contains(name)) missing.push_back(name);
  EXPECT_EQ(missing, std::vector<std::string>{}) << "exports no fuzz round calls";
}

}  // namespace
}  // namespace kelvo::fuzz
