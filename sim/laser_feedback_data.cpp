#include "sim/laser_feedback_data.h"

#include <vector>

#include "sim/cnc_layout.h"

namespace kelvo::sim {

namespace lf = laser_feedback;

// Nominal power in W, duty in %, frequency in Hz, measured output in 0.1 W: all different, so
// that a value read from the wrong place shows.
int16_t laser_feedback_head(uint32_t s) { return static_cast<int16_t>(1000 + 250 * s); }
int16_t laser_feedback_row(uint32_t s, uint32_t c) { return static_cast<int16_t>(10 + 10 * c + s); }
int16_t laser_feedback_column(uint32_t s, uint32_t r) {
  return static_cast<int16_t>(200 + 100 * r + s);
}
int16_t laser_feedback_matrix(uint32_t s, uint32_t r, uint32_t c) {
  return static_cast<int16_t>(10000 + 2000 * s + 100 * r + 9 * c);
}

void lay_laser_feedback(CncImage& cnc, uint16_t path) {
  std::vector<uint8_t> bytes(lf::table_size, 0);
  const auto put = [&](uint32_t at, int16_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  };
  for (uint32_t s = 0; s < lf::sets; ++s) {
    put(lf::head_at(s), laser_feedback_head(s));
    for (uint32_t k = 0; k < lf::values; ++k) {
      put(lf::row_at(s, k), laser_feedback_row(s, k));
      put(lf::column_at(s, k), laser_feedback_column(s, k));
    }
    for (uint32_t r = 0; r < lf::values; ++r)
      for (uint32_t c = 0; c < lf::values; ++c)
        put(lf::matrix_at(s, r, c), laser_feedback_matrix(s, r, c));
  }
  cnc.path(path).table(lf::table, bytes);
}

}  // namespace kelvo::sim
