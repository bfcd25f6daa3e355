/*
 * Pokes the backup support level and the owner and request words into the image's system area,
 * which is allocated on first use.
 */
#include "sim/backup_data.h"

#include "sim/cnc_layout.h"

namespace kelvo::sim {

void set_backup_support(CncImage& cnc, uint8_t level) {
  cnc.poke8(CncImage::table_space, cnc.system_area() + backup_fields::support_level, level);
}

void set_backup_owner(CncImage& cnc, uint16_t owner) {
  const uint32_t area = cnc.system_area();
  cnc.poke16(CncImage::table_space, area + backup_fields::owner, owner);
  // Both requests are reset whichever owner is given.
  cnc.poke16(CncImage::table_space, area + backup_fields::request, backup_fields::no_request);
  cnc.poke16(CncImage::table_space, area + backup_fields::second_request,
             backup_fields::no_request);
}

}  // namespace kelvo::sim
