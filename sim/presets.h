// Machines that look real: the presets kelvo-sim serves and the demo shows (a machining centre, a
// lathe, a two-path lathe, a machining centre with two loader paths, a punch press, a laser), kept as declarations that
// the sim builders turn into a CncImage at the end. Presets, families and scenario files all add
// to the same declarations, so a parameter is stated once however many of them touch it.
//
//   sim::Machine m = sim::make_machine(sim::Preset::lathe);
//   m.path(1).set_param({.number = 1320, .type = 3, .kind = sim::ValueKind::per_axis,
//                        .values = {250000, 0, 0}});
//   m.answers[1234] = sim::Answer::fail(5);
//   server = &simulator.add_cnc(0, m.build());
//   sim::install_handlers(m, *server, board.node(0));
//
// A family adds the data its calls read with one call in make_machine
// (add_<family>_data(machine)) and its CNC-side request handlers with one call in
// install_handlers (install_<family>_handlers(server, mem, ...)).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/data_server_files.h"
#include "sim/download_handlers.h"
#include "sim/dtsv_handlers.h"
#include "sim/dynamic_handlers.h"
#include "sim/from_data.h"
#include "sim/graphics_handlers.h"
#include "sim/history_data.h"
#include "sim/interference_data.h"
#include "sim/offset_data.h"
#include "sim/option_sram_data.h"
#include "sim/option_board_data.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "sim/remote_diagnosis_handlers.h"
#include "sim/servo_transfer_handlers.h"
#include "sim/screens_handlers.h"
#include "sim/sram_data.h"
#include "sim/tool_life_data.h"
#include "sim/tool_mgmt_data.h"
#include "sim/waveform_data.h"

namespace kelvo::sim {

enum class Preset : uint8_t { mill, lathe, two_path, loader, punch, laser };

std::optional<Preset> preset_named(std::string_view name);  // "mill", "lathe", ...
const char* preset_name(Preset kind);
const char* preset_description(Preset kind);  // "mill, 1 path"

// Parameter types of ParamSpec and DiagSpec.
inline constexpr uint8_t type_bit = 0, type_byte = 1, type_word = 2, type_long = 3;

struct PmcArea {
  char letter;
  uint16_t first;
  uint16_t count;
  bool read_only;  // an input or status area: the CNC sets it, applications cannot write it
};

struct PmcBytes {
  char letter;
  uint16_t number;
  std::vector<uint8_t> bytes;
};

struct TableBytes {
  uint16_t table;
  uint32_t offset;
  std::vector<uint8_t> bytes;
  uint32_t size = 0;  // the room of the table when the path lacks it (at least offset + bytes)
};

// An operator message of a kind 0 to 3 (sim/alarm_data.h lays them out).
struct OperatorMessage {
  uint16_t kind = 0;
  uint16_t number = 0;
  std::string text;
};

// An alarm the CNC has now (sim/alarm_data.h lays it out): its number, the axes it concerns
// (bit k: axis k + 1; overtravel alarms) and its text.
struct ActiveAlarm {
  uint16_t number = 0;
  uint8_t axes = 0;
  std::string text;
};

// What one path holds beyond its bare image.
struct PathData {
  std::vector<ParamSpec> params;
  std::vector<DiagSpec> diagnosis;
  std::vector<ProgramSpec> programs;
  // Program memory's directory slots and chunks, when they differ from the program builder's.
  std::optional<uint16_t> program_slots;
  std::optional<uint32_t> program_chunks;
  std::vector<PmcArea> pmc_areas;  // empty: no PMC of its own (paths 2 to 4 use path 1's)
  std::vector<PmcBytes> pmc_bytes;
  std::vector<TableBytes> tables;
  OffsetDecls offsets;  // tool offsets and work zero offsets
  // Tool life management: its groups, laid in by build().
  ToolLifeData tool_life;
  std::vector<OperatorMessage> operator_messages;
  // The alarms the CNC has now; when given they replace the preset's.
  std::optional<std::vector<ActiveAlarm>> alarms;
  // Run on the built image once the programs are laid out (to record where a program lies).
  std::vector<std::function<void(CncImage&, const ProgramBuilder&)>> with_programs;
  // Run on the built image after the programs and before the table bytes, with the path's
  // declarations (a family that lays out several tables from declarations at once).
  std::vector<std::function<void(CncImage&, uint16_t path, const PathData&)>> builders;
  // The histories (sim/history_data.h), laid when given.
  std::optional<HistoryData> history;
  // Tools, magazines and tool geometry the CNC holds (served by the tool management handlers).
  ToolMgmtData tool_mgmt;
  // The interference check sets of a two-path machine (tables 257 and 258).
  InterferenceData interference;
  // NC texts of CNC data by data type (not 0, programs, nor 18, fixture offsets), which a data
  // upload gives and a typed download replaces (sim/typed_texts.h).
  std::map<int16_t, std::string> typed_texts;
  // The C executor's and the FL-net interface's SRAM (path 1's declaration, laid once for the
  // CNC; sim/option_sram_data.h).
  OptionSramDecl option_sram;
  // The waveform diagnosis tables (sim/waveform_data.h), laid when given.
  std::optional<WaveformData> waveform;

  ParamSpec* param(uint16_t number);  // null when not declared
  DiagSpec* diag(uint16_t number);
  ParamSpec& set_param(ParamSpec decl);  // replaces a declaration of the same number
  DiagSpec& set_diag(DiagSpec decl);
  // A family's default: declared only when the path declares no such number yet; answers the
  // path's declaration.
  ParamSpec& default_param(ParamSpec decl);
  DiagSpec& default_diag(DiagSpec decl);
  void set_program(ProgramSpec decl);
  // The PMC area of `letter` that holds numbers [number, number + n), or null.
  const PmcArea* pmc_area(char letter, uint16_t number, uint32_t n) const;
};

// Whether the path's parameter 9985 (bit 5) asks for 8-digit tool numbers in tool life
// management.
bool eight_digit_tool_life(const PathData& d);

struct Machine {
  Preset kind = Preset::mill;
  CncImage image;                      // the bare machine: paths, tables, system information
  std::map<uint16_t, PathData> paths;  // one for every path of the image
  std::map<uint16_t, Answer> answers;  // canned answers by request code
  FeedbackAnswer feedback;             // how the servo feedback handshake is answered
  DownloadOptions download;            // how the CNC takes the download ring
  std::optional<DataServerDisk> data_server_disk;  // the data server's disk and host
  SramData sram;                                   // SRAM areas, status texts, backup state
  std::optional<OptionBoardDecl> option_board;     // an option board's data server
  std::vector<FromModule> from_modules;            // the FROM modules and their files
  std::optional<DtsvDecl> dtsv_server;             // its cnc_dtsv* side
  ServoTransferPlan servo_transfer;                // the bytes the servo data transfer moves
  GraphicsPlan graphics;                           // the graphics command streams
  std::vector<RemoteBlock> remote_blocks;          // what remote diagnosis hands over
  ScreenDecl screens;                              // display modes and language

  PathData& path(uint16_t p);  // std::out_of_range when the image has no such path
  const PathData& path(uint16_t p) const;

  // The image with every declaration written into it by the builders.
  CncImage build() const;
};

Machine make_machine(Preset kind);

// The machine's request handlers and canned answers on its CNC's server, which serves `mem`.
void install_handlers(const Machine& machine, CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
