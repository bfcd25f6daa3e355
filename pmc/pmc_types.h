// The PMC type table: the series codes of the PMC control software (the four characters at
// offset 284 of the system configuration record, table 143 of the CNC). The position of a code,
// from 1, is the PMC's type index; type 1 is the one older PMC type, whose alarm status bytes and
// texts differ from those of all the others. docs/calls/pmc.md lists the codes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvo::pmc {

constexpr std::array<std::string_view, 18> pmc_type_codes = {
    "QA01", "QB01", "QB02", "QB03", "QB04", "QB05", "QB06", "QB07", "QB08",
    "QB09", "QC01", "QC02", "QC03", "QD01", "QE01", "QE02", "QE03", "QE04"};

constexpr uint16_t older_pmc_type = 1;

// The type index (1 to 18) of a four-character series code; 0 when the table lacks it.
constexpr uint16_t pmc_type_index(std::string_view series) {
  for (std::size_t i = 0; i < pmc_type_codes.size(); ++i)
    if (pmc_type_codes[i] == series) return static_cast<uint16_t>(i + 1);
  return 0;
}

}  // namespace kelvo::pmc
