// The SRAM of the C executor and of the FL-net interface on a simulated CNC: the system-area
// words that locate them (sim/cnc_layout.h's option_sram constants), the FL-net module's
// identification byte in its slot, its slot record's pointer and the type 2 area's description
// in the module's memory space, and the areas themselves filled with a recognisable text. The
// library reads and writes the bytes directly; no request is served.
//
//   sim::add_option_sram(cnc, {.cexe = sim::CexeSramDecl{}, .flnet = sim::FlnetDecl{.slot = 0}});
//   sim::add_option_sram(cnc, {});  // neither area: the location word 0, no module
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"

namespace kelvo::sim {

// The C executor's SRAM at (space, address), its size in the system area.
struct CexeSramDecl {
  uint8_t space = 10;
  uint32_t address = 0x1000;  // 24 bits
  uint32_t size = 0x8000;
  std::string text = "C EXECUTOR DATA ";  // repeated over the area
};

// The FL-net module in slot `slot` (0 to 9) with identification byte `id`, and its two areas:
// type 1 (0x4000 bytes) placed in the table space, type 2 in the slot's own space.
struct FlnetDecl {
  uint8_t slot = 3;
  uint8_t id = option_sram::flnet_id_alternate;
  std::string type1_text = "FL-NET COMMON AREA ";
  uint32_t record = 0x8000;  // the slot record's pointer, in space `slot`
  uint32_t type2_address = 0x10000;
  uint32_t type2_size = 0x2000;
  std::string type2_text = "FL-NET MODULE SRAM ";
};

struct OptionSramDecl {
  std::optional<CexeSramDecl> cexe{};
  std::optional<FlnetDecl> flnet{};
};

// Where the areas lie once laid.
struct OptionSramLayout {
  uint32_t type1_address = 0;  // in the table space; 0 without an FL-net module
};

// Byte k of an area filled with `text` (0 for an empty text).
uint8_t sram_text_byte(const std::string& text, uint32_t k);

// Lays the areas into the image (the system area made when missing).
OptionSramLayout add_option_sram(CncImage& cnc, const OptionSramDecl& decl);

struct Machine;
// The presets' option SRAM: the two-path lathe carries both areas (the defaults above); the
// other presets have neither.
OptionSramDecl preset_option_sram(const Machine& machine);
void add_option_sram_data(Machine& machine);

}  // namespace kelvo::sim
