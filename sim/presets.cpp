/*
 * Turns a preset into a simulated CNC in three stages. make_machine fills a Machine, which is a
 * declaration by path of parameters, diagnosis, PMC areas, programs and raw table bytes, and
 * callers may still change it. Machine::build lays that declaration out in a copy of the base
 * image. install_handlers reads the same Machine to register what answers requests on the server
 * and the memory, so it should be given the declaration the image was built from. Within each
 * stage the order of the steps matters, since later ones use or overwrite the results of earlier
 * ones.
 */
#include "sim/presets.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "sim/alarm_data.h"
#include "sim/alarm_handlers.h"
#include "sim/comm_messages_data.h"
#include "sim/comm_messages_handlers.h"
#include "sim/cutting_data.h"
#include "sim/data_server_data.h"
#include "sim/data_server_files.h"
#include "sim/data_server_handlers.h"
#include "sim/dnc_data.h"
#include "sim/dnc_handlers.h"
#include "sim/download_handlers.h"
#include "sim/ds_channel_handlers.h"
#include "sim/ds_requests_handlers.h"
#include "sim/dtsv_handlers.h"
#include "sim/dynamic_data.h"
#include "sim/dynamic_handlers.h"
#include "sim/ethernet_board_handlers.h"
#include "sim/from_handlers.h"
#include "sim/history_handlers.h"
#include "sim/interference_handlers.h"
#include "sim/laser_data.h"
#include "sim/laser_handlers.h"
#include "sim/machine_state_data.h"
#include "sim/machine_state_handlers.h"
#include "sim/macro_data.h"
#include "sim/macro_handlers.h"
#include "sim/offset_data.h"
#include "sim/offset_handlers.h"
#include "sim/offset_text_data.h"
#include "sim/operator_panel_data.h"
#include "sim/operator_panel_handlers.h"
#include "sim/option_board_handlers.h"
#include "sim/param_diag_data.h"
#include "sim/param_write_handlers.h"
#include "sim/pm_data.h"
#include "sim/pm_handlers.h"
#include "sim/pmc_alarm_data.h"
#include "sim/pmc_builder.h"
#include "sim/pmc_groups_data.h"
#include "sim/pmc_memory_data.h"
#include "sim/pmc_messages_data.h"
#include "sim/pmc_messages_handlers.h"
#include "sim/pmc_params_data.h"
#include "sim/pmc_profibus_data.h"
#include "sim/pmc_profibus_handlers.h"
#include "sim/program_edit_handlers.h"
#include "sim/program_lines_handlers.h"
#include "sim/program_lock_handlers.h"
#include "sim/program_state_data.h"
#include "sim/program_state_handlers.h"
#include "sim/punch_data.h"
#include "sim/punch_handlers.h"
#include "sim/reserved_channel_data.h"
#include "sim/reserved_channel_handlers.h"
#include "sim/sampling_data.h"
#include "sim/sampling_handlers.h"
#include "sim/screens_data.h"
#include "sim/sequence_search_data.h"
#include "sim/sram_handlers.h"
#include "sim/tool_life_handlers.h"
#include "sim/tool_mgmt_handlers.h"
#include "sim/transfer_ring_handlers.h"
#include "sim/typed_texts.h"
#include "sim/upload_handlers.h"
#include "sim/waveform_handlers.h"

