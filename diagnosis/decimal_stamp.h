// Dates and times as laser CNCs hold them: one decimal number (yymmdd or yyyymmdd, hhmmss).
#pragma once

#include <cstdint>

namespace kelvo::diagnosis {

// v's three parts: v / 10000, (v mod 10000) / 100 and v mod 100.
inline void split_decimal(uint32_t v, int16_t* parts) {
  parts[0] = static_cast<int16_t>(v / 10000);
  parts[1] = static_cast<int16_t>(v % 10000 / 100);
  parts[2] = static_cast<int16_t>(v % 100);
}

}  // namespace kelvo::diagnosis
