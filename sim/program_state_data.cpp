#include "sim/program_state_data.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "sim/presets.h"
#include "sim/program_builder.h"

namespace kelvo::sim {
namespace {

constexpr uint32_t modal_size = 3u * modal_stride;
constexpr uint32_t flag_word = 0xf6;

std::vector<uint8_t> le32(int32_t v) {
  std::vector<uint8_t> b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

std::vector<uint8_t> longs(const std::vector<int32_t>& values, size_t size) {
  std::vector<uint8_t> out(std::max<size_t>(size, 4 * values.size()));
  for (size_t i = 0; i < values.size(); ++i) std::memcpy(out.data() + 4 * i, &values[i], 4);
  return out;
}

// Table n of at least `size` bytes (a smaller one is made anew, zeroed).
void ensure_table(PathRef path, uint16_t n, uint32_t size) {
  if (path.entry_of(n).size < size) path.empty_table(n, size);
}

}  // namespace

// ----- ModalArea -----

ModalArea::ModalArea(CncImage& image, uint16_t path, uint16_t block)
    : image_(&image), path_(path), block_(block) {
  PathRef p = image.path(path);
  ensure_table(p, 23, modal_size);
  p.config_word(0x10, modal_stride);
}

ModalArea& ModalArea::block(uint16_t b) {
  if (b > 2) throw std::out_of_range("modal block");
  block_ = b;
  return *this;
}

uint32_t ModalArea::block_address() const {
  return image_->path(path_).table_address(23) + uint32_t{block_} * modal_stride;
}

namespace {
void set_flag_bit(CncImage& image, uint32_t word, int n, bool on) {
  uint32_t v = image.peek32(CncImage::table_space, word);
  v = on ? (v | (1u << n)) : (v & ~(1u << n));
  image.poke32(CncImage::table_space, word, v);
}
}  // namespace

ModalArea& ModalArea::group(uint16_t g, uint8_t code, bool commanded) {
  image_->poke8(CncImage::table_space, block_address() + 154 + 2u * g, code);
  set_flag_bit(*image_, block_address() + flag_word, g + 1, commanded);
  return *this;
}

ModalArea& ModalArea::one_shot(uint8_t code, bool commanded) {
  image_->poke8(CncImage::table_space, block_address() + 152, code);
  set_flag_bit(*image_, block_address() + flag_word, 0, commanded);
  return *this;
}

ModalArea& ModalArea::value_at(uint32_t value_offset, uint32_t flag_offset, int32_t value,
                               uint8_t flag) {
  image_->poke32(CncImage::table_space, block_address() + value_offset,
                 static_cast<uint32_t>(value));
  image_->poke8(CncImage::table_space, block_address() + flag_offset, flag);
  return *this;
}

ModalArea& ModalArea::axis(uint16_t i, int32_t value, uint8_t flag) {
  return value_at(4u * i, 208u + i, value, flag);
}

ModalArea& ModalArea::extended(const std::vector<uint8_t>& codes, uint32_t commanded_bits) {
  PathRef p = image_->path(path_);
  constexpr uint16_t stride = 0x20;
  ensure_table(p, 260, 3 * stride);
  ensure_table(p, 261, 3 * stride);
  p.config_word(0xf8, stride).config_word(0xfc, static_cast<uint16_t>(codes.size()));
  for (size_t k = 0; k < codes.size(); ++k)
    p.table_word(260, block_ * stride + 2 * static_cast<uint32_t>(k), codes[k]);
  p.table_long(261, block_ * stride, commanded_bits);
  return *this;
}

// ----- executing program -----

void set_running_program(CncImage& image, uint16_t path, const RunningProgram& run) {
  PathRef p = image.path(path);
  ModalArea modal(image, path);
  auto number_bytes = [&](uint32_t n) {
    std::vector<uint8_t> b = le32(static_cast<int32_t>(n));
    if (!run.eight_digit) b.resize(2);
    b.resize(4);
    return b;
  };
  p.table(12, number_bytes(run.number)).table(13, number_bytes(run.main));
  const uint32_t block0 = modal.block_address();
  if (run.eight_digit) {
    image.poke32(CncImage::table_space, block0 + 100, run.number);
  } else {
    image.poke16(CncImage::table_space, block0 + 100, static_cast<uint16_t>(run.number));
  }
  image.poke16(CncImage::table_space, block0 + 250, run.reference);
  image.poke32(CncImage::table_space, block0 + 252, run.position);
  ensure_table(p, 28, 8);
  p.table_bytes(28, 0, {run.run_mode});
  // Table 139 holds the spindle configuration bytes too (46, 50, 169, 267): only byte 0 is set.
  ensure_table(p, 139, 0x120);
  p.table_bytes(139, 0, {run.t139});
  p.table(152, {run.t152}).table(153, {run.t153}).table(163, {0});
  // Pair 1 (154/155): the next block; pairs 2 and 3 (157/158, 160/161) for run mode 0; the
  // numbers of run modes 0 and 3 (162, 156).
  const std::vector<uint8_t> reference = {static_cast<uint8_t>(run.reference),
                                          static_cast<uint8_t>(run.reference >> 8)};
  p.table(154, reference).table(155, le32(static_cast<int32_t>(run.next_position)));
  p.table(157, reference).table(158, le32(static_cast<int32_t>(run.next_position)));
  p.table(160, reference).table(161, le32(static_cast<int32_t>(run.position)));
  p.table(156, number_bytes(run.number)).table(159, number_bytes(run.number));
  p.table(162, number_bytes(run.number));
  p.table(426, {2, 0, 1, 0});  // repeat counts: 2 of the current call, 1 of the outer one
}

void set_restart_info(CncImage& image, uint16_t path, const RestartInfo& info) {
  PathRef p = image.path(path);
  const std::vector<int32_t>* arrays[4] = {&info.first, &info.second, &info.third, &info.fourth};
  for (uint16_t i = 0; i < 4; ++i) {
    p.table(static_cast<uint16_t>(105 + i), {static_cast<uint8_t>(arrays[i]->size())});
    p.table(static_cast<uint16_t>(110 + i), longs(*arrays[i], 0x40));
  }
  p.table(109, le32(info.value));
  p.table(114, longs(info.positions, 0x40));
  ensure_table(p, 134, 4);
  p.table_bytes(134, 0, {static_cast<uint8_t>(info.second_positions ? 2 : 0)});
}

void set_clock(CncImage& image, uint16_t path, uint32_t date, uint32_t time) {
  std::vector<uint8_t> b = le32(static_cast<int32_t>(date));
  const std::vector<uint8_t> t = le32(static_cast<int32_t>(time));
  b.insert(b.end(), t.begin(), t.end());
  image.path(path).table(299, b);
}

// ----- presets -----

namespace {

struct PresetProgram {
  uint32_t number;
  std::string text;
  std::string before_current;  // the text before the current block
  std::string before_next;
};

PresetProgram program_of(StatePreset preset, uint16_t path) {
  const bool turning = preset == StatePreset::lathe || preset == StatePreset::two_path;
  if (path >= 5)
    return {9100, "O9100\nG00X0Z0\nG01X10.\nG01Z-5.\nG01X150.Z-50.F1000\nM30\n%",
            "O9100\nG00X0Z0\nG01X10.\nG01Z-5.\n",
            "O9100\nG00X0Z0\nG01X10.\nG01Z-5.\nG01X150.Z-50.F1000\n"};
  if (turning) {
    const uint32_t n = path == 2 ? 2002 : 2001;
    const std::string head = "O" + std::to_string(n) + "\n";
    return {n, head + "G50S2000\nG96S180M03\nG00X52.Z2.\nG01Z-12.5F0.2\nM30\n%",
            head + "G50S2000\nG96S180M03\nG00X52.Z2.\n",
            head + "G50S2000\nG96S180M03\nG00X52.Z2.\nG01Z-12.5F0.2\n"};
  }
  return {1234, "O1234\nG90G54G17\nG00X125.Y-43.5\nG43H1Z25.\nG01Z-2.F500\nM30\n%",
          "O1234\nG90G54G17\nG00X125.Y-43.5\nG43H1Z25.\n",
          "O1234\nG90G54G17\nG00X125.Y-43.5\nG43H1Z25.\nG01Z-2.F500\n"};
}

void add_modal(CncImage& image, uint16_t path, bool turning) {
  ModalArea modal(image, path);
  // Milling: G01 G17 G90 G94 G21 G40 G43 G80 G98 G54 G64; turning: G01 G97/G96 ... G99.
  const uint8_t mill[] = {1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t lathe[] = {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t* codes = turning ? lathe : mill;
  for (uint16_t g = 0; g < 16; ++g) modal.group(g, codes[g], g == 0);
  modal.value_at(52, 221, turning ? 200 : 500, 0x80);    // F
  modal.value_at(116, 237, turning ? 180 : 3000, 0x80);  // S
  modal.value_at(120, 238, 101, 0x80);                   // T
  modal.value_at(76, 227, 3, 0x80);                      // M
  modal.value_at(56, 222, 1, turning ? 0 : 0x80);        // H
  modal.axis(0, turning ? 52000 : 125000, 0xc0);
  modal.axis(1, turning ? -12500 : -43500, 0xc0);
  if (!turning) modal.axis(2, -2000, 0xc0);
}

}  // namespace

std::vector<uint32_t> program_state_programs(StatePreset preset) {
  std::vector<uint32_t> numbers;
  for (uint16_t path : {1, 2, 5}) numbers.push_back(program_of(preset, path).number);
  return numbers;
}

namespace {

// The running program's place, from the program memory as the builder laid it out.
void set_running(CncImage& image, uint16_t p, const PresetProgram& program,
                 const ProgramBuilder& programs) {
  RunningProgram run;
  run.number = run.main = program.number;
  run.reference = programs.first_chunk(program.number);
  run.position = static_cast<uint32_t>(programs.encode(program.before_current).size());
  run.next_position = static_cast<uint32_t>(programs.encode(program.before_next).size());
  set_running_program(image, p, run);
}

// Everything but the program memory and the running program.
void add_path_state(CncImage& image, uint16_t p, bool turning) {
  add_modal(image, p, turning && p < 5);
  set_restart_info(image, p,
                   {.first = {10, 20, 30},
                    .second = {5},
                    .third = {},
                    .fourth = {7},
                    .value = 1200,
                    .positions = {125000, -43500, 25000}});
  set_clock(image, p, 20261229, 93000);
  image.path(p).table(405, {0, 0, 0, 0});
  image.path(p).table(444, le32(42));
}

bool turning_preset(StatePreset preset) {
  return preset == StatePreset::lathe || preset == StatePreset::two_path;
}

}  // namespace

void add_program_state_data(CncImage& image, StatePreset preset) {
  for (uint16_t p = 1; p <= CncImage::max_paths; ++p) {
    if (!image.has_path(p)) continue;
    const PresetProgram program = program_of(preset, p);
    ProgramBuilder programs(image, p);
    programs.add(program.number, program.text).build();
    add_path_state(image, p, turning_preset(preset));
    set_running(image, p, program, programs);
  }
}

void add_program_state_data(Machine& machine) {
  const StatePreset preset = state_preset_of(machine);
  for (auto& [p, data] : machine.paths) {
    const PresetProgram program = program_of(preset, p);
    data.set_program({.number = program.number, .text = program.text});
    add_path_state(machine.image, p, turning_preset(preset));
    data.with_programs.push_back([p = p, program](CncImage& image, const ProgramBuilder& programs) {
      set_running(image, p, program, programs);
    });
  }
}

void declare_running_program(Machine& machine, uint16_t path, uint32_t number,
                             const std::string& text, uint32_t block) {
  // The text up to the start of line `block` + 1 (the number line is line 0), and one further.
  auto through = [&](uint32_t lines) {
    size_t at = 0;
    for (uint32_t i = 0; i < lines && at != std::string::npos; ++i) {
      at = text.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? text : text.substr(0, at);
  };
  const PresetProgram program{number, text, through(block + 1), through(block + 2)};
  PathData& data = machine.path(path);
  data.set_program({.number = number, .text = text});
  data.with_programs.push_back([path, program](CncImage& image, const ProgramBuilder& programs) {
    set_running(image, path, program, programs);
  });
}

}  // namespace kelvo::sim
