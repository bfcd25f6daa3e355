// Each read call of the machine-state, NC-data and program families stays within the board
// transfers of its row in bench/read_calls.h.
#include <gtest/gtest.h>

#include "bench/read_calls.h"
#include "support/case_names.h"

namespace kelvo::read_calls {
namespace {

class TransferBudget : public ::testing::TestWithParam<const read_call*> {};

TEST_P(TransferBudget, StaysWithinItsBudget) {
  const read_call& row = *GetParam();
  rig machine(row.preset);
  ASSERT_NE(machine.handle(), 0);
  int16_t rc = -1;
  const uint64_t transfers = machine.measure(row, rc);
  ASSERT_EQ(rc, row.result) << row.name;
  EXPECT_LE(transfers, row.budget) << row.name;
  RecordProperty("transfers", static_cast<int>(transfers));
}

std::vector<const read_call*> all_rows() {
  std::vector<const read_call*> out;
  for (const read_call& row : rows()) out.push_back(&row);
  return out;
}

INSTANTIATE_TEST_SUITE_P(ReadCalls, TransferBudget, ::testing::ValuesIn(all_rows()),
                         [](const ::testing::TestParamInfo<const read_call*>& info) {
                           return case_names::text(info.param->name);
                         });

}  // namespace
}  // namespace kelvo::read_calls
