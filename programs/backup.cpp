#include "programs/backup.h"

#include "core/directory.h"
#include "core/memory.h"

namespace kelvo::programs {

int16_t check_backup_support() {
  core::table_directory_entry area{};
  core::locate_system_area(area);
  const auto level =
      static_cast<int8_t>(core::fetch_space_byte(area.space, area.address + backup_support_byte));
  return level < 3 ? 1 : 0;
}

}  // namespace kelvo::programs
