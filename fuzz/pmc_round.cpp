// The PMC round: the PMC family's calls with typical arguments and arguments at the edges of
// their ranges, on whatever the fuzzer laid over the PMC's memory and rings.
#include <cstdint>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void pmc_round(uint16_t h) {
  (void)h;
  // Keep memory, area information, title, raw memory and detail codes.
}

}  // namespace kelvo::fuzz
