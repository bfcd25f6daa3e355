// The laser values the CNC keeps one to a table (278 to 292), beside laser parameters, and its
// discharge block (table 429): masked records filled field by field, the comment text, the
// decimal stamps of the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/laser_values_data.h"
#include "tests/diagnosis/laser_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

namespace lv = sim::laser_values;

class LaserDataTest : public LaserTest {
 protected:
  // As open, with the machine's declarations changed before the image is built.
  void open_machine(sim::Preset preset, const std::function<void(sim::Machine&)>& change) {
    machine = sim::make_machine(preset);
    change(machine);
    cnc = machine.build();
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server, board_->node(0));
    h = open_handle();
    ASSERT_NE(h, 0);
  }
  void reopen_after() {
    cnc_freelibhndl(h);
    h = 0;
    server.reset();
    core::test::forget_node_caches();
  }
  // The library's reads of bytes of table n since the log was cleared.
  size_t reads_of_table(uint16_t n) {
    const sim::DirectoryEntry e = cnc.path(1).entry_of(n);
    const std::vector<sim::SimBoard::Access> log = board_->log();
    return static_cast<size_t>(
        std::count_if(log.begin(), log.end(), [&](const sim::SimBoard::Access& a) {
          return a.kind == sim::SimBoard::Access::Kind::Read &&
                 a.space == sim::entry_bus_space(e) && a.addr >= sim::entry_bus_address(e, 0) &&
                 a.addr < sim::entry_bus_address(e, e.size);
        }));
  }
  // How often the library read each byte of table n since the log was cleared.
  std::vector<int> byte_reads_of_table(uint16_t n) {
    const sim::DirectoryEntry e = cnc.path(1).entry_of(n);
    std::vector<int> reads(e.size, 0);
    for (const sim::SimBoard::Access& a : board_->log()) {
      if (a.kind != sim::SimBoard::Access::Kind::Read || a.space != sim::entry_bus_space(e))
        continue;
      for (uint32_t b = 0; b < a.size; ++b) {
        const uint32_t at = a.addr + b - sim::entry_bus_address(e, 0);
        if (at < e.size) ++reads[at];
      }
    }
    return reads;
  }
  int32_t value_of(uint16_t table) const { return preset.values.at(table); }

  const sim::LaserValues preset = sim::preset_laser_values();
};

TEST_F(LaserDataTest, EveryCallPutsThePresetsValuesInTheirPlaces) {
  open();
  kv_laser_actual actual;
  std::memset(&actual, 0x55, sizeof actual);
  ASSERT_EQ(cnc_rdlactnum(h, &actual), 0);
  EXPECT_EQ(actual.mask, 0x7);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(actual.values[k], value_of(289 + k)) << k;

  kv_laser_power power;
  std::memset(&power, 0x55, sizeof power);
  ASSERT_EQ(cnc_rdlpwrdat(h, &power), 0);
  EXPECT_EQ(power.mask, 0xf);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(power.words[k], value_of(278 + k)) << k;
  EXPECT_EQ(power.value, value_of(281));

  kv_laser_command command;
  std::memset(&command, 0x55, sizeof command);
  ASSERT_EQ(cnc_rdlcmddat(h, &command), 0);
  EXPECT_EQ(command.mask, 0x1ff);
  EXPECT_EQ(command.long_a, value_of(282));
  const int32_t words[] = {value_of(283), value_of(284), value_of(285), 2, 25, value_of(286), 120};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(command.words[k], words[k]) << k;  // 2, 25, 120: params
  EXPECT_EQ(command.long_b, value_of(287));
  EXPECT_EQ(static_cast<uint16_t>(command.reserved1), 0x5555u);  // bytes that carry nothing
  EXPECT_EQ(static_cast<uint16_t>(command.reserved2), 0x5555u);

  char comment[KV_LASER_COMMENT_SIZE];
  ASSERT_EQ(cnc_rdlcmmt(h, comment), 0);
  EXPECT_EQ(std::string(comment), preset.comment);

  int16_t error = 0;
  ASSERT_EQ(cnc_rdlerrz(h, &error), 0);
  EXPECT_EQ(error, value_of(lv::error_table));
  EXPECT_EQ(server->received(), 0u);
}