namespace kelvo::sim {
namespace {

struct PresetInfo {
  Preset kind;
  const char* name;
  const char* description;
};

// A Preset value needs a row here: without one preset_named cannot find it, and its name and
// description throw.
constexpr PresetInfo preset_table[] = {
    {Preset::mill, "mill", "mill, 1 path"},
    {Preset::lathe, "lathe", "lathe, 1 path"},
    {Preset::two_path, "two-path", "lathe, 2 paths"},
    {Preset::loader, "loader", "mill with loader paths 5 and 6"},
    {Preset::punch, "punch", "punch press, 1 path"},
    {Preset::laser, "laser", "laser cutting machine, 1 path"},
};

// The reference points into the static table, so the strings that preset_name and
// preset_description return stay valid for the whole run.
const PresetInfo& info_of(Preset kind) {
  for (const PresetInfo& p : preset_table)
    if (p.kind == kind) return p;
  throw std::out_of_range("preset");
}

// The axes of a path: name letter, parameter 1006 bits (bit 0 rotary, bit 3 diameter values),
// stroke limits and rapid rate (in the least input increment).
struct Axis {
  char name;
  uint8_t kind_bits;
  int32_t limit_plus, limit_minus, rapid;
};

// The number of axes sets the axis count in the system information and the length of each per-axis
// parameter and diagnosis value list. add_diagnosis has values for eight axes, so a shape must not
// have more.
struct PathShape {
  std::vector<Axis> axes;
  std::vector<int32_t> spindle_max;  // maximum speed of each spindle, rpm
};

const PathShape mill_shape = {{{'X', 0x00, 510000, -10000, 36000},
                               {'Y', 0x00, 410000, -5000, 36000},
                               {'Z', 0x00, 10000, -460000, 30000}},
                              {12000}};
// X carries 0x08 for diameter values and C 0x01 for a rotary axis, whose limits are set so wide
// that they hardly bound it.
const PathShape lathe_shape = {{{'X', 0x08, 300000, -5000, 24000},
                                {'Z', 0x00, 650000, -10000, 30000},
                                {'C', 0x01, 99999999, -99999999, 36000}},
                               {4500, 6000}};
const PathShape sub_lathe_shape = {
    {{'X', 0x08, 200000, -5000, 20000}, {'Z', 0x00, 400000, -10000, 24000}}, {6000}};
// No spindles: the system information reports 0, while the per-spindle parameters still get two
// zero values.
const PathShape loader_shape = {{{'X', 0x00, 1500000, 0, 120000}, {'Z', 0x00, 800000, 0, 90000}},
                                {}};

// Gives one value per axis in the order of the shape, widened to int32_t whatever f returns; the
// name 'X' becomes 88 for parameter 1020.
template <class F>
std::vector<int32_t> each_axis(const PathShape& s, F f) {
  std::vector<int32_t> v;
  for (const Axis& a : s.axes) v.push_back(f(a));
  return v;
}

// Per-spindle parameters have at least two values, even on a path with one spindle or none: the
// mill gets {0, 0} for value 0.
std::vector<int32_t> each_spindle(const PathShape& s, int32_t value) {
  return std::vector<int32_t>(std::max<size_t>(2, s.spindle_max.size()), value);
}

void shape_info(SystemInfo& info, const PathShape& s) {
  info.controlled_axes = static_cast<uint16_t>(s.axes.size());
  // Two characters packed with the first in the low byte: three axes give 0x20 | 0x33 << 8 =
  // 0x3320, which is " 3" in memory with the low byte first. The sum yields a digit only up to
  // nine axes.
  info.axes_text = static_cast<uint16_t>(' ' | ('0' + s.axes.size()) << 8);
  info.spindles = static_cast<uint16_t>(s.spindle_max.size());
}

// The parameters the open, the core's caches and the name readers read, with values a machine
// of this shape would have.
void add_params(PathData& d, const PathShape& s) {
  using K = ValueKind;
  std::vector<int32_t> spindle_max = s.spindle_max;
  // Pads with zeros to two spindles, to match each_spindle: {12000} becomes {12000, 0}, and the
  // lathe's {4500, 6000} stays as it is.
  spindle_max.resize(std::max<size_t>(2, spindle_max.size()), 0);
  const std::vector<ParamSpec> params = {
      {.number = 0, .type = type_bit, .setting = true, .values = {0x0a}},
      {.number = 1001, .type = type_bit, .values = {0x00}},
      {.number = 1004, .type = type_bit, .values = {0x00}},
      {.number = 1006,
       .type = type_bit,
       .kind = K::per_axis,
       .values = each_axis(s, [](const Axis& a) { return a.kind_bits; })},
      {.number = 1020,
       .type = type_byte,
       .kind = K::per_axis,
       .values = each_axis(s, [](const Axis& a) { return a.name; })},
      {.number = 1320,
       .type = type_long,
       .kind = K::per_axis,
       .values = each_axis(s, [](const Axis& a) { return a.limit_plus; })},
      {.number = 1321,
       .type = type_long,
       .kind = K::per_axis,
       .values = each_axis(s, [](const Axis& a) { return a.limit_minus; })},
      {.number = 1420,
       .type = type_long,
       .kind = K::per_axis,
       .values = each_axis(s, [](const Axis& a) { return a.rapid; })},
      {.number = 1422, .type = type_long, .values = {10000}},
      {.number = 3131,
       .type = type_byte,
       .kind = K::per_axis,
       .values = each_axis(s, [](auto&) { return 0; })},
      {.number = 3701, .type = type_bit, .values = {0x00}},
      {.number = 3702, .type = type_bit, .values = {0x00}},
      {.number = 3772, .type = type_long, .kind = K::per_spindle, .values = spindle_max},
      {.number = 4014, .type = type_bit, .kind = K::per_spindle, .values = each_spindle(s, 0)},
      {.number = 8100, .type = type_bit, .values = {0x00}},
      {.number = 9920, .type = type_bit, .values = {0x00}},
      {.number = 9964, .type = type_bit, .values = {0x00}},
      {.number = 9968, .type = type_byte, .values = {0x01}},  // bit 0: the optional functions
      {.number = 9985, .type = type_byte, .values = {0x00}},
  };
  // set_param replaces an entry with the same number, so a value set here gives way to a later
  // set_param, as 9985 does in the loader preset.
  for (const ParamSpec& p : params) d.set_param(p);
}

// Servo position deviation and motor temperature by axis, and the status byte the core locates.
void add_diagnosis(PathData& d, const PathShape& s) {
  const std::vector<int32_t> deviation = {12, -4, 7, 3, -1, 2, 0, 5};
  const std::vector<int32_t> temperature = {38, 41, 36, 35, 39, 40, 37, 36};
  // The first n of the eight values are taken, so a path with three axes gets deviations 12, -4
  // and 7 and temperatures 38, 41 and 36.
  const auto n = static_cast<std::ptrdiff_t>(s.axes.size());
  d.set_diag({.number = 300,
              .type = type_long,
              .per_axis = true,
              .values = {deviation.begin(), deviation.begin() + n}});
  d.set_diag({.number = 308,
              .type = type_byte,
              .per_axis = true,
              .values = {temperature.begin(), temperature.begin() + n}});
  // With bit 7 clear, sampling_options_of records false for the path's spindle channels, unless
  // something replaces this entry later.
  d.set_diag({.number = 400, .type = type_bit, .values = {0x00}});
}

// Signal areas G, F, Y, X, R and D, X (inputs) and F (CNC status) read-only, with a few input
// and status bytes set so that a reader sees more than zeros.
void add_pmc(PathData& d) {
  // Each entry is the letter, the first number, the count of bytes and whether it is read-only; G
  // with 0 and 768 covers G0 to G767.
  d.pmc_areas = {{'G', 0, 768, false}, {'F', 0, 768, true},   {'Y', 0, 128, false},
                 {'X', 0, 128, true},  {'R', 0, 8000, false}, {'D', 0, 3000, false}};
  // Bytes follow on from the given number: the ninth G byte, 0x04, is G8 with bit 2 set, and 0x81
  // at X0 sets bits 0 and 7.
  d.pmc_bytes = {
      {'X', 0, {0x81, 0x00, 0x24, 0x00, 0x00, 0x10, 0x00, 0x03}},
      {'F', 0, {0xa0, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01}},
      {'G', 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}},
      {'Y', 0, {0x01, 0x00, 0x00, 0x80}},
  };
}

// The program texts start at the O line and end with the closing %. The opening % is not part of
// them; first_program_text puts it in front when the CNC sends a program.
const char* mill_program =
    "O0001\nG90G54G00X0Y0\nS1200M03\nG43H01Z50.\nG01Z-5.F200\nX100.\nY50.\nX0\nY0\n"
    "G00Z50.\nM05\nM30\n%";
// A plate cut out on the laser: pierce, cut a square with its corners, beam off.
const char* laser_program =
    "O3000(PLATE 100X100)\nG90G92X0Y0\nG00X10.Y10.\nM103\nG01X110.F3000\nY110.\nX10.\nY10.\n"
    "M105\nM30\n%";
const char* drill_program = "O1000\nG81X20.Y20.Z-12.R2.F150\nX40.\nX60.\nG80\nM99\n%";
const char* lathe_program =
    "O0002\nG50S3000\nT0101\nG96S180M03\nG00X52.Z2.\nG01Z-40.F0.25\nX60.\nG00X200.Z200.\n"
    "M05\nM30\n%";
const char* sub_program = "O0003\nT0202\nG97S1500M03\nG00X30.Z1.\nG01Z-20.F0.1\nG00X100.\nM30\n%";

// The image must already have path p, because its system information is written here. The call
// also creates the path's PathData, so it has to come before m.path(p), which throws for a path
// that is not there.
void fill_path(Machine& m, uint16_t p, const PathShape& s, bool own_pmc) {
  shape_info(m.image.path(p).info(), s);
  PathData& d = m.paths[p];
  add_params(d, s);
  add_diagnosis(d, s);
  // Without areas of its own the path is passed over by the PMC part of Machine::build and gets no
  // PMC message handlers.
  if (own_pmc) add_pmc(d);
}

}  // namespace

