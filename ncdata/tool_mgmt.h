// Tool management: the option gates and level shared by the tool, magazine, geometry and
// interference calls, and the one-request-under-the-lock helper they use.
#pragma once

#include <cstdint>

namespace kelvo::ncdata {

// Request codes of the tool management option.
inline constexpr uint16_t register_tool_request = 687;
inline constexpr uint16_t write_tool_request = 688;
inline constexpr uint16_t delete_tool_request = 689;
inline constexpr uint16_t read_tool_request = 690;
inline constexpr uint16_t write_tool_item_request = 691;

// Offsets in the tool data area (its address: the u32 at path window offset 0x48, an absolute
// window offset) where requests carry a tool record and where the CNC puts a tool it reads.
inline constexpr uint32_t tool_area_pointer = 0x48;
inline constexpr uint32_t tool_area_send = 512;
inline constexpr uint32_t tool_area_answer = 256;

// Record bytes by option level 0, 1, 2.
inline constexpr uint16_t tool_record_size(int level) {
  return level >= 2 ? 220 : level == 1 ? 140 : 76;
}
// Bytes of value an item kind of request 691 carries.
inline constexpr uint16_t tool_item_width(int16_t kind) {
  return kind == 5 || kind == 6 ? 1 : kind >= 7 && kind <= 9 ? 2 : 4;
}

// Parameter 9995 bit 7, or bit 3 or 4 of the level parameter (9906 on " M" and "MM" CNCs,
// 9910 on others); an unreadable parameter counts as clear.
bool check_tool_mgmt_available();
// 2 with parameter 9915 bit 4, else 1 with bit 2 of the level parameter, else 0.
int tool_mgmt_level();
// Parameter 9915 bit 5: tool geometry records and the interference answer.
bool check_tool_geometry_option();

}  // namespace kelvo::ncdata

namespace kelvo::ncdata {

// The group numbers of blocks 1 to 4 of the data numbers (-1: block not in use) and the data
// numbers at the start of each block that overlap the block before (no group number).
struct group_bases {
  int32_t base[4];
  int32_t overlap[4];
};
// From parameters 3441 to 3444.
group_bases group_bases_of(const int32_t (&params)[4]);
// The group number of data number d, or -1.
int32_t group_number(const group_bases& bases, int32_t d);

}  // namespace kelvo::ncdata
