// The core round: paths, detail errors, figures, bus memory and PMC ranges, with the arguments
// an application typically passes. Every output buffer is a heap block of exactly the size the
// call is told, so that a write beyond it is an overrun the sanitizer reports.
#include <memory>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void core_round(uint16_t h) {
  uint16_t second = 0;
  if (KELVO_FUZZ_CALL(cnc_allclibhndl, &second) == 0) KELVO_FUZZ_CALL(cnc_freelibhndl, second);
  int16_t path = 0, highest = 0;
  if (KELVO_FUZZ_CALL(cnc_getpath, h, &path, &highest) == 0) {
    for (int16_t p = 1; p <= highest && p <= 8; ++p) KELVO_FUZZ_CALL(cnc_setpath, h, p);
    KELVO_FUZZ_CALL(cnc_setpath, h, 1);
  }
  auto detail = std::make_unique<kv_detail_error>();
  KELVO_FUZZ_CALL(cnc_getdtailerr, h, detail.get());
  KELVO_FUZZ_CALL(cnc_getdtailerr2, h, detail.get());
  for (int16_t type = 0; type <= 4; ++type) {
    auto figures = std::make_unique<int16_t>();
    std::vector<int16_t> in(8), out(8);
    KELVO_FUZZ_CALL(cnc_getfigure, h, type, figures.get(), in.data(), out.data());
  }
  std::vector<uint8_t> bus(64);
  KELVO_FUZZ_CALL(cnc_rdfbusmem, h, 0, KV_SPACE_WINDOW, KV_WINDOW_BASE, 64, bus.data());
  if (KELVO_FUZZ_CALL(cnc_rdfbusmem, h, 2, KV_SPACE_PMC_MEMORY, 0, 16, bus.data()) == 0)
    KELVO_FUZZ_CALL(cnc_wrfbusmem, h, 2, KV_SPACE_PMC_MEMORY, 0, 16, bus.data());
  const char text[] = {'A', 0x01, 0x21, 'B', 0};
  std::vector<char> sjis(sizeof text);
  KELVO_FUZZ_CALL(cnc_ftosjis, h, text, sjis.data());
  for (int16_t type : {KV_PMC_G, KV_PMC_F, KV_PMC_X, KV_PMC_R, KV_PMC_D}) {
    auto range = std::make_unique<kv_pmc_range>();
    if (KELVO_FUZZ_CALL(pmc_rdpmcrng, h, type, 0, 0, 15, KV_PMC_RANGE_LENGTH(16), range.get()) ==
            0 &&
        type == KV_PMC_R) {
      range->data.bytes[0] ^= 1;
      KELVO_FUZZ_CALL(pmc_wrpmcrng, h, KV_PMC_RANGE_LENGTH(16), range.get());
    }
    KELVO_FUZZ_CALL(pmc_rdpmcrng, h, type, 1, 0, 7, KV_PMC_RANGE_LENGTH(8), range.get());
  }
}

}  // namespace kelvo::fuzz
