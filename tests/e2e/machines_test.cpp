// The machines kelvo-sim serves, read back through the library as an application sees them: the
// open passes and opens the option gate, the parameters, names and diagnosis data read as
// declared, X and F are read-only, and the programs are in program memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/diagnosis_map.h"
#include "core/frame.h"
#include "core/parameters.h"
#include "core/paths.h"
#include "core/program_memory.h"
#include "kelvo32.h"
#include "sim/presets.h"
#include "tests/core/attached_fixture.h"

namespace kelvo::e2e {
namespace {

struct MachineCase {
  sim::Preset preset;
  std::vector<int16_t> paths;
  std::string names;  // axis names of path 1
  uint16_t spindles;  // of path 1
  uint32_t program;   // a program of path 1
};

const MachineCase machine_cases[] = {
    {sim::Preset::mill, {1}, "XYZ", 1, 1000},
    {sim::Preset::lathe, {1}, "XZC", 2, 2},
    {sim::Preset::two_path, {1, 2}, "XZC", 2, 2},
    {sim::Preset::loader, {1, 5, 6}, "XYZ", 1, 1},
};

class Machines : public core::test::AttachedTest,
                 public ::testing::WithParamInterface<MachineCase> {
 protected:
  void SetUp() override {
    attach_in_setup_ = false;
    AttachedTest::SetUp();
    core::reset_open_steps();  // the library's own open
    machine_ = sim::make_machine(GetParam().preset);
    machine_.build().write_to(board_->node(0));
    ASSERT_EQ(core::process_attach(core::test::test_module_handle), 1);
    h_ = open_handle();
    ASSERT_NE(h_, 0);
  }
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    AttachedTest::TearDown();
  }
  // Runs `body` inside a call frame of the handle (on its current path).
  template <class F>
  int16_t in_call(F body) {
    return core::frame("machine_test", h_, [&]() -> int16_t { return body(); });
  }

  sim::Machine machine_;
  uint16_t h_ = 0;
};

TEST_P(Machines, OpenOpensTheOptionGateAndReadsTheDeclaredValues) {
  const MachineCase& m = GetParam();
  EXPECT_EQ(in_call([] { return core::check_option_flag(); }), 0);
  for (int16_t p : m.paths) {
    SCOPED_TRACE("path " + std::to_string(p));
    ASSERT_EQ(cnc_setpath(h_, p), 0);
    sim::PathData& declared = machine_.path(static_cast<uint16_t>(p));
    const sim::ParamSpec& names = *declared.param(1020);
    std::string read_names;
    for (size_t axis = 1; axis <= names.values.size(); ++axis) {
      uint8_t v = 0;
      EXPECT_EQ(in_call([&] { return core::read_param_byte_axis(1020, int16_t(axis), v); }), 0);
      read_names += static_cast<char>(v);
    }
    if (p == 1) {
      EXPECT_EQ(read_names, m.names);
    }
    EXPECT_GE(read_names.size(), 2u);

    int32_t limit = 0;
    EXPECT_EQ(in_call([&] { return core::read_param_long_axis(1320, 1, limit); }), 0);
    EXPECT_EQ(limit, declared.param(1320)->values[0]);

    // Diagnosis 300 (position deviation) of axis 2: {number, axis, type, value}.
    uint8_t record[8] = {};
    int32_t length = sizeof record;
    EXPECT_EQ(in_call([&] { return core::read_diag_to_record(300, 2, record, length); }), 0);
    int32_t deviation = 0;
    std::memcpy(&deviation, record + 4, 4);
    EXPECT_EQ(deviation, -4);
  }
  ASSERT_EQ(cnc_setpath(h_, 1), 0);
  EXPECT_EQ(in_call([&]() -> int16_t {
              return core::find_program_current(m.program) == core::no_chunk ? 1 : 0;
            }),
            0);
  EXPECT_EQ(in_call([&]() -> int16_t {
              return core::find_program_current(4321) == core::no_chunk ? 0 : 1;
            }),
            0);
}

TEST_P(Machines, InputAndStatusSignalsAreReadOnly) {
  struct Signal {
    int16_t type;  // address type: 0 G, 1 F, 2 Y, 3 X, 5 R
    int16_t expected_write;
    uint8_t first_byte;  // as the preset sets it
  };
  const Signal signals[] = {{3, 4, 0x81}, {1, 4, 0xa0}, {0, 0, 0x00}, {2, 0, 0x01}, {5, 0, 0x00}};
  for (const Signal& s : signals) {
    SCOPED_TRACE("address type " + std::to_string(s.type));
    struct {
      int16_t type, data_type;
      uint16_t first, last;
      uint8_t data[4];
    } record{s.type, 0, 0, 3, {}};
    ASSERT_EQ(pmc_rdpmcrng(h_, s.type, 0, 0, 3, sizeof record, &record), 0);
    EXPECT_EQ(record.data[0], s.first_byte);
    record.data[0] = 0x5a;
    EXPECT_EQ(pmc_wrpmcrng(h_, sizeof record, &record), s.expected_write);
  }
}

std::string case_name(const ::testing::TestParamInfo<MachineCase>& info) {
  std::string name = sim::preset_name(info.param.preset);
  std::erase(name, '-');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Presets, Machines, ::testing::ValuesIn(machine_cases), case_name);

}  // namespace
}  // namespace kelvo::e2e
