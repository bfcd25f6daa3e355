// The FROM modules of the simulated CNC: each a module identifier in a slot of the system area,
// an identification text and its files. The loader preset carries two modules with files; the
// scenario kinds from_module and from_file state others.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_image.h"

namespace kelvo::sim {

struct FromFile {
  std::string name{};  // at most 8 characters
  bool form1 = false;
  int8_t pages = 1;  // 128 KB pages, as the directory states them
  uint16_t attribute = 0;
  uint16_t file_word = 0;
  // pages x 128 KB; empty: a pattern of the file's own, with its head in the first page.
  std::vector<uint8_t> data{};
};

struct FromModule {
  uint8_t id = 0;
  uint8_t slot = 0;     // its slot of the system area, 0 to 15
  std::string ident{};  // 8 characters
  std::vector<FromFile> files{};
  // The count the directory page states, when it is not the number of files (a damaged CNC).
  std::optional<int16_t> reported_count{};
};

// The file's bytes as the CNC holds them: its data, or the pattern with the head.
std::vector<uint8_t> from_file_bytes(const FromFile& file);

// Puts the module's identifier in its slot and the module in the list (replacing one of the
// same identifier).
void add_from_module(CncImage& image, std::vector<FromModule>& modules, FromModule module);

struct Machine;
// The backup support level 3 and a free owner word on every preset; the loader's modules.
void add_from_data(Machine& machine);

}  // namespace kelvo::sim