// The name must match exactly, case included; an unknown name gives nullopt and does not throw, so
// the caller decides what to do.
std::optional<Preset> preset_named(std::string_view name) {
  for (const PresetInfo& p : preset_table)
    if (name == p.name) return p.kind;
  return std::nullopt;
}

const char* preset_name(Preset kind) { return info_of(kind).name; }

const char* preset_description(Preset kind) { return info_of(kind).description; }

// ----- PathData -----

ParamSpec* PathData::param(uint16_t number) {
  for (ParamSpec& p : params)
    if (p.number == number) return &p;
  return nullptr;
}

DiagSpec* PathData::diag(uint16_t number) {
  for (DiagSpec& d : diagnosis)
    if (d.number == number) return &d;
  return nullptr;
}

// Keeps one entry per number. An existing entry is overwritten as a whole and keeps its place in
// the list: fields that decl leaves out go back to their defaults and are not merged with the old
// ones.
ParamSpec& PathData::set_param(ParamSpec decl) {
  if (ParamSpec* p = param(decl.number)) return *p = std::move(decl);
  return params.emplace_back(std::move(decl));
}

DiagSpec& PathData::set_diag(DiagSpec decl) {
  if (DiagSpec* d = diag(decl.number)) return *d = std::move(decl);
  return diagnosis.emplace_back(std::move(decl));
}

