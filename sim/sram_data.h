// The CNC's SRAM areas and status texts: the area table of the system area (table 169) with one
// descriptor per area, each area's segments in its own memory space filled with recognisable
// bytes, the backup state the checked forms require (table 28 byte 4 per path), and the texts
// request 773 answers (sim/sram_handlers.h).
//
//   sim::SramData d;
//   d.areas = {{.name = "PARAM", .segments = {0x300, 0x100}, .items = {"PARAMETERS"}}};
//   const auto laid = sim::add_sram_areas(cnc, d);
//   EXPECT_EQ(sim::sram_image(mem, laid[0]), sim::sram_pattern(d.areas[0]));
//
// The descriptor fields can be made to disagree with the segments (size, segment count, item
// count, area count), so that tests can show what the library does with a damaged table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

struct SramAreaDecl {
  std::string name;    // laid in its 8 bytes, cut there, no NUL when it fills them
  uint16_t space = 0;  // memory space of the segments: 0 is the table space
  std::vector<uint32_t> segments = {0x100};  // bytes of each segment, in image order
  std::vector<std::string> items{};          // description items, 12 bytes each
  uint8_t seed = 0;                          // the image's bytes: sram_pattern(seed, k)
  // The descriptor's own fields when they are to disagree with the segments and items.
  std::optional<uint32_t> size{};
  std::optional<uint16_t> segment_count{};
  std::optional<int16_t> item_count{};
};

struct SramStatusText {
  uint16_t number = 0;
  std::string text;
};

struct SramData {
  std::vector<SramAreaDecl> areas;
  std::vector<SramStatusText> statuses;  // the texts request 773 knows
  std::optional<int16_t> area_count;     // the table's count when it is to disagree
  std::vector<uint16_t> state_paths;     // paths whose table 28 shows the backup state
  bool empty() const { return areas.empty() && statuses.empty() && !area_count; }
};

// Where an area was laid.
struct SramAreaLayout {
  uint32_t descriptor = 0;  // in the table space
  uint16_t space = 0;
  struct Segment {
    uint32_t first, last;  // inclusive
  };
  std::vector<Segment> segments;
};

// Byte k of the image of an area with this seed, and the whole image of a declaration.
uint8_t sram_pattern(uint8_t seed, uint32_t k);
std::vector<uint8_t> sram_pattern(const SramAreaDecl& area);

// Lays the area table (at most 16 entries), the descriptors and the segments (the backup
// support level is the presets' own, sim/backup_data.h); answers where each area lies.
std::vector<SramAreaLayout> add_sram_areas(CncImage& cnc, const SramData& data);

// The image of an area as the board's memory holds it now, and a new image written there.
std::vector<uint8_t> sram_image(const BusMemory& mem, const SramAreaLayout& area);
void set_sram_image(BusMemory& mem, const SramAreaLayout& area, const std::vector<uint8_t>& bytes);

// Bit 0 of byte 4 of table 28 of `path`, which the path must have: the backup state.
void set_sram_state(CncImage& cnc, uint16_t path, bool set);

struct Machine;
// The presets' areas and texts: the two-path lathe (areas of paths 1 and 2) and the loader
// machine (areas of path 1 and of the loader); the backup state is set on the loader path only.
void add_sram_data(Machine& machine);
// Lays the machine's declared areas and state (Machine::build runs it).
void build_sram(CncImage& cnc, const SramData& data);

}  // namespace kelvo::sim
