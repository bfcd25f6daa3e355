/*
 * Lays the C executor's SRAM and the FL-net areas into a simulated CNC image: first the words that
 * locate them, then the areas filled with repeating text. add_option_sram_data puts the preset
 * declaration on path 1 and queues a builder. That builder reads the declaration from the path
 * data it is handed, not from a captured copy, so changes made before the build still count.
 */
#include "sim/option_sram_data.h"

#include <stdexcept>
#include <vector>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace os = option_sram;

constexpr uint8_t table_space = CncImage::table_space;

void fill(CncImage& cnc, uint8_t space, uint32_t address, uint32_t size, const std::string& text) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t k = 0; k < size; ++k) bytes[k] = sram_text_byte(text, k);
  cnc.poke_bytes(space, address, bytes);
}

}  // namespace

uint8_t sram_text_byte(const std::string& text, uint32_t k) {
  // The empty case also avoids a modulo by zero. With the 19 characters of the default type 1
  // text, byte 20 is text[1], an 'L'.
  return text.empty() ? 0 : static_cast<uint8_t>(text[k % text.size()]);
}

OptionSramLayout add_option_sram(CncImage& cnc, const OptionSramDecl& decl) {
  OptionSramLayout at;
  const uint32_t system_area = cnc.system_area();
  if (const auto& c = decl.cexe) {
    // The address shares a word with the space and has only its low 24 bits; space 0 with address
    // 0 would read as no area.
    if (c->address > 0xffffff || (c->space == 0 && c->address == 0))
      throw std::out_of_range("C-executor SRAM location");
    // Space 10 at 0x1000 gives 0x0a001000.
    cnc.poke32(table_space, system_area + os::cexe_location,
               static_cast<uint32_t>(c->space) << 24 | c->address);
    cnc.poke32(table_space, system_area + os::cexe_size, c->size);
    fill(cnc, c->space, c->address, c->size, c->text);
  } else {
    cnc.poke32(table_space, system_area + os::cexe_location, 0);
  }
  if (const auto& f = decl.flnet) {
    if (f->slot >= os::flnet_slots) throw std::out_of_range("FL-net module slot");
    cnc.poke8(table_space, system_area + os::module_ids + 2u * f->slot, f->id);
    at.type1_address = cnc.alloc(os::flnet_type1_size);
    cnc.poke32(table_space, system_area + os::flnet_location, at.type1_address);
    fill(cnc, table_space, at.type1_address, os::flnet_type1_size, f->type1_text);
    cnc.poke32(table_space,
               system_area + os::slot_records + os::slot_record_size * f->slot + os::slot_pointer,
               f->record);
    // The slot number doubles as the number of the module's memory space.
    cnc.poke32(f->slot, f->record + os::type2_address, f->type2_address);
    cnc.poke32(f->slot, f->record + os::type2_size, f->type2_size);
    fill(cnc, f->slot, f->type2_address, f->type2_size, f->type2_text);
  }
  return at;
}

OptionSramDecl preset_option_sram(const Machine& machine) {
  if (machine.kind != Preset::two_path) return {};
  return {.cexe = CexeSramDecl{}, .flnet = FlnetDecl{}};
}

void add_option_sram_data(Machine& machine) {
  machine.path(1).option_sram = preset_option_sram(machine);
  machine.path(1).builders.push_back(
      [](CncImage& cnc, uint16_t, const PathData& d) { add_option_sram(cnc, d.option_sram); });
}

}  // namespace kelvo::sim