// The counterpart of set_param for data that must not override: an entry already declared wins and
// decl is dropped. The returned reference is then the existing entry, whose values may differ from
// those passed in.
ParamSpec& PathData::default_param(ParamSpec decl) {
  if (ParamSpec* p = param(decl.number)) return *p;
  return params.emplace_back(std::move(decl));
}

DiagSpec& PathData::default_diag(DiagSpec decl) {
  if (DiagSpec* d = diag(decl.number)) return *d;
  return diagnosis.emplace_back(std::move(decl));
}

// A program with the same number is removed and the new one goes to the end, so replacing can
// change the order. With programs 1 and 1000, setting 1 again leaves 1000 first, and
// first_program_text then sends 1000.
void PathData::set_program(ProgramSpec decl) {
  std::erase_if(programs, [&](const ProgramSpec& p) { return p.number == decl.number; });
  programs.push_back(std::move(decl));
}

// Finds the area that holds all n bytes from number on, or gives null. A range that runs from one
// declared area into another matches neither.
const PmcArea* PathData::pmc_area(char letter, uint16_t number, uint32_t n) const {
  for (const PmcArea& a : pmc_areas) {
    // The end is exclusive: in the G area of 768 bytes, number 766 with n = 2 ends at 768 and
    // fits, while n = 3 ends at 769 and does not.
    if (a.letter == letter && number >= a.first &&
        uint32_t{number} + n <= uint32_t{a.first} + a.count)
      return &a;
  }
  return nullptr;
}

