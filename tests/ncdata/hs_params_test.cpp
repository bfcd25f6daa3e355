// High-speed parameter reads: the locations of a parameter on every path, the values read
// through them on the current path, the slot limits and the checks of the caller's locations.
#include <gtest/gtest.h>

#include <cstring>

#include "core/param_cache.h"
#include "core/parameters.h"
#include "kelvo32.h"
#include "sim/ncdata_data.h"
#include "tests/ncdata/ncdata_fixture.h"

namespace kelvo::ncdata::test {
namespace {

TEST_F(NcdataTest, HsDebug) {
  sim::add_ncdata_data(cnc);
  open();
  kv_hs_param_block block;
  EXPECT_EQ(cnc_rdhsprminfo(handle, 1825, &block), 0);
  with_connection(handle, [&] {
    core::hs_param_area a{};
    int r = core::find_hs_param_entry(1, 1825, a);
    printf("r=%d key=%d table=%x size=%u space=%x base=%x\n", r, a.key, a.index_table, a.table_size,
           a.space, a.value_base);
    core::param_entry e;
    printf("find=%d\n", core::find_in_param_table({a.space, a.index_table, a.table_size}, 1825, e));
    uint32_t b = 0;
    printf("block=%d %x\n", core::find_param_block({a.space, a.index_table, a.table_size}, 1825, b),
           b);
    return 0;
  });
}

}  // namespace
}  // namespace kelvo::ncdata::test
