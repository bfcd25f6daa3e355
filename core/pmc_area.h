// The PMC data area record of the PMC map (plain data: the connection holds these).
#pragma once

#include <cstdint>

namespace kelvo::core {

// One PMC data area as the CNC describes it (copied as stored).
struct pmc_area {
  uint8_t flags;    // bit 7: read-only
  uint8_t letter;   // address letter, ASCII
  uint16_t offset;  // of the area's first byte in the PMC data area
  uint16_t first;   // first number
  uint16_t count;   // numbers (bytes) in the area
};
static_assert(sizeof(pmc_area) == 8);

constexpr uint8_t pmc_read_only = 0x80;
constexpr uint16_t pmc_area_limit = 64;  // areas kept in a map; a larger CNC count is cut
constexpr uint16_t pmc_saved_maps = 5;   // slot 0: paths 1 to 4; slot p - 4: loader path p

}  // namespace kelvo::core