// The mask 0x20 is bit 5. A path without parameter 9985, or with an empty value list, counts as
// not using 8-digit numbers.
bool eight_digit_tool_life(const PathData& d) {
  for (const ParamSpec& p : d.params)
    if (p.number == 9985) return !p.values.empty() && (p.values[0] & 0x20) != 0;
  return false;
}

// ----- Machine -----

PathData& Machine::path(uint16_t p) {
  // Uses find because operator[] would add an empty path for a wrong number; here the mistake
  // throws.
  auto it = paths.find(p);
  if (it == paths.end()) throw std::out_of_range("no such path in the machine");
  return it->second;
}

const PathData& Machine::path(uint16_t p) const {
  auto it = paths.find(p);
  if (it == paths.end()) throw std::out_of_range("no such path in the machine");
  return it->second;
}

// Works on a copy of the image and leaves the Machine unchanged, so it can be called again, also
// after more declarations. For each path the steps go from the declared lists through the builder
// functions to the raw bytes, and each step sees what the earlier ones laid out.
CncImage Machine::build() const {
  CncImage cnc = image;
  for (const auto& [p, d] : paths) {
    // A path that declares nothing of a kind skips that builder and keeps what the base image
    // holds there.
    if (!d.params.empty()) {
      ParamBuilder params(cnc, p);
      for (const ParamSpec& s : d.params) params.add(s);
      params.build();
    }
    if (!d.diagnosis.empty()) {
      DiagBuilder diagnosis(cnc, p);
      for (const DiagSpec& s : d.diagnosis) diagnosis.add(s);
      diagnosis.build();
    }
    if (!d.pmc_areas.empty()) {
      PmcBuilder pmc(cnc, p);
      // The areas are declared before the bytes that belong in them.
      for (const PmcArea& a : d.pmc_areas) pmc.area(a.letter, a.first, a.count, a.read_only);
      for (const PmcBytes& b : d.pmc_bytes) pmc.set_bytes(b.letter, b.number, b.bytes);
    }
    if (!d.programs.empty()) {
      ProgramBuilder programs(cnc, p);
      // The slot and chunk settings are made before the first program is added; when they are not
      // given, the builder's own choice stands.
      if (d.program_slots) programs.slots(*d.program_slots);
      if (d.program_chunks) programs.memory_chunks(*d.program_chunks);
      for (const ProgramSpec& s : d.programs) programs.add(s);
      programs.build();
      // These functions get the builder after build(), when the programs are laid out. They do not
      // run for a path without programs.
      for (const auto& f : d.with_programs) f(cnc, programs);
    }
    if (d.history) build_history(cnc, p, *d.history);
    d.offsets.build(cnc, p);
    {
      // The tool-life area takes the layout that parameter 9985 (bit 5: 8-digit tool numbers)
      // chooses as the path declares it at the end, whoever set it.
      ToolLifeData tool_life = d.tool_life;
      // The change goes into the local copy, as the declaration is const here; a shape that
      // already set eight_digit is overruled by the parameter.
      if (tool_life.shape) tool_life.shape->eight_digit = eight_digit_tool_life(d);
      build_tool_life(cnc, p, tool_life);
    }
    build_interference(cnc, p, d.interference);
    // The builder functions run in the order they were added and receive the whole PathData, so
    // they can follow other declarations of the path.
    for (const auto& f : d.builders) f(cnc, p, d);
    PathRef path = cnc.path(p);  // table bytes last: a scenario's bytes win
    for (const TableBytes& t : d.tables) {
      // First offset past the bytes: offset 4 with three bytes gives 7.
      const uint32_t end = t.offset + static_cast<uint32_t>(t.bytes.size());
      // The directory count is tested first, so entry_of is asked just for a number inside the
      // directory. A missing table is created large enough for the bytes even when the declared
      // size is smaller: size 0 and end 7 make a table of 7 bytes.
      if (t.table >= path.directory_count() || path.entry_of(t.table).size == 0)
        path.empty_table(t.table, std::max(t.size, end));
      // A table that already exists keeps its size, so bytes that would run past its end throw
      // before anything is written to it.
      if (path.entry_of(t.table).size < end) throw std::out_of_range("bytes beyond the table");
      path.table_bytes(t.table, t.offset, t.bytes);
    }
  }
  // Belongs to the machine and not to one path, so it is laid once, after all the paths.
  build_sram(cnc, sram);
  return cnc;
}

