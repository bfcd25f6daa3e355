/*
 * Puts a keep memory and title texts into the image of a PMC. The keep memory gets newly allocated
 * blocks and a directory entry that names them, while the title goes into a block the directory
 * must already name. The presets store a function with each path that has PMC areas, and that
 * function does both once it is given an image.
 */
#include "sim/pmc_memory_data.h"

#include <algorithm>
#include <stdexcept>

#include "sim/cnc_layout.h"
#include "sim/pmc_builder.h"

namespace kelvo::sim {

void lay_keep_memory(CncImage& cnc, uint16_t path, uint32_t size,
                     const std::vector<uint8_t>& bytes) {
  constexpr uint8_t space = CncImage::table_space;
  // Size 0 still allocates one byte, so the descriptor holds an address beside a size of 0.
  const uint32_t data = cnc.alloc(std::max<uint32_t>(size, 1));
  std::vector<uint8_t> content(size);
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), size), content.begin());
  cnc.poke_bytes(space, data, content);
  const uint32_t descriptor = cnc.alloc(pmc_keep_memory::descriptor);
  cnc.poke32(space, descriptor + pmc_keep_memory::address, data);
  cnc.poke32(space, descriptor + pmc_keep_memory::size, size);
  // The entry moves to the new descriptor; a keep memory laid earlier stays in the image, but this
  // entry no longer names it.
  cnc.path(path).pmc_entry(pmc_directory_entry::keep_memory, 1, space, descriptor);
}

void lay_title(CncImage& cnc, uint16_t path, uint16_t status,
               const std::vector<std::string>& texts) {
  const DirectoryEntry e = cnc.path(path).pmc_entry_of(pmc_directory_entry::title);
  if (e.size == 0 || e.address == 0) throw std::logic_error("the path's PMC has no title block");
  lay_pmc_title(cnc, e.address, status, texts);
}

std::vector<std::string> preset_title_texts(uint16_t path) {
  // The order matters: each text goes into the title field with the same index and is cut to that
  // field's length.
  return {"QD01 PMC LADDER",
          path == 1 ? "MAIN MACHINE CONTROL" : "LOADER CONTROL",
          "KELVO SIMULATED MACHINE",
          "QR5 ",
          "01",
          "2026-03-14 09:26",
          "EDITION 3",
          "SIM",
          "NO REMARKS",
          "END OF TITLE"};
}

std::vector<uint8_t> preset_keep_bytes() {
  return {'K', 'E', 'E', 'P', 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
}

void add_pmc_memory_data(Machine& m) {
  for (auto& [p, d] : m.paths) {
    if (d.pmc_areas.empty()) continue;  // paths 2 to 4 use path 1's PMC
    d.builders.push_back([](CncImage& cnc, uint16_t path, const PathData&) {
      lay_keep_memory(cnc, path, preset_keep_size, preset_keep_bytes());
      lay_title(cnc, path, pmc_title::valid, preset_title_texts(path));
    });
  }
}

}  // namespace kelvo::sim
