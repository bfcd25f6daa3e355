/*
 * Writes the control group table of a path's PMC as one block: a count word, then records of 8
 * bytes. The table must already be named in the PMC directory, as its address is read from there.
 * The presets reach it through a function stored with the path, which gets the image only when it
 * is called.
 */
#include "sim/pmc_groups_data.h"

#include <algorithm>
#include <stdexcept>

#include "sim/cnc_layout.h"

namespace kelvo::sim {

void lay_control_groups(CncImage& cnc, uint16_t path, uint16_t room, uint16_t count,
                        const std::vector<ControlGroup>& groups) {
  constexpr uint8_t space = CncImage::table_space;
  if (room > control_group_room) throw std::length_error("PMC control group table too long");
  const DirectoryEntry e = cnc.path(path).pmc_entry_of(pmc_directory_entry::groups);
  if (e.address == 0) throw std::logic_error("the path's PMC has no control group table");
  // The size word covers the count word and the groups: room 10 gives 82, the full 128 give 1026.
  cnc.path(path).pmc_entry(pmc_directory_entry::groups, static_cast<uint16_t>(2 + 8u * room),
                           e.space, e.address);
  // The table is written at its full length even for a smaller room, so groups laid earlier do not
  // survive behind the new ones.
  std::vector<uint8_t> table(2 + 8u * control_group_room);
  table[0] = static_cast<uint8_t>(count);
  table[1] = static_cast<uint8_t>(count >> 8);
  for (size_t g = 0; g < std::min<size_t>(groups.size(), room); ++g) {
    uint8_t* at = table.data() + 2 + 8 * g;
    at[0] = groups[g].flags;
    at[1] = groups[g].data_type;
    at[2] = static_cast<uint8_t>(groups[g].size);
    at[3] = static_cast<uint8_t>(groups[g].size >> 8);
    at[4] = static_cast<uint8_t>(groups[g].first);
    at[5] = static_cast<uint8_t>(groups[g].first >> 8);
  }
  cnc.poke_bytes(space, e.address, table);
}

std::vector<ControlGroup> preset_control_groups() {
  // Sizes are in bytes, and each group starts where the one before ends: 0 + 100 = 100, then 100 +
  // 200 = 300.
  return {{0x00, 0, 100, 0}, {0x00, 1, 200, 100}, {0x01, 2, 400, 300}};
}

void add_pmc_groups_data(Machine& m) {
  for (auto& [p, d] : m.paths) {
    if (d.pmc_areas.empty()) continue;  // paths 2 to 4 use path 1's PMC
    d.builders.push_back([](CncImage& cnc, uint16_t path, const PathData&) {
      const std::vector<ControlGroup> groups = preset_control_groups();
      lay_control_groups(cnc, path, control_group_room, static_cast<uint16_t>(groups.size()),
                         groups);
    });
  }
}

}  // namespace kelvo::sim
