// The NC-data round: parameters, settings, diagnosis data and high-speed parameters, read and
// written with typical arguments. Output buffers are heap blocks of exactly the size the call is
// told.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void ncdata_round(uint16_t h) {
  // A record is a 4-byte head and 4 bytes for a long value, so 8 is the length for one value; axis
  // -1 goes with the full record instead.
  constexpr int16_t one = 4 + 4, all = sizeof(kv_param);
  for (int16_t number : {0, 1020, 1320, 3210, 6750, 9964}) {
    auto param = std::make_unique<kv_param>();
    KELVO_FUZZ_CALL(cnc_rdparam, h, number, -1, all, param.get());
    KELVO_FUZZ_CALL(cnc_rdparam, h, number, 1, one, param.get());
    KELVO_FUZZ_CALL(cnc_rdparam, h, number, 0, one, param.get());
    KELVO_FUZZ_CALL(cnc_rdset, h, number, 0, one, param.get());
  }
  for (int16_t number : {0, 300, 301, 411}) {
    auto diag = std::make_unique<kv_diag>();
    KELVO_FUZZ_CALL(cnc_diagnoss, h, number, -1, all, diag.get());
    KELVO_FUZZ_CALL(cnc_diagnoss, h, number, 1, one, diag.get());
  }
  // The three share one signature, so one loop calls them through a pointer. run_call finds the
  // row by address, so reports show the export's name and not "read".
  for (auto read : {cnc_rdparar, cnc_rdsetr, cnc_diagnosr}) {
    int16_t first = 1000, last = 1100, length = 1024;
    std::vector<uint8_t> buffer(1024);
    KELVO_FUZZ_CALL(read, h, &first, -1, &last, &length, buffer.data());
    // Set again because the first call got pointers to these and may have changed them.
    first = 1000, last = 1030, length = 64;
    std::vector<uint8_t> small(64);
    KELVO_FUZZ_CALL(read, h, &first, 1, &last, &length, small.data());
  }
  for (auto info : {cnc_rdparainfo, cnc_rdsetinfo, cnc_rddiaginfo}) {
    auto list = std::make_unique<kv_param_info>();
    KELVO_FUZZ_CALL(info, h, 0, KV_INFO_ENTRIES, list.get());
    KELVO_FUZZ_CALL(info, h, 1300, KV_INFO_ENTRIES, list.get());
  }
  for (auto num : {cnc_rdparanum, cnc_rdsetnum, cnc_rddiagnum})
    KELVO_FUZZ_CALL(num, h, std::make_unique<kv_param_num>().get());

  // High-speed parameters: the locations, then the values there.
  auto blocks = std::make_unique<kv_hs_param_block[]>(2);
  const int32_t numbers[] = {1020, 1320};
  bool located = true;
  // The call stands left of &&, so it runs for the second number even when the first failed.
  for (int i = 0; i < 2; ++i)
    located = KELVO_FUZZ_CALL(cnc_rdhsprminfo, h, numbers[i], &blocks[i]) == 0 && located;
  // The reads below take their locations from blocks, which can be relied on only when both
  // lookups answered 0.
  if (located) {
    KELVO_FUZZ_CALL(cnc_rdhsparam, h, 2, blocks.get(),
                    std::make_unique<kv_hs_param_value[]>(2).get());
    KELVO_FUZZ_CALL(cnc_rdhsparamm, h, 2, blocks.get(),
                    std::make_unique<kv_hs_param_wide[]>(2).get());
  }

  // Writes: one value as read, and a run of two records.
  auto write = std::make_unique<kv_param_write>();
  write->number = 1320;
  write->axis = 1;
  write->type = 3;
  write->data.longs[0] = 250000;
  KELVO_FUZZ_CALL(cnc_wrparam, h, 8, write.get());
  KELVO_FUZZ_CALL(cnc_wrset, h, 8, write.get());
  std::vector<uint8_t> records(16);
  // The number is little-endian: 0x0528 is 1320. A record is 8 bytes, and the 4 value bytes after
  // the head stay 0.
  const uint8_t head[] = {0x28, 0x05, 1, 3};  // 1320, axis 1, long
  std::memcpy(records.data(), head, 4);
  std::memcpy(records.data() + 8, head, 4);
  // Byte 2 of the second record, which starts at 8, so that one is for axis 2.
  records[10] = 2;
  KELVO_FUZZ_CALL(cnc_wrparas, h, 16, records.data());
  KELVO_FUZZ_CALL(cnc_wrsets, h, 16, records.data());
}

}  // namespace kelvo::fuzz
