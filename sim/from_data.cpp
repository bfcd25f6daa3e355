/*
 * Fills a machine with its FROM modules and makes up the contents of files that were declared
 * without data. add_from_module registers a module in the image's slot and in the machine's list
 * together, so that the two agree, and add_from_data goes through it for the loader's modules.
 * from_file_bytes depends on nothing but the declaration, so the same file gives the same bytes at
 * every call.
 */
#include "sim/from_data.h"

#include <algorithm>

#include "sim/backup_data.h"
#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {

namespace fl = from_layout;

std::vector<uint8_t> from_file_bytes(const FromFile& file) {
  if (!file.data.empty()) return file.data;
  // A negative page count becomes 0. The vector is then empty, and the early return below keeps
  // the head from being written into it.
  const uint32_t pages = file.pages < 0 ? 0u : static_cast<uint32_t>(file.pages);
  std::vector<uint8_t> bytes(static_cast<size_t>(pages) * fl::page_bytes);
  uint32_t seed = 0;
  for (char c : file.name) seed = seed * 31 + static_cast<uint8_t>(c);
  // The name seeds the pattern: "AB" gives 65 * 31 + 66 = 2081, so byte 0 is 0x21. The i >> 8 term
  // shifts each block of 256 bytes by one against the block before: byte 256 is 0x22.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>((i * 7 + (i >> 8) + seed) & 0xff);
  if (bytes.empty()) return bytes;
  // The file's own head: its name, page count and file word where its form keeps them.
  std::string name = file.name.substr(0, 8);
  name.resize(8, '\0');
  if (file.form1) {
    // Form 1 puts the name in every second byte and the file word high byte first, two bytes
    // apart: 0x3931 is stored as 0x39, then 0x31. Form 0 packs the name and stores the low byte
    // first.
    for (size_t i = 0; i < 8; ++i) {
      bytes[fl::form1_name + 2 * i] = static_cast<uint8_t>(name[i]);
      bytes[fl::form1_name + 2 * i + 1] = 0;
    }
    bytes[fl::form1_pages] = static_cast<uint8_t>(file.pages);
    bytes[fl::form1_word] = static_cast<uint8_t>(file.file_word >> 8);
    bytes[fl::form1_word + 2] = static_cast<uint8_t>(file.file_word);
  } else {
    std::copy(name.begin(), name.end(), bytes.begin() + fl::form0_name);
    bytes[fl::form0_pages] = static_cast<uint8_t>(file.pages);
    bytes[fl::form0_word] = static_cast<uint8_t>(file.file_word);
    bytes[fl::form0_word + 1] = static_cast<uint8_t>(file.file_word >> 8);
  }
  return bytes;
}

void add_from_module(CncImage& image, std::vector<FromModule>& modules, FromModule module) {
  image.module_slot(module.slot, module.id, 0);
  // Erasing before the push keeps one module per identifier. A replaced module moves to the end of
  // the list.
  std::erase_if(modules, [&](const FromModule& m) { return m.id == module.id; });
  modules.push_back(std::move(module));
}

void add_from_data(Machine& m) {
  set_backup_support(m.image, 3);
  set_backup_owner(m.image);
  // Modules with files on the loader machine only: the other presets' slot lists stay as they
  // are.
  if (m.kind != Preset::loader) return;
  add_from_module(
      m.image, m.from_modules,
      {.id = 1,
       .slot = 6,
       .ident = "FROMMAIN",
       .files = {{.name = "PMCLAD01", .pages = 1, .file_word = 0x3130},
                 {.name = "MACRO", .form1 = true, .pages = 2, .attribute = 1, .file_word = 0x3931},
                 {.name = "LOADER", .pages = 1, .attribute = 2}}});
  add_from_module(m.image, m.from_modules,
                  {.id = 2,
                   .slot = 7,
                   .ident = "FROMSUB1",
                   .files = {{.name = "SERVOPRM", .pages = 1, .file_word = 0x3230}}});
}

}  // namespace kelvo::sim
