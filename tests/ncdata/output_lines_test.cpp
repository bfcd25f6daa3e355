// The output lines of the calls at trace level 4: the call line's format followed by "(Out)".
// A pointer the call only writes through, or one that carries a value rather than a count,
// shows as a plain pointer in both lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/trace_log.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

using core::test::hex_pointer;

// The pointers a case hands to its call.
struct Pointers {
  int16_t word = 1;
  std::vector<uint8_t> records = std::vector<uint8_t>(4 * 28);
};

struct OutputLineCase {
  const char* name;
  int16_t result;
  // Makes the call on handle h and answers the call line it traces.
  std::string (*call)(uint16_t h, Pointers& p, int16_t& result);
};

std::string walk_groups(uint16_t h, Pointers& p, int16_t& result) {
  auto* records = reinterpret_cast<kv_tlife_grpinfo4*>(p.records.data());
  result = cnc_rdgrpinfo4(h, 1, 0, 4, &p.word, records);
  return "cnc_rdgrpinfo4(" + std::to_string(h) + " 1 0 4 " + hex_pointer(&p.word) + " " +
         hex_pointer(records) + ")";
}

std::string search_pot(uint16_t h, Pointers& p, int16_t& result) {
  result = cnc_btlfpotsrh(h, 1, 0, 0, &p.word);
  return "cnc_btlfpotsrh(" + std::to_string(h) + " 1 0 0 " + hex_pointer(&p.word) + ")";
}

const OutputLineCase output_line_cases[] = {
    {"RecordsReadOfTheGroupWalk", 0, walk_groups},
    {"PotValueOfThePotSearch", 0, search_pot},
};

class OutputLines : public NcdataTest, public ::testing::WithParamInterface<OutputLineCase> {};

TEST_P(OutputLines, AreTheCallLineFollowedByOut) {
  const OutputLineCase& c = GetParam();
  open_preset(sim::Preset::mill);
  platform::set_registry_dword(platform::Hive::CurrentUser, "Software\\TORVA\\KelvoEth", "LogLevel",
                               4);
  core::open_trace_log();
  mark_trace();
  Pointers p;
  int16_t result = -100;
  const std::string call = c.call(handle, p, result);
  ASSERT_EQ(result, c.result);
  const auto lines = trace_texts();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], call);
  EXPECT_EQ(lines[1], call + "(Out)");
}

INSTANTIATE_TEST_SUITE_P(NcData, OutputLines, ::testing::ValuesIn(output_line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::ncdata::test