// Each case follows the same order: base image, path shapes, programs. The families' data comes
// after the switch, when the paths exist.
Machine make_machine(Preset kind) {
  Machine m;
  m.kind = kind;
  switch (kind) {
    case Preset::mill:
      // The image is assigned before fill_path, which writes the axis and spindle counts into it;
      // assigning it afterwards would lose them.
      m.image = CncImage::mill();
      fill_path(m, 1, mill_shape, true);
      m.path(1).programs = {
          {.number = 1, .text = mill_program, .modified = ProgramTime{2026, 3, 14, 9, 26}},
          {.number = 1000, .text = drill_program, .modified = ProgramTime{2025, 11, 2, 16, 5}}};
      break;
    case Preset::lathe:
      m.image = CncImage::lathe();
      fill_path(m, 1, lathe_shape, true);
      m.path(1).programs = {
          {.number = 2, .text = lathe_program, .modified = ProgramTime{2026, 1, 20, 7, 45}}};
      break;
    case Preset::two_path:
      m.image = CncImage::two_path();
      fill_path(m, 1, lathe_shape, true);
      fill_path(m, 2, sub_lathe_shape, false);  // path 2 uses path 1's PMC
      for (uint16_t p = 1; p <= 2; ++p) m.image.path(p).info().machine_type = two_chars("TT");
      m.path(1).programs = {
          {.number = 2, .text = lathe_program, .modified = ProgramTime{2026, 1, 20, 7, 45}}};
      m.path(2).programs = {
          {.number = 3, .text = sub_program, .modified = ProgramTime{2026, 1, 21, 13, 0}}};
      break;
    case Preset::loader:
      // The loader paths 5 and 6 get PMC areas of their own but no programs in this case.
      m.image = CncImage::with_loader(2);
      fill_path(m, 1, mill_shape, true);
      fill_path(m, 5, loader_shape, true);
      fill_path(m, 6, loader_shape, true);
      // 8-digit tool numbers in tool life management, with its extended group values.
      m.path(1).set_param({.number = 9985, .type = type_byte, .values = {0x20}});
      m.path(1).programs = {
          {.number = 1, .text = mill_program, .modified = ProgramTime{2026, 3, 14, 9, 26}}};
      break;
    case Preset::punch:
      m.image = CncImage::mill();
      // shape_info writes just the axis and spindle fields, so the machine type set here survives
      // fill_path.
      m.image.path(1).info().machine_type = two_chars(" P");
      fill_path(m, 1, mill_shape, true);
      m.path(1).programs = {
          {.number = 1000, .text = drill_program, .modified = ProgramTime{2025, 11, 2, 16, 5}}};
      break;
    case Preset::laser:
      m.image = CncImage::mill();
      m.image.path(1).info().machine_type = two_chars(" L");
      fill_path(m, 1, mill_shape, true);
      m.path(1).programs = {
          {.number = 3000, .text = laser_program, .modified = ProgramTime{2026, 2, 9, 11, 40}}};
      break;
  }
  // Each family adds the data its calls read here, one call each.
  add_state_data(m);
  add_param_diag_data(m);
  add_alarm_data(m);
  add_program_state_data(m);
  add_tool_life_data(m);
  add_macro_data(m);
  add_offset_data(m);
  add_history_data(m);
  add_dynamic_data(m);
  add_punch_data(m);
  add_tool_mgmt_data(m);
  add_pm_data(m);
  add_interference_data(m);
  add_cutting_condition_data(m);
  add_upload_data(m);
  add_dnc_data(m);
  add_transfer_ring_data(m);
  add_program_lock_data(m);
  add_offset_text_data(m);
  add_sequence_search_data(m);
  add_data_server_data(m);
  add_word_search_data(m);
  add_data_server_files_data(m);
  add_dtsv_data(m);
  add_ds_requests_data(m);
  add_download_data(m);
  add_option_sram_data(m);
  add_sram_data(m);
  add_option_board_data(m);
  add_from_data(m);
  add_pmc_memory_data(m);
  add_pmc_groups_data(m);
  add_pmc_message_data(m);
  add_pmc_profibus_data(m);
  add_pmc_alarm_data(m);
  add_pmc_params_data(m);
  add_sampling_data(m);
  add_waveform_data(m);
  add_servo_transfer_data(m);
  add_graphics_data(m);
  add_remote_diagnosis_data(m);
  add_reserved_channel_data(m);
  add_operator_panel_data(m);
  add_comm_message_data(m);
  add_screen_data(m);
  add_laser_data(m);
  // The punch press waits in MDI mode and runs no program (its run mode byte laid last).
  if (kind == Preset::punch) m.path(1).tables.push_back({.table = 28, .offset = 0, .bytes = {0}});
  return m;
}

