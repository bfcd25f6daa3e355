#include "sim/backup_data.h"

#include "sim/cnc_layout.h"

namespace kelvo::sim {

void set_backup_support(CncImage& cnc, uint8_t level) {
  cnc.poke8(CncImage::table_space, cnc.system_area() + backup_fields::support_level, level);
}

}  // namespace kelvo::sim