// On a machine that is no laser the five checked calls answer 1 with the mask 0 and nothing
// else of the record written, without reading a table or sending a request (the tables are
// there: a read of them would show).
TEST_F(LaserDataTest, AMachineThatIsNoLaserAnswersOneWithoutReadingATable) {
  open(sim::Preset::mill,
       [this](sim::CncImage& image) { sim::lay_laser_values(image, 1, preset); });
  struct Case {
    const char* name;
    int16_t (*call)(uint16_t, uint8_t*);
  };
  const Case cases[] = {
      {"rdlactnum",
       [](uint16_t h, uint8_t* b) {
         return cnc_rdlactnum(h, reinterpret_cast<kv_laser_actual*>(b));
       }},
      {"rdlpwrdat",
       [](uint16_t h, uint8_t* b) {
         return cnc_rdlpwrdat(h, reinterpret_cast<kv_laser_power*>(b));
       }},
      {"rdlcmddat",
       [](uint16_t h, uint8_t* b) {
         return cnc_rdlcmddat(h, reinterpret_cast<kv_laser_command*>(b));
       }},
      {"rdlcmmt",
       [](uint16_t h, uint8_t* b) { return cnc_rdlcmmt(h, reinterpret_cast<char*>(b)); }},
      {"rdlerrz",
       [](uint16_t h, uint8_t* b) { return cnc_rdlerrz(h, reinterpret_cast<int16_t*>(b)); }},
  };
  for (const Case& c : cases) {
    alignas(4) uint8_t record[32];
    std::memset(record, 0x55, sizeof record);
    board_->clear_log();
    EXPECT_EQ(c.call(h, record), 1) << c.name;
    const bool masked = c.name != std::string("rdlcmmt") && c.name != std::string("rdlerrz");
    EXPECT_EQ(record[0], masked ? 0 : 0x55) << c.name;
    EXPECT_EQ(record[1], masked ? 0 : 0x55) << c.name;
    EXPECT_TRUE(std::all_of(record + 2, record + sizeof record, [](uint8_t b) {
      return b == 0x55;
    })) << c.name;
    for (uint16_t n = lv::first_table; n <= lv::comment_table; ++n)
      EXPECT_EQ(reads_of_table(n), 0u) << c.name << " read table " << n;
  }
  EXPECT_EQ(server->received(), 0u);
}

// A table or parameter that is not there ends the read; what came before stays filled and the
// mask shows it, the missing parameter's bit included.
TEST_F(LaserDataTest, AMissingTableOrParameterEndsTheReadWithTheFieldsBeforeItKept) {
  {
    SCOPED_TRACE("table 290 absent");
    open(sim::Preset::laser, [](sim::CncImage& image) { image.path(1).absent(290); });
    kv_laser_actual actual;
    std::memset(&actual, 0x55, sizeof actual);
    EXPECT_EQ(cnc_rdlactnum(h, &actual), 6);
    EXPECT_EQ(actual.mask, 1);
    EXPECT_EQ(actual.values[0], value_of(289));
    EXPECT_EQ(static_cast<uint16_t>(actual.values[1]), 0x5555u);
    reopen_after();
  }
  {
    SCOPED_TRACE("table 281 absent");
    open(sim::Preset::laser, [](sim::CncImage& image) { image.path(1).absent(281); });
    kv_laser_power power;
    std::memset(&power, 0x55, sizeof power);
    EXPECT_EQ(cnc_rdlpwrdat(h, &power), 6);
    EXPECT_EQ(power.mask, 0x7);
    EXPECT_EQ(power.words[2], value_of(280));
    EXPECT_EQ(static_cast<uint32_t>(power.value), 0x55555555u);
    reopen_after();
  }
  {
    SCOPED_TRACE("no parameter 15135");
    open_machine(sim::Preset::laser, [](sim::Machine& m) {
      std::erase_if(m.path(1).params, [](const sim::ParamSpec& p) { return p.number == 15135; });
    });
    kv_laser_command command;
    std::memset(&command, 0x55, sizeof command);
    EXPECT_EQ(cnc_rdlcmddat(h, &command), -6);
    EXPECT_EQ(command.mask, 0x3f);
    EXPECT_EQ(command.long_a, value_of(282));
    EXPECT_EQ(command.words[2], value_of(285));
    EXPECT_EQ(command.words[3], 2);  // parameter 15100
    EXPECT_EQ(static_cast<uint16_t>(command.words[4]), 0x5555u);
    EXPECT_EQ(static_cast<uint16_t>(command.words[5]), 0x5555u);
    EXPECT_EQ(static_cast<uint32_t>(command.long_b), 0x55555555u);
    reopen_after();
  }
  {
    SCOPED_TRACE("tables from 285 on beyond the directory");
    open();
    mem().poke16(
        sim::window_space,
        sim::window_base + cnc.path(1).window_offset() + sim::window_header::directory_count, 285);
    kv_laser_command command;
    std::memset(&command, 0x55, sizeof command);
    EXPECT_EQ(cnc_rdlcmddat(h, &command), -7);
    EXPECT_EQ(command.mask, 0x7);
    EXPECT_EQ(command.words[1], value_of(284));
    int16_t error = 0x5555;
    EXPECT_EQ(cnc_rdlerrz(h, &error), -7);
    EXPECT_EQ(error, 0x5555);
  }
}

