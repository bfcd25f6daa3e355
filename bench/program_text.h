// The NC program text the program benchmarks move: O3000 and numbered G01 blocks up to at least
// `bytes` characters, closed by M30 and "%".
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace kelvo::bench {

inline std::string numbered_program_text(size_t bytes) {
  std::string text = "O3000(100 KB)\n";
  char line[64];
  for (int n = 1; text.size() < bytes; ++n) {
    std::snprintf(line, sizeof line, "N%05d G01 X%d. Y%d. F500\n", n % 100000, n % 400, n % 300);
    text += line;
  }
  return text + "M30\n%";
}

}  // namespace kelvo::bench