// What the CNC sends in an upload through the transfer ring: path 1's first program as NC text.
static std::string first_program_text(const Machine& machine) {
  // Looks the path up with find, so a machine without path 1, or with no programs on it, gives an
  // empty text and no exception.
  const auto it = machine.paths.find(1);
  if (it == machine.paths.end() || it->second.programs.empty()) return {};
  // Adds the opening % line that the stored texts lack: the mill sends "%", then "O0001" and so on
  // to its closing %.
  return "%\n" + it->second.programs.front().text;
}

// The option board's disk: the board's files, with the machine's host behind it.
static std::shared_ptr<DataServerFiles> option_board_disk(const Machine& machine) {
  // Both sources are optional. With neither, the result is still a disk object, just an empty one,
  // so callers need no null test.
  DataServerDisk disk;
  if (machine.data_server_disk) disk.host_files = machine.data_server_disk->host_files;
  if (machine.option_board)
    for (const auto& [name, bytes] : machine.option_board->files)
      disk.directories["/"].push_back(
          {.name = name, .size = static_cast<uint32_t>(bytes.size()), .data = bytes});
  return std::make_shared<DataServerFiles>(std::move(disk));
}

// When the system area names an option board, the cnc_dtsv* commands reach that board's block:
// a data server of its own serves them there, on the disk the board's transfer channels use.
static void install_board_data_server(DataServerCnc& ds, BusMemory& mem, const Machine& machine,
                                      std::shared_ptr<DataServerFiles> disk) {
  const DataServerLayout& board0 = ds.layout();
  const std::optional<DirectoryEntry> block = board_block_in(mem, board0.system_area, board0.block);
  // Nothing to add when no block is found, or when it is the one ds already serves: a second
  // server there would handle the same commands twice.
  if (!block || (block->space == board0.block.space && block->address == board0.block.address))
    return;
  // The copy keeps the rest of the first server's layout; just the block and the channels differ.
  DataServerLayout layout = board0;
  layout.block = *block;
  layout.channels = 0;  // the board's channels are the option board's own
  auto board = std::make_shared<DataServerCnc>(mem, layout);
  install_dtsv_handlers(*board, std::move(disk), machine.dtsv_server.value_or(DtsvDecl{}));
  // The local pointer ends with this function, so the board's server is handed to ds to hold.
  ds.keep(board);
}

// The sampling side of the machine: bit 7 of each path's diagnosis 400 decides its spindle
// channels' words per sample.
static SamplingOptions sampling_options_of(const Machine& machine) {
  // A path without the diagnosis entry, or with an empty one, gets no record at all, which differs
  // from false: the value 0x80 records true and 0x00 records false.
  SamplingOptions options;
  for (const auto& [p, data] : machine.paths) {
    for (const DiagSpec& d : data.diagnosis)
      if (d.number == sampling::spindle_diag && !d.values.empty())
        options.spindle_bit[p] = (d.values[0] & 0x80) != 0;
  }
  return options;
}

