#include "programs/dtsv.h"

#include "core/memory.h"

namespace kelvo::programs {

int16_t check_dtsv(dtsv_tables& out) {
  if (core::directory_entry_count() < 172) return -7;
  dtsv_tables t{};
  t.system_area = core::table_entry(ds_system_table);
  t.block = core::table_entry(ds_block_table);
  t.status = core::table_entry(ds_status_table);
  if (t.system_area.size == 0) return -7;
  if (t.block.size == 0 || t.status.size == 0) return 6;
  out = t;
  return 0;
}

uint16_t dtsv_board_number(const dtsv_tables& t) {
  const auto n = static_cast<int16_t>(
      core::fetch_space_word(t.system_area.space, t.system_area.address + dtsv_board_word));
  return n > 0 ? static_cast<uint16_t>(n) : 0;
}

int16_t dtsv_result_code(uint16_t word, int16_t& detail) {
  if (word == 0) return 1;
  if (word == 0xffff) return 0;
  if (word == 0xff00) return -2;
  const auto v = static_cast<int16_t>(word);
  if (v > 0) return -1;
  detail = static_cast<int16_t>(-static_cast<int32_t>(v) - 0x200);
  return 14;
}

}  // namespace kelvo::programs
