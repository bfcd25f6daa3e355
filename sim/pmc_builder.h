// A PMC in a CncImage: the PMC directory of a path window (path 1 for paths 1 to 4, or a loader
// path), its data area, area table, keep memory, control groups, title and PMC rings.
//
//   auto cnc = sim::CncImage::two_path();
//   sim::PmcBuilder pmc(cnc);                  // path 1's PMC, replacing the preset's
//   pmc.area('F', 0, 1000).area('R', 0, 10000).area('D', 0, 2000, /*read_only=*/true);
//   pmc.set_bytes('F', 0, {0x12});
//   cnc.write_to(board->node(0));
//
// The builder writes into the image at once (entries 0 to 4 of the PMC directory are made when
// it is constructed; areas are added to the table as they are declared).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// Writes a title block of the table space at `block`: zeros, the status word, then the texts.
void lay_pmc_title(CncImage& image, uint32_t block, uint16_t status,
                   const std::vector<std::string>& texts);

class PmcBuilder {
 public:
  static constexpr uint32_t data_size = 0x10000;  // the data area: area offsets are u16
  static constexpr uint16_t area_room = 80;       // records the area table can hold

  // The PMC of `path`, with its data area in `data_space`: an empty area table, no control
  // groups, an empty title, keep memory from the configuration area (entry 3 absent), and the
  // path's PMC flag set.
  explicit PmcBuilder(CncImage& image, uint16_t path = 1,
                      uint8_t data_space = CncImage::table_space);

  // An area of `count` numbers from `first`; its data follows the previous area's data.
  PmcBuilder& area(char letter, uint16_t first, uint16_t count, bool read_only = false);
  // An area at a given offset of the data area, with raw flags (bit 7: read-only).
  PmcBuilder& area_at(char letter, uint16_t first, uint16_t count, uint16_t offset,
                      uint8_t flags = 0);
  // The area table's count word, as the CNC may state it (areas beyond area_room read as 0).
  PmcBuilder& area_count(uint16_t count);

  // Keep memory named by directory entry 3.
  PmcBuilder& keep_memory(uint32_t address, uint32_t size);
  // Entry 2: the control group count and the bytes after it. The entry's size word gives the
  // table room for 128 groups.
  PmcBuilder& control_groups(uint16_t count, const std::vector<uint8_t>& groups = {});
  // Group g (from 1) of the table; the count word is left as it is.
  PmcBuilder& control_group(uint16_t g, uint8_t flags, uint8_t data_type, uint16_t size,
                            uint16_t first);
  // Entry 2's size word, as the CNC may state it (the table's room is (size - 2) / 8 groups).
  PmcBuilder& control_group_entry_size(uint16_t size);
  uint32_t control_group_table() const { return groups_; }
  PmcBuilder& title(const std::vector<uint8_t>& bytes);  // up to 0x100 bytes
  // The title block as the PMC fills it: its status word (sim/cnc_layout.h pmc_title) and up to
  // ten texts, each cut to its field.
  PmcBuilder& title_texts(uint16_t status, const std::vector<std::string>& texts);
  // PMC channel n (below 64) as a ring of the path window (header at table + 32 x n).
  PmcBuilder& ring(uint16_t channel, uint16_t slots, uint16_t buffer_size);
  // The PMC flag of the path's system information record.
  PmcBuilder& present(bool has_pmc);

  uint16_t path() const { return path_; }
  uint8_t data_space() const { return data_space_; }
  uint32_t data_base() const { return data_base_; }
  uint32_t area_table() const { return area_table_; }
  uint32_t title_block() const { return title_; }
  // The address (in the data space) of the byte of (letter, number), by the declared areas.
  uint32_t address_of(char letter, uint16_t number) const;

  // Signal bytes from (letter, number) on: in the image, or on a board the image was written to.
  PmcBuilder& set_bytes(char letter, uint16_t number, const std::vector<uint8_t>& bytes);
  void set_bytes_in(BusMemory& mem, char letter, uint16_t number,
                    const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> bytes_in(const BusMemory& mem, char letter, uint16_t number, size_t n) const;

 private:
  struct Area {
    char letter;
    uint16_t first;
    uint16_t count;
    uint16_t offset;
  };
  PathRef path_ref() const { return image_->path(path_); }

  CncImage* image_;
  uint16_t path_;
  uint8_t data_space_;
  uint32_t data_base_;
  uint32_t area_table_;
  uint32_t groups_;
  uint32_t title_;
  uint32_t keep_block_;
  uint32_t next_offset_ = 0;
  std::vector<Area> areas_;
};

}  // namespace kelvo::sim
