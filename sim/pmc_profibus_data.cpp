#include "sim/pmc_profibus_data.h"

#include <algorithm>
#include <stdexcept>

#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

namespace pb = profibus;

// The 64 KB area being laid.
struct Area {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(pb::area_size);
  void byte(uint32_t off, uint8_t v) { bytes.at(off) = v; }
  void word(uint32_t off, uint16_t v) {
    byte(off, static_cast<uint8_t>(v));
    byte(off + 1, static_cast<uint8_t>(v >> 8));
  }
  void dword(uint32_t off, uint32_t v) {
    word(off, static_cast<uint16_t>(v));
    word(off + 2, static_cast<uint16_t>(v >> 16));
  }
  void run(uint32_t off, const std::vector<uint8_t>& v) {
    if (off + v.size() > bytes.size()) throw std::out_of_range("PROFIBUS area");
    std::copy(v.begin(), v.end(), bytes.begin() + off);
  }
  void text(uint32_t off, const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i)
      byte(static_cast<uint32_t>(off + i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  // {size, letter, number} at off, off + 1, off + 2.
  void pmc(uint32_t off, const ProfibusPmc& p) {
    byte(off, p.size);
    byte(off + 1, static_cast<uint8_t>(p.letter));
    word(off + 2, p.number);
  }
};

const ProfibusPmc no_pmc{0, 'R', 0xffff};

void lay_bus_params(Area& a, uint32_t base, const ProfibusBoard& b) {
  a.byte(base + 3, b.station);
  a.byte(base + 2, b.rate);
  a.word(base + 4, 100);
  a.word(base + 6, 11);
  a.word(base + 8, 60);
  a.byte(base + 10, 1);
  a.dword(base + 12, b.rotation_time);
  a.byte(base + 17, 10);
  a.byte(base + 16, b.highest_station);
  a.byte(base + 19, 1);
  a.word(base + 20, 1);
  a.word(base + 22, 1);
  a.word(base + 24, 255);
  a.word(base + 32, 34);  // no extra bytes
}

void lay_kind0_slaves(Area& a, const ProfibusBoard& b) {
  const bool first =
      b.version.size() >= 1 && b.version[0] >= '0' && b.version[0] <= '9' &&
      (b.version[0] - '0') * 10 + (b.version.size() > 1 ? b.version[1] - '0' : 0) <= 7;
  const uint32_t user_room = first ? 32 : 206;
  const uint32_t slot = first ? pb::slave_params_short : pb::slave_params_long;
  for (uint16_t s = 0; s < pb::slave_count; ++s) {
    const uint32_t at = pb::config_addresses + 16u * s;
    a.pmc(at, no_pmc);
    a.pmc(at + 6, no_pmc);
    a.pmc(at + 12, no_pmc);
  }
  for (const ProfibusSlave& s : b.slaves) {
    if (s.slave >= pb::slave_count) throw std::out_of_range("PROFIBUS slave number");
    if (s.user.size() > user_room || s.config.size() > 126)
      throw std::length_error("PROFIBUS slave data too long");
    const uint32_t at = pb::slave_params + slot * s.slave;
    const auto user = static_cast<uint16_t>(s.user.size());
    a.word(at, s.active);
    a.word(at + 24, s.ident);
    for (uint32_t k = 20; k <= 23; ++k) a.byte(at + k, 1);
    a.word(at + 18, static_cast<uint16_t>(user + 9));
    a.run(at + 28, s.user);
    a.word(at + 28 + user_room, static_cast<uint16_t>(s.config.size() + 2));
    a.run(at + 30 + user_room, s.config);
    a.word(at + 164 + user_room, 2);
    const uint32_t ca = pb::config_addresses + 16u * s.slave;
    a.pmc(ca, s.input);
    a.pmc(ca + 6, s.output);
  }
}

// A slot's parameter set as an emptied slot has it (bytes + 8 to + 409).
void lay_slot_defaults(Area& a, uint32_t at) {
  a.word(at + 8, 36);
  a.byte(at + 11, 192);
  a.word(at + 24, 9);
  a.byte(at + 26, 10);
  a.byte(at + 27, 136);
  a.byte(at + 28, 55);
  a.byte(at + 29, 10);
  a.word(at + 30, 160);
  a.word(at + 240, 2);
  a.word(at + 370, 8);
  a.word(at + 378, 2);
}

void lay_kind1_slots(Area& a, const ProfibusBoard& b) {
  for (uint16_t s = 0; s < pb::slot_count; ++s) {
    const uint32_t at = pb::slots + pb::slot_size * s;
    a.byte(at, 0xff);
    a.byte(at + 2, 0xff);
    a.byte(at + 3, 0xff);
    a.byte(at + 4, 0);
    a.byte(at + 5, 'R');
    a.word(at + 6, 0xffff);
    lay_slot_defaults(a, at);
  }
  for (const ProfibusSlot& s : b.slots) {
    if (s.slot >= pb::slot_count) throw std::out_of_range("PROFIBUS slot number");
    if (s.data.size() > 128) throw std::length_error("PROFIBUS slot data too long");
    const uint32_t at = pb::slots + pb::slot_size * s.slot;
    a.byte(at, s.in_use ? 0 : 0xff);
    a.byte(at + 2, s.station);
    a.byte(at + 3, s.modules);
    a.pmc(at + 4, s.pmc);
    a.run(at + pb::slot_data, s.data);
  }
  if (b.dido.size() > pb::slot_count) throw std::length_error("PROFIBUS DI/DO table too long");
  for (uint16_t e = 0; e < pb::slot_count; ++e) {
    const uint32_t at = pb::dido + pb::dido_entry * e;
    if (e < b.dido.size()) {
      const ProfibusDido& d = b.dido[e];
      a.byte(at, d.station);
      a.byte(at + 1, d.index);
      a.pmc(at + 2, d.input);
      a.pmc(at + 6, d.output);
      a.byte(at + 10, d.length);
    } else {
      a.byte(at, 0xff);
      a.byte(at + 1, 0xff);
      a.pmc(at + 2, no_pmc);
      a.pmc(at + 6, no_pmc);
      a.byte(at + 10, 0);
    }
    a.byte(at + 11, 0xff);
  }
  a.byte(pb::dido_flag, b.dido_flag);
}

std::vector<uint8_t> software(const std::string& series, const std::string& version) {
  std::vector<uint8_t> t(8);
  for (size_t i = 0; i < 4 && i < series.size(); ++i) t[i] = static_cast<uint8_t>(series[i]);
  for (size_t i = 0; i < 2 && i < version.size(); ++i) t[4 + i] = static_cast<uint8_t>(version[i]);
  return t;
}

}  // namespace

void lay_profibus_board(CncImage& cnc, uint16_t path, const ProfibusBoard& b) {
  if (b.kind > 1) throw std::invalid_argument("PROFIBUS board kind is 0 or 1");
  Area a;
  a.byte(pb::kind_mark, b.kind_mark.value_or(b.kind == 1 ? 'X' : 0));
  // The board's own slave address.
  a.byte(pb::own_slave, b.own_input.size);
  a.byte(pb::own_slave + 1, static_cast<uint8_t>(b.own_input.letter));
  a.word(pb::own_slave + 2, b.own_input.number);
  a.byte(pb::own_slave + 4, b.own_output.size);
  a.byte(pb::own_slave + 5, static_cast<uint8_t>(b.own_output.letter));
  a.word(pb::own_slave + 6, b.own_output.number);
  a.byte(pb::own_slave + 8, b.own_station);
  lay_bus_params(a, b.kind == 0 ? pb::bus_kind0 : pb::bus_kind1, b);
  if (b.kind == 0) {
    lay_kind0_slaves(a, b);
    for (uint32_t i = 0; i < 3; ++i) a.byte(pb::status_kind0 + i, b.status[i]);
    a.byte(pb::status_kind0_fourth, b.status[3]);
    a.word(pb::status_word_kind0, b.status_word);
  } else {
    if (b.master)
      a.text(pb::kind1_master, b.master_software, 4),
          a.text(pb::kind1_master + 4, b.master_version, 2);
    if (b.slave)
      a.text(pb::kind1_slave, b.slave_software, 4), a.text(pb::kind1_slave + 4, b.slave_version, 2);
    for (uint32_t i = 0; i < 4; ++i) a.byte(pb::status_kind1 + i, b.status[i]);
    a.word(pb::status_word_kind1, b.status_word);
    lay_kind1_slots(a, b);
    a.byte(pb::indication, b.indication_flag);
    a.byte(pb::indication + 1, static_cast<uint8_t>(b.indication.letter));
    a.word(pb::indication + 2, b.indication.number);
    a.byte(pb::mode_current, b.mode);
  }
  const uint32_t address = cnc.alloc(pb::area_size);
  cnc.poke_bytes(CncImage::table_space, address, a.bytes);
  // The size word cannot say 64 KB: it says the most it can.
  cnc.path(path).entry(pb::area_table, 0xffff, CncImage::table_space, address);

  const std::string series =
      b.series.empty() ? (b.kind == 0 ? pb::kind0_series[0] : pb::kind1_series[0]) : b.series;
  cnc.path(path).table(pb::board_table, software(series, b.version));
  if (b.kind == 0) {
    if (b.master)
      cnc.path(path).table(pb::master_table, software(b.master_software, b.master_version));
    else
      cnc.path(path).absent(pb::master_table);
    // Without the slave function the table is there with a zero first byte.
    cnc.path(path).table(pb::slave_table, b.slave ? software(b.slave_software, b.slave_version)
                                                  : std::vector<uint8_t>(8));
  }
}

ProfibusBoard preset_profibus_board(uint8_t kind) {
  ProfibusBoard b;
  b.kind = kind;
  if (kind == 1) {
    b.slots = {{.slot = 0,
                .station = 5,
                .modules = 2,
                .pmc = {16, 'R', 1000},
                .data = {0x01, 0x02, 0x03, 0x04, 0x11, 0x12, 0x13, 0x14}},
               {.slot = 1,
                .station = 9,
                .modules = 1,
                .pmc = {8, 'R', 1100},
                .data = {0x21, 0x22, 0x23, 0x24}}};
    b.dido = {
        {.station = 5, .index = 0, .input = {2, 'X', 10}, .output = {2, 'Y', 10}, .length = 4},
        {.station = 5, .index = 1, .input = {2, 'X', 12}, .output = {2, 'Y', 12}, .length = 4},
        {.station = 9, .index = 0, .input = {4, 'X', 20}, .output = {4, 'Y', 20}, .length = 4}};
  } else {
    b.version = "09";
    b.slaves = {{.slave = 2,
                 .ident = 0x0a12,
                 .user = {0x00, 0x10},
                 .config = {0x13, 0x23},
                 .input = {2, 'X', 10},
                 .output = {2, 'Y', 10}},
                {.slave = 3,
                 .ident = 0x0b40,
                 .user = {},
                 .config = {0x31},
                 .input = {4, 'X', 20},
                 .output = {4, 'Y', 20}},
                {.slave = 4,
                 .active = 0,
                 .ident = 0x0c01,
                 .user = {0x80},
                 .config = {0x11},
                 .input = {1, 'X', 30},
                 .output = {1, 'Y', 30}}};
  }
  return b;
}

void add_pmc_profibus_data(Machine& m) {
  if (m.kind != Preset::mill && m.kind != Preset::lathe) return;
  const uint8_t kind = m.kind == Preset::mill ? 1 : 0;
  m.path(1).builders.push_back([kind](CncImage& cnc, uint16_t path, const PathData&) {
    lay_profibus_board(cnc, path, preset_profibus_board(kind));
  });
}

}  // namespace kelvo::sim