// Reads the declarations and leaves the Machine unchanged. Several steps pass an object on to
// later ones (typed, upload, board_disk, channel), so those must keep their order.
void install_handlers(const Machine& machine, CncServer& server, BusMemory& mem) {
  // Each family installs its request handlers here, one call each.
  install_state_handlers(server, mem, state_identity(state_preset_of(machine)));
  install_param_write_handlers(server, mem);
  install_alarm_handlers(server, mem, 1);  // the operator answers option messages with 1
  install_program_state_handlers(
      server, mem,
      {.programs = program_state_programs(state_preset_of(machine)), .acknowledge_resets = true});
  install_tool_life_handlers(server, mem, tool_life_shapes(machine));
  install_macro_handlers(server, mem);
  install_offset_handlers(server, mem);
  install_history_handlers(server, mem);
  install_dynamic_handlers(server, mem, std::make_shared<FeedbackAnswer>(machine.feedback));
  install_punch_handlers(server, mem);
  install_laser_handlers(server, mem);
  {
    std::map<uint16_t, ToolMgmtData> tools;
    for (const auto& [p, data] : machine.paths) tools[p] = data.tool_mgmt;
    install_tool_mgmt_handlers(server, mem, tools);
  }
  install_pm_handlers(server, mem);
  install_interference_handlers(server, mem);
  // The texts of CNC data by type, shared by the typed download and the data upload.
  const auto typed = std::make_shared<TypedTexts>(machine);
  install_download_handlers(server, mem, machine, typed);
  install_program_edit_handlers(server, mem);
  // The result is kept because the program line handlers work with the same upload object.
  auto upload =
      install_upload_handlers(server, mem, {.programs = upload_programs(machine), .typed = typed});
  install_program_lines_handlers(server, mem, upload);
  {
    std::vector<uint16_t> paths;
    for (const auto& [p, data] : machine.paths) paths.push_back(p);
    install_dnc_handlers(server, mem, paths);
  }
  install_transfer_ring_handlers(server, mem, first_program_text(machine));
  install_program_lock_handlers(server, mem);
  // Made outside the data server branch because two places use it: the board's own data server and
  // the option board handlers. Sharing one object lets both work on the same files.
  const std::shared_ptr<DataServerFiles> board_disk = option_board_disk(machine);
  // A null result skips the whole data server side, including the board's own server, which needs
  // ds for its layout.
  if (auto ds = install_data_server_handlers(server, mem)) {
    // One disk for the commands, the transfers of channel 1, the CNC's own transfers between
    // program memory and the disk, and the cnc_dtsv* side.
    auto files = data_server_files_of(machine);
    // files can be null; this step is then left out, while the channel and cnc_dtsv* handlers
    // below are still installed and receive the null pointer.
    if (files) DataServerFiles::install(files, *ds);
    auto channel = install_ds_channel_handlers(*ds, mem, files);
    // Takes the channel made just before, so that requests and transfers work through the same
    // one.
    install_ds_request_handlers(server, mem, ds, channel);
    install_dtsv_handlers(*ds, files, machine.dtsv_server.value_or(DtsvDecl{}));
    install_board_data_server(*ds, mem, machine, board_disk);
  }
  install_ethernet_board_handlers(server, mem);
  install_sram_handlers(server, machine.sram.statuses);
  if (machine.option_board) install_option_board_handlers(mem, board_disk);
  install_from_handlers(mem, machine.from_modules);
  // The returned pointer can be dropped: the write hook holds the handlers. Without table 348 on
  // path 1 the call installs nothing.
  install_profibus_handlers(mem);
  install_servo_transfer_handlers(server, mem, machine.servo_transfer);
  install_graphics_handlers(server, mem, machine.graphics);
  install_remote_diagnosis_handlers(server, mem, machine.remote_blocks);
  install_reserved_channel_handlers(server, mem);
  install_operator_panel_handlers(server, mem);
  install_comm_message_handlers(server, mem);
  // The ladder takes the messages of channel 48 and sends each back on channel 32.
  for (const auto& [p, data] : machine.paths)
    if (!data.pmc_areas.empty()) install_pmc_message_handlers(mem, p, /*echo=*/true);
  install_sampling_handlers(server, mem, sampling_options_of(machine));
  install_waveform_handlers(server, mem, waveform_recordings(machine));
  install_screen_handlers(server, mem, machine.screens);
  // The machine's own answers by code are registered after the handlers of all the families.
  for (const auto& [code, answer] : machine.answers) server.answer(code, answer);
}

}  // namespace kelvo::sim
