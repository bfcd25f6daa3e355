// The PMC's keep memory and title block on a simulated CNC: what the presets carry (a keep
// memory of recognisable bytes through PMC directory entry 3 and a valid title on every path
// with a PMC of its own) and what a scenario lays over them (kinds pmc_title and keep_memory).
//
//   sim::lay_keep_memory(cnc, 1, 1000, {0x4b, 0x50});  // 1000 bytes, the first two given
//   sim::lay_title(cnc, 1, sim::pmc_title::valid, {"LADDER", "QD01-PMC"});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/presets.h"

namespace kelvo::sim {

// A keep memory of `size` bytes of the table space named by the path's PMC directory entry 3,
// starting with `bytes` (cut to the size), zeros after them.
void lay_keep_memory(CncImage& cnc, uint16_t path, uint32_t size,
                     const std::vector<uint8_t>& bytes);
// The title block PMC directory entry 4 names (it must be there): the status word and the texts.
void lay_title(CncImage& cnc, uint16_t path, uint16_t status,
               const std::vector<std::string>& texts);

// The presets' title texts and the first keep-memory bytes.
std::vector<std::string> preset_title_texts(uint16_t path);
std::vector<uint8_t> preset_keep_bytes();
constexpr uint32_t preset_keep_size = 1024;

// On every path of the machine with a PMC of its own: the preset keep memory and title.
void add_pmc_memory_data(Machine& m);

}  // namespace kelvo::sim
