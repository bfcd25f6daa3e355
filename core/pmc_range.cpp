// The exported PMC range calls.
#include <cstddef>

#include "core/frame.h"
#include "core/pmc_window.h"
#include "kelvo32.h"

using kelvo::core::frame;

namespace kelvo::core {
namespace {

// The header's record and names are the ones the range access reads and writes.
static_assert(sizeof(pmc_range_header) == KV_PMC_RANGE_HEAD);
static_assert(offsetof(kv_pmc_range, address_type) == offsetof(pmc_range_header, address_type));
static_assert(offsetof(kv_pmc_range, data_type) == offsetof(pmc_range_header, data_type));
static_assert(offsetof(kv_pmc_range, first) == offsetof(pmc_range_header, first));
static_assert(offsetof(kv_pmc_range, last) == offsetof(pmc_range_header, last));
static_assert(offsetof(kv_pmc_range, data) == sizeof(pmc_range_header));

constexpr bool letters_named() {
  constexpr struct {
    int type;
    char letter;
  } names[] = {{KV_PMC_G, 'G'}, {KV_PMC_F, 'F'}, {KV_PMC_Y, 'Y'}, {KV_PMC_X, 'X'}, {KV_PMC_A, 'A'},
               {KV_PMC_R, 'R'}, {KV_PMC_T, 'T'}, {KV_PMC_K, 'K'}, {KV_PMC_C, 'C'}, {KV_PMC_D, 'D'},
               {KV_PMC_M, 'M'}, {KV_PMC_N, 'N'}, {KV_PMC_E, 'E'}};
  for (const auto& n : names)
    if (pmc_address_letters[n.type] != n.letter) return false;
  return sizeof pmc_address_letters - 1 == KV_PMC_E + 1;
}
static_assert(letters_named());
static_assert(pmc_r_type == KV_PMC_R);

}  // namespace
}  // namespace kelvo::core

#define KELVO_EXPORTS_HERE_pmc_range KELVO_PP_PROBE
#include "core/call_exports.h"
#include "core/calls.def"
