// The macro variables and fixture offsets of a simulated CNC, laid into a CncImage path:
//
//   sim::MacroBuilder(cnc, 1)
//       .range_set(1)              // #100-199 and #500-999 (configuration word 0x0e)
//       .value(100, 12.5)          // the 5-byte cell of #100
//       .vacant(101)
//       .system(5221, 1500, 3)     // #5221 = 1.500 (variables from 1000 on)
//       .fixture_table(true)       // tables 479 and 480
//       .fixture(1, 1, 1500)       // table 480, number 1, axis 1
//       .build();
//
//   sim::PcodeBuilder(cnc, 1, sim::PcodeLayout{.extended = true})
//       .value(500, 2.5).word(20000, -7).build();
//
// Custom macro variables below 1000 lie in tables 6 to 10 (5 bytes each: exponent byte, i32
// mantissa). Variables from 1000 on, which the CNC serves through requests only, lie in a store
// of the simulator's own: 6 bytes each {i32 value, i16 places} from 0x500000 + 0x10000 x (path
// - 1) in space 0, for #1000 to #10999. P-code macro variables lie where their layout says.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "sim/cnc_image.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// The CNC float of a double: {exponent byte, mantissa}; 0 is {0xff, 0}.
std::pair<uint8_t, int32_t> nc_cell_of(double v);
// The double of a cell; nothing for a vacant cell.
std::optional<double> double_of_cell(uint8_t exponent, int32_t mantissa);

// The simulator's store of the variables from 1000 on.
constexpr uint8_t system_store_space = 0;
constexpr int32_t system_store_first = 1000;
constexpr int32_t system_store_last = 10999;
constexpr uint32_t system_store_address(uint16_t path, int32_t n) {
  return 0x500000u + 0x10000u * (path - 1u) + 6u * static_cast<uint32_t>(n - system_store_first);
}

class MacroBuilder {
 public:
  explicit MacroBuilder(CncImage& cnc, uint16_t path = 1);
  MacroBuilder& range_set(uint16_t set);  // 0, 1 or 2
  MacroBuilder& value(int32_t n, double v);
  MacroBuilder& cell(int32_t n, uint8_t exponent, int32_t mantissa);
  MacroBuilder& vacant(int32_t n) { return cell(n, 0, 0); }
  MacroBuilder& system(int32_t n, int32_t value, int16_t places);
  MacroBuilder& fixture_table(bool present);                           // tables 479 and 480, zeros
  MacroBuilder& fixture(int16_t number, int16_t axis, int32_t value);  // 0: the active offset
  MacroBuilder& exec_flag(bool set);                                   // table 497 bit 3
  void build();

 private:
  CncImage& cnc_;
  uint16_t path_;
  uint16_t set_ = 1;
  std::map<int32_t, std::pair<uint8_t, int32_t>> cells_;
  std::map<int32_t, std::pair<int32_t, int16_t>> system_;
  bool fixtures_ = false;
  std::map<std::pair<int16_t, int16_t>, int32_t> fixture_values_;
  std::optional<bool> exec_flag_;
};

// The tables of the range set: the variables each of tables 6 to 10 holds.
uint32_t macro_table_variables(uint16_t table, uint16_t set);

struct PcodeLayout {
  bool extended = false;  // the block of table 297 (else tables 32 and 33 and the flags area)
  uint16_t locals = 33;   // W0, one nesting level
  uint16_t from_100 = 100;
  uint16_t from_500 = 500;
  uint16_t from_10000 = 100;
  uint32_t from_20000 = 100;
  bool table33 = true;           // classic: 16-bit variables from 20000 in table 33
  bool five_byte_20000 = false;  // classic F bit 2 (without table 33), extended X bit 2
  bool gaps = false;             // extended X bit 3: 4 bytes after every 30 words
  bool reports_10000 = false;    // extended X bit 0: the layout record counts the 10000 range
};

class PcodeBuilder {
 public:
  PcodeBuilder(CncImage& cnc, uint16_t path, PcodeLayout layout);
  PcodeBuilder& value(int32_t n, double v);
  PcodeBuilder& cell(int32_t n, uint8_t exponent, int32_t mantissa);
  PcodeBuilder& word(int32_t n, int16_t v);
  void build();

 private:
  CncImage& cnc_;
  uint16_t path_;
  PcodeLayout layout_;
  std::map<int32_t, std::pair<uint8_t, int32_t>> cells_;
  std::map<int32_t, int16_t> words_;
};

// Where a P-code macro variable lies in the node's memory, read from its layout as the CNC keeps
// it: a bus space and address and its width (5 or 2); nothing when the layout has no such
// variable.
struct PcodeCell {
  uint8_t space;
  uint32_t address;
  uint8_t width;
};
std::optional<PcodeCell> locate_pcode_cell(const BusMemory& mem, uint16_t path, int32_t n);

// One custom macro variable of an image whose macro tables are laid (nothing: vacant): below
// 1000 its cell, from 1000 on the simulator's store with `places` decimal places. False when
// the path's tables lack the variable or its value does not fit.
bool set_macro_variable(CncImage& cnc, uint16_t path, int32_t n, std::optional<double> v,
                        int16_t places = 3);

// The macro variables, fixture offsets and P-code macro variables of kelvo-sim's machines on
// every path: a few common variables, a fixture offset, the executing-macro flag (set on the
// paths in `executing`), and P-code macro variables in `pcode`'s layout.
void add_macro_data(CncImage& cnc, const PcodeLayout& pcode, uint32_t executing = 0);
// The P-code macro variables of kelvo-sim's machines on one path, in `pcode`'s layout.
void lay_pcode(CncImage& cnc, uint16_t path, const PcodeLayout& pcode);
struct Machine;
enum class Preset : uint8_t;
// The P-code layout of a preset.
PcodeLayout preset_pcode_layout(Preset kind);
// The presets: the extended P-code layout (the variables from 10000 counted, 16-bit variables
// from 20000 in blocks of 30) but the classic one of the punch press, the loader paths running
// a macro program and without the fixture offset option, and on paths above 1 the common variables
// #100-#119 and #500-#549 shared with path 1 (parameters 6036 and 6037).
void add_macro_data(Machine& machine);

}  // namespace kelvo::sim