// The comment is copied up to its NUL; one that fills the caller's 25 bytes without one is cut
// to 24 characters and a NUL, and nothing is written past those 25 bytes.
TEST_F(LaserDataTest, TheCommentStopsAtItsNulOrIsCutToTheCallersRoom) {
  struct Case {
    const char* name;
    std::string table;  // the bytes of table 292
    int16_t expected;
    std::string text;
  };
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const Case cases[] = {
      {"24 characters and a NUL", letters.substr(0, 24) + '\0', 0, letters.substr(0, 24)},
      {"25 characters, no NUL", letters.substr(0, 25), 2, letters.substr(0, 24)},
      {"30 characters, no NUL", letters.substr(0, 30), 2, letters.substr(0, 24)},
      {"empty", std::string(25, '\0'), 0, ""},
      {"a 10-byte table without a NUL", letters.substr(0, 10), 2, letters.substr(0, 10)},
  };
  for (const Case& c : cases) {
    open(sim::Preset::laser, [&](sim::CncImage& image) {
      image.path(1).table(lv::comment_table, std::vector<uint8_t>(c.table.begin(), c.table.end()));
    });
    char buffer[40];
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(cnc_rdlcmmt(h, buffer), c.expected) << c.name;
    EXPECT_EQ(std::string(buffer), c.text) << c.name;
    EXPECT_TRUE(std::all_of(buffer + KV_LASER_COMMENT_SIZE, buffer + sizeof buffer,
                            [](char b) { return b == 0x55; }))
        << c.name << ": written past the caller's 25 bytes";
    reopen_after();
  }
  open(sim::Preset::laser, [](sim::CncImage& image) { image.path(1).absent(lv::comment_table); });
  char buffer[KV_LASER_COMMENT_SIZE];
  EXPECT_EQ(cnc_rdlcmmt(h, buffer), 6);
}

// Each value is one read at its table's place; a table the directory places in the CNC window
// (under the window space code) is read there.
TEST_F(LaserDataTest, AValueTableInTheCncWindowIsReadThereOnce) {
  open(sim::Preset::laser, [](sim::CncImage& image) {
    image.path(1).table_in_window(290, {0x34, 0x12});
    image.path(1).table_in_window(281, {0x78, 0x56, 0x34, 0x12});
  });
  board_->clear_log();
  kv_laser_actual actual{};
  ASSERT_EQ(cnc_rdlactnum(h, &actual), 0);
  EXPECT_EQ(actual.values[1], 0x1234);
  EXPECT_EQ(reads_of_table(290), 1u);
  EXPECT_EQ(reads_of_table(289), 1u);
  kv_laser_power power{};
  ASSERT_EQ(cnc_rdlpwrdat(h, &power), 0);
  EXPECT_EQ(power.value, 0x12345678);
  EXPECT_EQ(reads_of_table(281), 1u);
}

TEST_F(LaserDataTest, TheDischargeBlockSplitsItsStampsAndWidensItsValues) {
  sim::DischargeBlock d = sim::preset_discharge_block();
  d.kind = 2;
  d.date = 230415;
  d.time = 91505;
  d.words[3] = 0xfff0;
  d.value = 0xfffe;
  d.arrays[4][7] = 0x8001;
  d.arrays[0][0] = 7;
  open(sim::Preset::mill, [&](sim::CncImage& image) { sim::lay_discharge_block(image, 1, d); });
  board_->clear_log();
  kv_discharge_record r;
  std::memset(&r, 0x55, sizeof r);
  ASSERT_EQ(cnc_rddischarge(h, &r), 0);  // no laser check
  EXPECT_EQ(r.kind, 2);
  const int16_t date[] = {23, 4, 15}, time[] = {9, 15, 5};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(r.date[k], date[k]) << k;
    EXPECT_EQ(r.time[k], time[k]) << k;
  }
  EXPECT_EQ(r.words[0], d.words[0]);
  EXPECT_EQ(r.words[3], -16);
  EXPECT_EQ(static_cast<uint16_t>(r.reserved), 0x5555u);
  EXPECT_EQ(r.value, 0xfffeu);  // widened with zeros
  EXPECT_EQ(r.arrays[0][0], 7u);
  EXPECT_EQ(r.arrays[2][3], d.arrays[2][3]);
  EXPECT_EQ(r.arrays[4][7], 0x8001u);
  // Field by field, each byte once (the block's unaligned fields take several bus reads).
  const std::vector<int> reads = byte_reads_of_table(lv::discharge_table);
  ASSERT_EQ(reads.size(), lv::block_size);
  for (size_t b = 0; b < reads.size(); ++b) EXPECT_EQ(reads[b], 1) << "byte " << b;
  reopen_after();

  open(sim::Preset::mill);
  EXPECT_EQ(cnc_rddischarge(h, &r), 6);
}

}  // namespace
}  // namespace kelvo::diagnosis::test
