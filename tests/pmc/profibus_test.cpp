// The PROFIBUS-DP board calls: the board kind and version from its tables, the access check by
// operation class and function, the field mappings of the reads and writes, the write checks
// with their error numbers (nothing written when one fails), the DI/DO data bounded by the
// station's slot, the DI/DO table rebuilt by the slave identification write, and the mode write
// waiting for the board's answer on the fake clock.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/param_builder.h"
#include "sim/pmc_profibus_data.h"
#include "sim/pmc_profibus_handlers.h"
#include "tests/pmc/pmc_fixture.h"

namespace kelvo::pmc::test {
namespace {

namespace pb = sim::profibus;
using sim::ProfibusBoard;

// Board kind and firmware version together decide which calls pass and where the fields lie, so
// the tests start from one of these two presets and change single fields.
ProfibusBoard kind1() { return sim::preset_profibus_board(1); }
// The version picks the slave parameter layout in the tests below: "07" goes with the short slots
// and 32 bytes of user data, the default "09" with the long slots and 206 bytes.
ProfibusBoard kind0(const std::string& version = "09") {
  ProfibusBoard b = sim::preset_profibus_board(0);
  b.version = version;
  return b;
}

// Base of all the tests here. A test opens one board through open_board, or calls fresh() and then
// open_board for each case of a table, and afterwards compares what the library returned with the
// raw bytes in the board's area.
class Profibus : public PmcTest {
 protected:
  // The board on path 1 with PMC areas X0-127, Y0-127 and R0-1999, the optional calls open.
  void open_board(const ProfibusBoard& board,
                  const std::function<void(sim::CncImage&)>& after = nullptr) {
    sim::ParamBuilder params(cnc, 1);
    params.add({.number = 9968, .type = 1, .values = {0x01}});
    params.build();
    // The sizes matter to the limit checks further down: X127 and R1999 are the last valid
    // addresses, so X128 and R2000 must be refused as numbers, and a range that runs past them as
    // a size.
    pmc().area('X', 0, 128).area('Y', 0, 128).area('R', 0, 2000);
    sim::lay_profibus_board(cnc, 1, board);
    // The hook runs when the board is already laid out but the library is not yet open, so a case
    // can take away a table before anything has looked for it.
    if (after) after(cnc);
    open();
    handlers = sim::install_profibus_handlers(mem());
    // Drops the accesses made while opening, so that a test looking through the log sees just
    // those of its own calls.
    board_->clear_log();
  }

  // A new CNC for the next case of a table.
  void fresh() {
    // The handlers belong to the simulated memory of the case that is ending, so they are released
    // before the fixture is torn down.
    handlers.reset();
    TearDown();
    SetUp();
    // The image and the PMC setup are both replaced because open_board adds parameters, areas and
    // the board again. Without this, one case would inherit the tables or bytes changed by the
    // case before it.
    cnc = CncImage::mill();
    pmc_.reset();
  }

  // Looks the base up again on each call, so it follows the image that fresh() has put in place.
  // The offsets given to the helpers below count from here.
  uint32_t area() { return cnc.path(1).table_address(pb::area_table); }
  uint8_t at8(uint32_t off) { return mem().peek8(0, area() + off); }
  uint16_t at16(uint32_t off) { return mem().peek16(0, area() + off); }
  void set8(uint32_t off, uint8_t v) { mem().poke8(0, area() + off, v); }
  bytes at(uint32_t off, uint32_t n) {
    bytes b(n);
    mem().peek_bytes(0, area() + off, b.data(), n);
    return b;
  }
  // A copy of the whole board area. The check tests take one before a refused write and compare it
  // afterwards, which shows that no field ahead of the failing one was stored.
  bytes whole_area() { return at(0, pb::area_size); }
  int16_t error_number() {
    // Starts at -1 so that a call which leaves the record alone shows up as -1 and cannot pass for
    // error number 0.
    kv_pmc_detail_error d{-1, -1};
    EXPECT_EQ(pmc_getdtailerr(h, &d), 0);
    return d.number;
  }
  // Whether the library read any byte of [from, to) of the area.
  bool read_between(uint32_t from, uint32_t to) {
    for (const auto& a : board_->log())
      if (a.kind == sim::SimBoard::Access::Kind::Read && a.space == 0 &&
          a.addr + a.size > area() + from && a.addr < area() + to)
        return true;
    return false;
  }

  // Empty until open_board installs the handlers. The mode write test uses it to script the
  // board's answer and to see which commands arrived.
  std::shared_ptr<sim::ProfibusHandlers> handlers;
};

// ----- board kind and version -----

struct info_case {
  const char* name;
  ProfibusBoard board;
  std::function<void(sim::CncImage&)> after;
  int16_t rc;
  kv_prf_info info;
};

// Takes the board by value, so a case can change fields inside the table's initialiser without
// touching any other case.
ProfibusBoard with(ProfibusBoard b, const std::function<void(ProfibusBoard&)>& f) {
  f(b);
  return b;
}

// The expected functions value is a bit set: 1 for master, 2 for slave, 3 for both. A version of
// two digits gives the major number alone, as "07" gives 7 and 0, while a letter counts by its
// place in the alphabet, so "G3" gives 7 and 3.
TEST_F(Profibus, BoardKindVersionAndFunctions) {
  // The inner lambda copies the table number, since it is stored in the case list and runs long
  // after this call has returned.
  const auto absent = [](uint16_t t) { return [t](sim::CncImage& c) { c.path(1).absent(t); }; };
  // The series decides the kind first; the mark is consulted when the series is not known. Without
  // table 349 the call fails with 6, but without table 348 an unknown series still returns 0 and
  // reports the kind as -1.
  const std::vector<info_case> cases = {
      {"kind 1 by series", kind1(), nullptr, 0, {1, 9, 0, 3}},
      {"kind 0, second series, 07, master only",
       with(kind0("07"), [](auto& b) { b.series = pb::kind0_series[1], b.slave = false; }),
       nullptr,
       0,
       {0, 7, 0, 1}},
      {"kind 0, G3", kind0("G3"), nullptr, 0, {0, 7, 3, 3}},
      {"kind 1, slave only",
       with(kind1(), [](auto& b) { b.series = pb::kind1_series[1], b.master = false; }),
       nullptr,
       0,
       {1, 9, 0, 2}},
      {"no known series, mark X",
       with(kind0(), [](auto& b) { b.series = "QQ11", b.kind_mark = 'X'; }),
       nullptr,
       0,
       {1, 9, 0, 0}},
      {"no known series, mark 0",
       with(kind0(), [](auto& b) { b.series = "QQ11"; }),
       nullptr,
       0,
       {0, 9, 0, 3}},
      {"no known series, other mark",
       with(kind0(), [](auto& b) { b.series = "QQ11", b.kind_mark = 'Q'; }),
       nullptr,
       0,
       {-1, -1, -1, 0}},
      {"version neither digit nor letter",
       with(kind1(), [](auto& b) { b.version = "#1"; }),
       nullptr,
       0,
       {1, -1, -1, 3}},
      {"no table 349", kind1(), absent(pb::board_table), 6, {-1, -1, -1, 0}},
      {"no known series, no table 348",
       with(kind0(), [](auto& b) { b.series = "QQ11"; }),
       absent(pb::area_table),
       0,
       {-1, -1, -1, 0}},
  };
  for (const info_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    open_board(c.board, c.after);
    // Zeroed beforehand, so each expected -1 must have been written by the call.
    kv_prf_info info{};
    EXPECT_EQ(pmc_prfrdinfo(h, &info), c.rc);
    EXPECT_EQ(info.kind, c.info.kind);
    EXPECT_EQ(info.major, c.info.major);
    EXPECT_EQ(info.minor, c.info.minor);
    EXPECT_EQ(info.functions, c.info.functions);
  }
}

// The mark lies in the area that table 348 points to. With that table gone there is no base to
// add, so the call has to give up before reading.
TEST_F(Profibus, UnknownSeriesWithoutTable348ReadsNoMark) {
  ProfibusBoard b = kind0();
  b.series = "QQ11";
  open_board(b, [](sim::CncImage& c) { c.path(1).absent(pb::area_table); });
  kv_prf_info info{};
  ASSERT_EQ(pmc_prfrdinfo(h, &info), 0);
  // Compares with the bare offset: a read made with a missing base of zero would land on exactly
  // this address.
  for (const auto& a : board_->log())
    EXPECT_FALSE(a.kind == sim::SimBoard::Access::Kind::Read && a.space == 0 &&
                 a.addr == pb::kind_mark);
}

TEST_F(Profibus, SoftwareConfiguration) {
  struct config_case {
    const char* name;
    ProfibusBoard board;
    std::function<void(sim::CncImage&)> after;
    int16_t rc;
    std::string master, slave, board_series;
  };
  // A bare "/" stands for a record with empty series and version. A missing function empties its
  // record and still returns 0. With table 351 missing the call returns 6 but keeps the master
  // record it had already filled.
  const std::vector<config_case> cases = {
      {"kind 1", kind1(), nullptr, 0, "DM10/03", "DS10/02", "PF30/09"},
      {"kind 0", kind0(), nullptr, 0, "DM10/03", "DS10/02", "PF20/09"},
      {"kind 0 without master", with(kind0(), [](auto& b) { b.master = false; }), nullptr, 0, "/",
       "DS10/02", "PF20/09"},
      {"kind 0 without table 351", kind0(),
       [](sim::CncImage& c) { c.path(1).absent(pb::slave_table); }, 6, "DM10/03", "/", "/"},
      {"unknown kind", with(kind0(), [](auto& b) { b.series = "QQ11", b.kind_mark = 1; }), nullptr,
       -7, "/", "/", "/"},
  };
  // A series of four characters fills its field completely, so the length is bounded by strnlen
  // and not by a terminator. The two nul bytes are checked on their own, for empty records as
  // well.
  const auto text = [](const kv_prf_software& s) {
    EXPECT_EQ(s.nul1, 0);
    EXPECT_EQ(s.nul2, 0);
    return std::string(s.series, strnlen(s.series, 4)) + "/" +
           std::string(s.version, strnlen(s.version, 2));
  };
  for (const config_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    open_board(c.board, c.after);
    kv_prf_config config;
    // The 0x55 filling shows that the call itself writes the nul bytes and empties the records it
    // cannot fill.
    std::memset(&config, 0x55, sizeof(config));
    EXPECT_EQ(pmc_prfrdconfig(h, &config), c.rc);
    EXPECT_EQ(text(config.master), c.master);
    EXPECT_EQ(text(config.slave), c.slave);
    EXPECT_EQ(text(config.board), c.board_series);
  }
}

// ----- the access check -----

TEST_F(Profibus, AccessByClassKindVersionAndFunction) {
  // Shared by the lambdas below as places to read into. Their contents do not matter here, since
  // the test compares return codes alone.
  kv_prf_bus_params bus;
  kv_prf_slave_params_long slave;
  kv_prf_slave_address own;
  kv_prf_slave_id id;
  int16_t mode;
  using call = std::function<int16_t(uint16_t)>;
  // Each lambda stands for one operation class or one needed function: the bus read is class 0,
  // the slave parameter read class 1 and the identification read class 2. The own address read
  // needs the slave function, the mode read the master function.
  const call bus_read = [&](uint16_t hd) { return pmc_prfrdbusprm(hd, &bus); };
  const call slave_read = [&](uint16_t hd) { return pmc_prfrdslvprm(hd, 0, &slave); };
  const call own_read = [&](uint16_t hd) { return pmc_prfrdslvaddr(hd, &own); };
  const call id_read = [&](uint16_t hd) { return pmc_prfrdslvid(hd, 0, &id); };
  const call mode_read = [&](uint16_t hd) { return pmc_prfrdopmode(hd, &mode); };
  struct access_case {
    const char* name;
    ProfibusBoard board;
    call run;
    int16_t rc;
  };
  // Two refusals are told apart: -7 when the kind or version does not support the class, 6 when
  // the board lacks the function. The version counts within one kind as well: "08" is refused for
  // the bus read, which "09" passes in the bus parameter test.
  const std::vector<access_case> cases = {
      {"kind 0, G3: class 0", kind0("G3"), bus_read, -7},
      {"kind 0, G3: class 1", kind0("G3"), slave_read, -7},
      {"kind 0, 08: class 0", kind0("08"), bus_read, -7},
      {"kind 0, 07: class 1", kind0("07"), slave_read, 0},
      {"kind 0, A9: class 0", kind0("A9"), bus_read, 0},
      {"kind 1: class 1", kind1(), slave_read, -7},
      {"kind 0: class 2", kind0(), id_read, -7},
      {"kind 0: class 0, slave", kind0(), own_read, 0},
      {"kind 1 without master", with(kind1(), [](auto& b) { b.master = false; }), mode_read, 6},
      {"kind 1 without slave", with(kind1(), [](auto& b) { b.slave = false; }), own_read, 6},
      {"unknown kind", with(kind1(), [](auto& b) { b.series = "QQ11", b.kind_mark = 7; }), bus_read,
       -7},
  };
  for (const access_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    open_board(c.board);
    EXPECT_EQ(c.run(h), c.rc);
  }
}

TEST_F(Profibus, NoTable349) {
  open_board(kind1(), [](sim::CncImage& c) { c.path(1).absent(pb::board_table); });
  // A value the call could not produce as a mode, so finding it unchanged proves that a failed
  // read leaves the caller's variable alone.
  int16_t mode = -5;
  EXPECT_EQ(pmc_prfrdopmode(h, &mode), 6);
  EXPECT_EQ(mode, -5);
}

// ----- bus parameters -----

TEST_F(Profibus, BusParametersReadAndWrittenWithSwappedBytes) {
  for (const ProfibusBoard& b : {kind1(), kind0()}) {
    SCOPED_TRACE(int{b.kind});
    fresh();
    open_board(b);
    // The two kinds keep the same block of bus parameters at different places in the area; the
    // offsets within the block are the same.
    const uint32_t base = b.kind == 1 ? pb::bus_kind1 : pb::bus_kind0;
    kv_prf_bus_params p{};
    ASSERT_EQ(pmc_prfrdbusprm(h, &p), 0);
    EXPECT_EQ(p.station, 1);
    EXPECT_EQ(p.rate, 6);
    EXPECT_EQ(p.time1, 100);
    EXPECT_EQ(p.rotation_time, 50000u);
    EXPECT_EQ(p.gap_factor, 10);
    EXPECT_EQ(p.highest_station, 126);
    EXPECT_EQ(p.extra_length, 0);

    // Station, rate, rotation time, retries and extra length are set to the highest values that
    // pass. BusParameterChecks shows the next value up being refused for each, such as station 126
    // or rotation time 1677216.
    p.station = 125;
    p.rate = 9;
    p.value8 = 0xa8;
    p.rotation_time = 1677215;
    p.retries = 8;
    p.value19 = 0x19;
    p.extra_length = 62;
    p.extra[61] = 0xee;
    p.bytes128[95] = 0x7f;
    ASSERT_EQ(pmc_prfwrbusprm(h, &p), 0);
    EXPECT_EQ(error_number(), 0);
    // Neighbouring bytes are swapped within their pair on the board: station goes to 3 and rate to
    // 2, just as retries goes to 19 and value19 to 18.
    EXPECT_EQ(at8(base + 3), 125);
    EXPECT_EQ(at8(base + 2), 9);
    EXPECT_EQ(at8(base + 11), 0xa8);
    EXPECT_EQ(at8(base + 19), 8);
    EXPECT_EQ(at8(base + 18), 0x19);
    // The board's length counts 34 bytes more than the caller's, so 62 is stored as 96 and the
    // read takes the 34 off again.
    EXPECT_EQ(at16(base + 32), 62 + 34);
    // The extra data start at 66, so byte 61 lands on 127, right below the next field at 128. That
    // is why a length of 63 has to be refused.
    EXPECT_EQ(at8(base + 66 + 61), 0xee);
    EXPECT_EQ(at8(base + 128 + 95), 0x7f);
    kv_prf_bus_params back{};
    ASSERT_EQ(pmc_prfrdbusprm(h, &back), 0);
    // Compares whole records, so fields the test did not change must survive the round trip too.
    // Both records start zeroed, which keeps any bytes the read leaves alone equal.
    EXPECT_EQ(std::memcmp(&back, &p, sizeof(p)), 0);
  }
}

TEST_F(Profibus, BusParameterChecks) {
  struct check_case {
    const char* name;
    std::function<void(kv_prf_bus_params&)> change;
    int16_t error;
  };
  // Each case breaks one field of a valid record, so the error number points at that field. The
  // last case breaks two, station and extra length, and expects the number of the earlier one.
  const std::vector<check_case> cases = {
      {"station 126", [](auto& p) { p.station = 126; }, 1},
      {"rate 10", [](auto& p) { p.rate = 10; }, 2},
      {"time 0", [](auto& p) { p.time3 = 0; }, 5},
      {"value 9 zero", [](auto& p) { p.value9 = 0; }, 6},
      {"rotation 1677216", [](auto& p) { p.rotation_time = 1677216; }, 7},
      {"rotation 0", [](auto& p) { p.rotation_time = 0; }, 7},
      {"gap 101", [](auto& p) { p.gap_factor = 101; }, 8},
      {"highest 1", [](auto& p) { p.highest_station = 1; }, 9},
      {"retries 9", [](auto& p) { p.retries = 9; }, 10},
      {"time 24 zero", [](auto& p) { p.time24 = 0; }, 13},
      {"extra 63", [](auto& p) { p.extra_length = 63; }, 14},
      {"first failing field wins", [](auto& p) { p.station = 200, p.extra_length = 63; }, 1},
  };
  open_board(kind1());
  kv_prf_bus_params good{};
  ASSERT_EQ(pmc_prfrdbusprm(h, &good), 0);
  // One copy serves all the cases, since none of them may change the area.
  const bytes before = whole_area();
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    kv_prf_bus_params p = good;
    c.change(p);
    EXPECT_EQ(pmc_prfwrbusprm(h, &p), 5);
    EXPECT_EQ(error_number(), c.error);
    EXPECT_EQ(whole_area(), before);
  }
}

// ----- slave parameters -----

TEST_F(Profibus, SlaveParametersInBothLayouts) {
  {
    open_board(kind0("09"));
    kv_prf_slave_params_long p{};
    ASSERT_EQ(pmc_prfrdslvprm(h, 2, &p), 0);
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.ident, 0x0a12);
    EXPECT_EQ(p.user_length, 2);
    EXPECT_EQ(p.user_data[1], 0x10);
    EXPECT_EQ(p.config_length, 2);
    EXPECT_EQ(p.config_data[0], 0x13);
    EXPECT_EQ(p.extra_length, 0);
    // Slaves are numbered 0 to 125; both ends are refused with 3, which is a different code from
    // the 5 for bad field contents.
    EXPECT_EQ(pmc_prfrdslvprm(h, 126, &p), 3);
    EXPECT_EQ(pmc_prfrdslvprm(h, -1, &p), 3);

    p.user_length = 3;
    // Lies far beyond the user length of 3. It must still reach the board, because the write
    // copies the whole data field and not just the bytes in use.
    p.user_data[205] = 0xcd;
    p.config_length = 126;
    p.extra_length = 30;
    p.extra_data[29] = 0xe9;
    p.bytes392[7] = 0x77;
    p.value19 = 0x99;
    ASSERT_EQ(pmc_prfwrslvprm(h, 7, &p), 0);
    const uint32_t slot = pb::slave_params + 7 * pb::slave_params_long;
    // Stored lengths include the bytes of their own block head: 9 more for the user data, so 3
    // becomes 12, and 2 more for the configuration and extra data.
    EXPECT_EQ(at16(slot + 18), 3 + 9);
    EXPECT_EQ(at8(slot + 28 + 205), 0xcd);
    // The user data field has room for 206 bytes whatever its length, so the configuration length
    // sits at 28 + 206 = 234 even with 3 bytes in use.
    EXPECT_EQ(at16(slot + 28 + 206), 126 + 2);
    EXPECT_EQ(at16(slot + 164 + 206), 30 + 2);
    EXPECT_EQ(at8(slot + 166 + 206 + 29), 0xe9);
    EXPECT_EQ(at8(slot + 156 + 206 + 7), 0x77);
    EXPECT_EQ(at8(slot + 20), 0x99);
    kv_prf_slave_params_long back{};
    ASSERT_EQ(pmc_prfrdslvprm(h, 7, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &p, sizeof(p)), 0);
  }
  fresh();
  {
    open_board(kind0("07"));
    kv_prf_slave_params p;
    // Filled with a pattern so that the user length of 0 expected below must come from the call.
    std::memset(&p, 0x5a, sizeof(p));
    ASSERT_EQ(pmc_prfrdslvprm(h, 3, &p), 0);
    EXPECT_EQ(p.ident, 0x0b40);
    EXPECT_EQ(p.user_length, 0);
    EXPECT_EQ(p.config_length, 1);
    EXPECT_EQ(p.config_data[0], 0x31);
    p.user_length = 32;
    p.user_data[31] = 0x31;
    p.bytes218[0] = 0x18;
    // Slave 125 is the last one, so this also checks the slot calculation at its upper end.
    ASSERT_EQ(pmc_prfwrslvprm(h, 125, &p), 0);
    const uint32_t slot = pb::slave_params + 125 * pb::slave_params_short;
    EXPECT_EQ(at16(slot + 18), 32 + 9);
    EXPECT_EQ(at8(slot + 28 + 31), 0x31);
    // With 32 bytes of room for user data, the configuration length moves up to 28 + 32 = 60. The
    // stored value is 1 + 2 = 3.
    EXPECT_EQ(at16(slot + 28 + 32), 1 + 2);
    EXPECT_EQ(at8(slot + 156 + 32), 0x18);
    // The short layout ends at the slot's 228 bytes: the next slave is untouched.
    EXPECT_EQ(at16(slot + pb::slave_params_short), 0);
  }
}

TEST_F(Profibus, SlaveParameterChecks) {
  struct check_case {
    const char* name;
    const char* version;
    uint16_t user, config, extra;
    std::function<void(kv_prf_slave_params_long&)> change;
    int16_t error;
  };
  const auto none = [](auto&) {};
  // User data are limited by the layout's room, configuration data to 126 bytes and extra data to
  // 30. Together they may not pass 207, and the error names the field that takes the sum over: 100
  // + 108 gives 6, while 100 + 100 + 8 gives 7.
  const std::vector<check_case> cases = {
      {"first layout, U 33", "07", 33, 1, 0, none, 5},
      {"second layout, U 207", "09", 207, 0, 0, none, 5},
      {"second layout, U 40, C 127", "09", 40, 127, 0, none, 6},
      {"second layout, U 40, C 10, E 31", "09", 40, 10, 31, none, 7},
      {"first layout, C 127", "07", 10, 127, 0, none, 6},
      {"U + C above 207", "09", 100, 108, 0, none, 6},
      {"U + C + E above 207", "09", 100, 100, 8, none, 7},
      {"active 2", "09", 0, 0, 0, [](auto& p) { p.active = 2; }, 1},
      {"value 19 zero", "09", 0, 0, 0, [](auto& p) { p.value19 = 0; }, 2},
      {"value 21 zero", "09", 0, 0, 0, [](auto& p) { p.value21 = 0; }, 4},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    open_board(kind0(c.version));
    // Both record forms share their head; the lengths sit where the board's form has them.
    kv_prf_slave_params_long p{};
    // A zero in these fields is refused with an error of its own, such as 2 for value19 and 4 for
    // value21, which would hide the length error that most cases are after.
    p.value19 = p.value20 = p.value21 = 1;
    c.change(p);
    // Sized for the larger form; the short form fits in its front part. The write takes an untyped
    // record, and the board's version decides how it is read.
    uint8_t record[sizeof(kv_prf_slave_params_long)];
    std::memcpy(record, &p, sizeof(p));
    const uint32_t user_room = std::string(c.version) == "07" ? 32 : 206;
    std::memcpy(record + 0x18, &c.user, 2);
    // The configuration length follows the user data, which start at 0x1a. With 32 bytes of room
    // it is at 58, with 206 bytes at 232.
    std::memcpy(record + 0x1a + user_room, &c.config, 2);
    // The extra length comes 0x80 further on, past the 2-byte configuration length and its 126
    // bytes of data.
    std::memcpy(record + 0x1a + user_room + 0x80, &c.extra, 2);
    const bytes before = whole_area();
    EXPECT_EQ(pmc_prfwrslvprm(h, 0, record), 5);
    EXPECT_EQ(error_number(), c.error);
    EXPECT_EQ(whole_area(), before);
  }
}

// ----- configuration addresses -----

TEST_F(Profibus, ConfigurationAddresses) {
  open_board(kind0());
  kv_prf_config_address a{};
  ASSERT_EQ(pmc_prfrdallcadr(h, 2, &a), 0);
  EXPECT_EQ(a.input_size, 2);
  EXPECT_EQ(a.input_letter, 'X');
  EXPECT_EQ(a.input_number, 10);
  EXPECT_EQ(a.output_letter, 'Y');
  // The third range has no address assigned, and the read passes this marker on unchanged.
  EXPECT_EQ(a.third_number, KV_PRF_NO_ADDRESS);
  EXPECT_EQ(pmc_prfrdallcadr(h, 126, &a), 3);

  a.output_size = 100;
  a.output_letter = 'R';
  a.output_number = 0;
  // Eight bytes from R1992 end exactly on R1999, the last byte of the area.
  // ConfigurationAddressChecks shows that nine are refused.
  a.third_size = 8;
  a.third_letter = 'R';
  a.third_number = 1992;
  ASSERT_EQ(pmc_prfwrallcadr(h, 125, &a), 0);
  EXPECT_EQ(error_number(), 0);
  kv_prf_config_address back{};
  ASSERT_EQ(pmc_prfrdallcadr(h, 125, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &a, sizeof(a)), 0);
  // This record has the same layout on the board as in the caller's memory, 16 bytes per slave
  // without swapping, so the raw bytes are compared directly.
  EXPECT_EQ(at(pb::config_addresses + 16 * 125, 16),
            bytes(reinterpret_cast<uint8_t*>(&a), reinterpret_cast<uint8_t*>(&a) + 16));
}

TEST_F(Profibus, ConfigurationAddressChecks) {
  struct check_case {
    const char* name;
    const char* version;
    std::function<void(kv_prf_config_address&)> change;
    int16_t error;
  };
  // Each of the three ranges has its own numbers for size, letter and number: 1 to 3, 4 to 6 and 7
  // to 9. A range that starts inside its area but runs past the end counts as a size error, so
  // X127 with size 2 gives 1 and not 3.
  const std::vector<check_case> cases = {
      {"input size 0x80, second layout", "09", [](auto& a) { a.input_size = 0x80; }, 1},
      {"input size 0x80, first layout", "07", [](auto& a) { a.input_size = 0x80; }, 1},
      {"input size 33, first layout", "07", [](auto& a) { a.input_size = 33; }, 1},
      {"input letter", "09", [](auto& a) { a.input_letter = 'Q'; }, 2},
      {"input number", "09", [](auto& a) { a.input_number = 128; }, 3},
      {"input end", "09", [](auto& a) { a.input_number = 127; }, 1},
      {"output size 245", "09", [](auto& a) { a.output_size = 245; }, 4},
      {"output letter", "09", [](auto& a) { a.output_letter = 0; }, 5},
      {"third number", "09",
       [](auto& a) { a.third_size = 1, a.third_letter = 'R', a.third_number = 2000; }, 9},
      {"third end", "09",
       [](auto& a) { a.third_size = 9, a.third_letter = 'R', a.third_number = 1992; }, 7},
      {"input and output above 244", "09",
       [](auto& a) {
         // Each range fits its area when taken alone, X0-119 and R0-124. What fails is the sum,
         // 120 + 125 = 245 against a limit of 244, and it is reported on the output size.
         a.input_size = 120, a.input_number = 0, a.output_size = 125, a.output_letter = 'R',
         a.output_number = 0;
       },
       4},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    open_board(kind0(c.version));
    kv_prf_config_address a{};
    ASSERT_EQ(pmc_prfrdallcadr(h, 2, &a), 0);
    c.change(a);
    const bytes before = whole_area();
    EXPECT_EQ(pmc_prfwrallcadr(h, 2, &a), 5);
    EXPECT_EQ(error_number(), c.error);
    EXPECT_EQ(whole_area(), before);
  }
}

// ----- own slave address and status -----

TEST_F(Profibus, OwnSlaveAddress) {
  open_board(kind1());
  kv_prf_slave_address a;
  std::memset(&a, 0x5a, sizeof(a));
  ASSERT_EQ(pmc_prfrdslvaddr(h, &a), 0);
  EXPECT_EQ(a.station, 3);
  EXPECT_EQ(a.input_size, 4);
  EXPECT_EQ(a.input_letter, 'X');
  // The 0x5a filling has to survive here, whereas the fields around it must be overwritten.
  EXPECT_EQ(a.unused, 0x5a);  // not a field of the board's
  EXPECT_EQ(a.input_number, 100);
  EXPECT_EQ(a.output_letter, 'Y');

  a.station = 125;
  a.output_size = 0;
  a.bytes10[6] = 0x66;
  ASSERT_EQ(pmc_prfwrslvaddr(h, &a), 0);
  // The own slave record starts at the beginning of the area: input at 0, output at 4, station at
  // 8.
  EXPECT_EQ(at8(8), 125);
  EXPECT_EQ(at8(4), 0);
  EXPECT_EQ(at8(15), 0x66);

  // A negative station writes the empty setting.
  a.station = 0xff;
  ASSERT_EQ(pmc_prfwrslvaddr(h, &a), 0);
  EXPECT_EQ(error_number(), 0);
  // The rest of the caller's record is ignored: both sizes become 0, both addresses R with the
  // marker 0xffff, and the 0x66 written a moment ago is cleared.
  EXPECT_EQ(at(0, 16), (bytes{0, 'R', 0xff, 0xff, 0, 'R', 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Profibus, OwnSlaveAddressChecks) {
  struct check_case {
    const char* name;
    ProfibusBoard board;
    std::function<void(kv_prf_slave_address&)> change;
    int16_t error;
  };
  // Input errors are numbered from 2 and output errors from 5, after 1 for the station. The empty
  // setting is a matter of kind 1: kind 0 refuses the same 0xff as a bad station.
  const std::vector<check_case> cases = {
      {"station 126", kind0(), [](auto& a) { a.station = 126; }, 1},
      {"negative station on kind 0", kind0(), [](auto& a) { a.station = 0xff; }, 1},
      {"input size 0, first layout", kind0("07"), [](auto& a) { a.input_size = 0; }, 2},
      {"input size 33, first layout", kind0("07"), [](auto& a) { a.input_size = 33; }, 2},
      {"input letter", kind1(), [](auto& a) { a.input_letter = 'Z'; }, 3},
      {"input end", kind1(), [](auto& a) { a.input_number = 125; }, 2},
      {"output size 0x90", kind1(), [](auto& a) { a.output_size = 0x90; }, 5},
      {"output number", kind1(), [](auto& a) { a.output_number = 300; }, 7},
      {"both above 244", kind1(),
       [](auto& a) {
         // R0-119 and R200-324 are both valid ranges, so the total of 245 is the one thing wrong,
         // and it is again charged to the output.
         a.input_size = 120, a.input_letter = 'R', a.input_number = 0, a.output_size = 125,
         a.output_letter = 'R', a.output_number = 200;
       },
       5},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    open_board(c.board);
    kv_prf_slave_address a{};
    ASSERT_EQ(pmc_prfrdslvaddr(h, &a), 0);
    c.change(a);
    const bytes before = whole_area();
    EXPECT_EQ(pmc_prfwrslvaddr(h, &a), 5);
    EXPECT_EQ(error_number(), c.error);
    EXPECT_EQ(whole_area(), before);
  }
}

TEST_F(Profibus, OwnSlaveStatusOfEitherKind) {
  // Takes a copy of each board, because the status bytes are changed before it is laid out.
  for (ProfibusBoard b : {kind1(), kind0()}) {
    SCOPED_TRACE(int{b.kind});
    fresh();
    b.status[0] = 0x11, b.status[1] = 0x22, b.status[2] = 0x33, b.status[3] = 0x44;
    b.status_word = 0xbeef;
    open_board(b);
    kv_prf_slave_status s{};
    ASSERT_EQ(pmc_prfrdslvstat(h, &s), 0);
    EXPECT_EQ(bytes(s.status, s.status + 4), (bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(s.word, 0xbeef);
  }
}

// ----- slave identification and the DI/DO table -----

struct entry {
  uint8_t station, index, length;
  bool operator==(const entry&) const = default;
};
// Lets a failed comparison print readable rows. The casts are needed because uint8_t would be
// printed as a character.
std::ostream& operator<<(std::ostream& os, const entry& e) {
  return os << "{" << int{e.station} << " " << int{e.index} << " " << int{e.length} << "}";
}

// Adds the views of the slots and the DI/DO table. The preset kind 1 board they rely on has
// station 5 with two modules in slot 0 and station 9 with one module in slot 1.
class ProfibusSlots : public Profibus {
 protected:
  // The used entries of the DI/DO table, in table order.
  std::vector<entry> table() {
    std::vector<entry> out;
    for (uint32_t e = 0; e < pb::slot_count; ++e) {
      const bytes b = at(pb::dido + 12 * e, 12);
      // A station of 0xff marks a free row. Byte 10 holds the row's data length; the sizes and
      // addresses between are left out of the comparison.
      if (b[0] != 0xff) out.push_back({b[0], b[1], b[10]});
    }
    return out;
  }
  uint32_t slot(uint32_t s) { return pb::slots + pb::slot_size * s; }
};

TEST_F(ProfibusSlots, SlaveIdentificationRead) {
  open_board(kind1());
  kv_prf_slave_id id{};
  ASSERT_EQ(pmc_prfrdslvid(h, 0, &id), 0);
  EXPECT_EQ(id.in_use, 1);
  EXPECT_EQ(id.station, 5);
  EXPECT_EQ(id.modules, 2);
  EXPECT_EQ(id.size, 16);
  EXPECT_EQ(id.letter, 'R');
  EXPECT_EQ(id.number, 1000);
  // Slot 47 is the last one and is empty: the read succeeds and gives -1 for station and modules.
  // Slot 48 is refused.
  ASSERT_EQ(pmc_prfrdslvid(h, 47, &id), 0);
  EXPECT_EQ(id.in_use, 0);
  EXPECT_EQ(id.station, -1);
  EXPECT_EQ(id.modules, -1);
  EXPECT_EQ(pmc_prfrdslvid(h, 48, &id), 3);
}

TEST_F(ProfibusSlots, SlaveIdentificationWriteRebuildsTheTable) {
  struct write_case {
    const char* name;
    uint16_t slot;
    kv_prf_slave_id id;
    std::vector<entry> table;
  };
  // The rebuilt table is ordered by station, then index. Rows that still apply keep their length
  // of 4, even when the slot's station changes from 5 to 20 and its rows move behind station 9.
  // Added rows start with length 0, and rows above the new module count disappear.
  const std::vector<write_case> cases = {
      {"new slave between",
       2,
       {1, 7, 2, 4, 'R', 10},
       {{5, 0, 4}, {5, 1, 4}, {7, 0, 0}, {7, 1, 0}, {9, 0, 4}}},
      {"more modules", 0, {1, 5, 3, 16, 'R', 1000}, {{5, 0, 4}, {5, 1, 4}, {5, 2, 0}, {9, 0, 4}}},
      {"fewer modules", 0, {1, 5, 1, 16, 'R', 1000}, {{5, 0, 4}, {9, 0, 4}}},
      {"new station, entries carried",
       0,
       {1, 20, 2, 16, 'R', 1000},
       {{9, 0, 4}, {20, 0, 4}, {20, 1, 4}}},
      {"module count 0 keeps count and table",
       1,
       {0, 9, 0, 8, 'R', 1100},
       {{5, 0, 4}, {5, 1, 4}, {9, 0, 4}}},
  };
  for (const write_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    open_board(kind1());
    ASSERT_EQ(pmc_prfwrslvid(h, static_cast<int16_t>(c.slot), &c.id), 0);
    EXPECT_EQ(error_number(), 0);
    EXPECT_EQ(table(), c.table);
    kv_prf_slave_id back{};
    ASSERT_EQ(pmc_prfrdslvid(h, static_cast<int16_t>(c.slot), &back), 0);
    EXPECT_EQ(back.in_use, c.id.in_use);
    EXPECT_EQ(back.station, c.id.station);
    // A count of 0 means no change, so slot 1 still reads back its old single module, while in_use
    // and the other fields take their new values.
    EXPECT_EQ(back.modules, c.id.modules == 0 ? 1 : c.id.modules);
    EXPECT_EQ(back.number, c.id.number);
  }
}

TEST_F(ProfibusSlots, NegativeStationEmptiesTheSlot) {
  open_board(kind1());
  // Everything but the station is filled with values that must not be stored: the slot is reset to
  // its empty state instead.
  const kv_prf_slave_id id{1, -1, 3, 9, 'X', 4};
  ASSERT_EQ(pmc_prfwrslvid(h, 0, &id), 0);
  EXPECT_EQ(table(), (std::vector<entry>{{9, 0, 4}}));
  kv_prf_slave_id back{};
  ASSERT_EQ(pmc_prfrdslvid(h, 0, &back), 0);
  EXPECT_EQ(back.in_use, 0);
  EXPECT_EQ(back.station, -1);
  EXPECT_EQ(back.modules, -1);
  EXPECT_EQ(back.size, 0);
  EXPECT_EQ(back.letter, 'R');
  EXPECT_EQ(back.number, 0xffff);
  // The parameters return to set values and not to zero. The ones from here to the ident of 160
  // include those that SecondFormSlaveParameters reads from the preset slot 0.
  EXPECT_EQ(at16(slot(0) + 8), 36);
  EXPECT_EQ(at8(slot(0) + 11), 192);
  EXPECT_EQ(at(slot(0) + 26, 4), (bytes{10, 136, 55, 10}));
  EXPECT_EQ(at16(slot(0) + 30), 160);
  EXPECT_EQ(at(slot(0) + 242, 128), bytes(128));  // the old DI/DO data are gone
  // The stored length includes its own 2 bytes, so this means no extra data.
  EXPECT_EQ(at16(slot(0) + 378), 2);
}

TEST_F(ProfibusSlots, SlaveIdentificationChecks) {
  struct check_case {
    const char* name;
    std::function<void(ProfibusBoard&)> board;
    uint16_t slot;
    kv_prf_slave_id id;
    int16_t error;
  };
  const auto keep = [](ProfibusBoard&) {};
  // All 48 rows are taken although no slot claims a module, so the sum of the counts is 0 and just
  // the lack of a free row can cause the refusal.
  const auto full_table_of_9 = [](ProfibusBoard& b) {
    b.slots.clear();
    b.dido.assign(48, {});
    for (uint8_t i = 0; i < 48; ++i) b.dido[i] = {.station = 9, .index = i};
  };
  // Moves the preset's second slave to slot 5 as station 30, so that writing station 30 to slot 3
  // meets a station already in use elsewhere.
  const auto station5_in_slot5 = [](ProfibusBoard& b) {
    b.slots[1].slot = 5, b.slots[1].station = 30;
  };
  // The slots hold 24 + 23 = 47 modules, and two more make 49 against the 48 rows. The table
  // itself is cleared, so the counts alone cause the refusal.
  const auto counts_of_47 = [](ProfibusBoard& b) {
    b.master = true, b.slave = false;  // a module limit of 24
    b.slots = {{.slot = 10, .station = 40, .modules = 24},
               {.slot = 11, .station = 41, .modules = 23}};
    b.dido.clear();
  };
  // As with the other address checks, a range running past its area is a size error: R1999 with
  // size 2 gives 4, while R2000 gives 6.
  const std::vector<check_case> cases = {
      {"in use 2", keep, 2, {2, 7, 1, 0, 'R', 0}, 1},
      {"station 126", keep, 2, {1, 126, 1, 0, 'R', 0}, 2},
      {"modules 9 with the slave function", keep, 2, {1, 7, 9, 0, 'R', 0}, 3},
      {"modules negative", keep, 2, {1, 7, -2, 0, 'R', 0}, 3},
      {"size 243", keep, 2, {1, 7, 1, 243, 'R', 0}, 4},
      {"letter", keep, 2, {1, 7, 1, 1, 'Q', 0}, 5},
      {"number", keep, 2, {1, 7, 1, 1, 'R', 2000}, 6},
      {"end", keep, 2, {1, 7, 1, 2, 'R', 1999}, 4},
      {"station of another slot", station5_in_slot5, 3, {1, 30, 1, 0, 'R', 0}, 2},
      {"counts totalling 49", counts_of_47, 0, {1, 2, 2, 0, 'R', 0}, 3},
      {"48 entries in the table, counts 0", full_table_of_9, 0, {1, 2, 1, 0, 'R', 0}, 3},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    ProfibusBoard b = kind1();
    c.board(b);
    // The board has to be complete before it is opened, since open_board lays it into the image as
    // it stands.
    open_board(b);
    const bytes before = whole_area();
    EXPECT_EQ(pmc_prfwrslvid(h, static_cast<int16_t>(c.slot), &c.id), 5);
    EXPECT_EQ(error_number(), c.error);
    EXPECT_EQ(whole_area(), before);
  }
}

TEST_F(ProfibusSlots, SecondFormSlaveParameters) {
  open_board(kind1());
  kv_prf_slave_params2 p;
  std::memset(&p, 0x5a, sizeof(p));
  ASSERT_EQ(pmc_prfrdslvprm2(h, 0, &p), 0);
  EXPECT_EQ(p.ident, 160);
  EXPECT_EQ(p.byte2, 192);
  EXPECT_EQ(p.zero, 0);
  EXPECT_EQ(p.byte16, 136);
  EXPECT_EQ(p.value17, 10);
  EXPECT_EQ(p.value18, 10);
  EXPECT_EQ(p.value19, 55);
  EXPECT_EQ(p.user_length, 0);
  EXPECT_EQ(p.extra_length, 0);

  // Both lengths are the highest allowed, and the last byte of each data field is marked to show
  // that the fields are copied to their ends.
  p.user_length = 206;
  p.user_data[205] = 0xab;
  p.extra_length = 30;
  p.extra_data[29] = 0xcd;
  ASSERT_EQ(pmc_prfwrslvprm2(h, 0, &p), 0);
  // As in the first form, 9 is added to the user length and 2 to the extra length: 206 is stored
  // as 215 and 30 as 32.
  EXPECT_EQ(at16(slot(0) + 24), 206 + 9);
  EXPECT_EQ(at8(slot(0) + 34 + 205), 0xab);
  EXPECT_EQ(at16(slot(0) + 378), 30 + 2);
  EXPECT_EQ(at8(slot(0) + 380 + 29), 0xcd);
  kv_prf_slave_params2 back{};
  ASSERT_EQ(pmc_prfrdslvprm2(h, 0, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &p, sizeof(p)), 0);
}

TEST_F(ProfibusSlots, SecondFormSlaveParameterChecks) {
  struct check_case {
    const char* name;
    uint16_t slot;
    std::function<void(kv_prf_slave_params2&)> change;
    int16_t rc, error;
  };
  // A slot that is not set up gives 13 with its own detail numbers, 1 for no station and 2 for no
  // module count. Bad contents give 5, so the same detail number 1 means something else there.
  const std::vector<check_case> cases = {
      {"slot without station", 2, [](auto&) {}, 13, 1},
      {"value 17 zero", 0, [](auto& p) { p.value17 = 0; }, 5, 1},
      {"value 19 zero", 0, [](auto& p) { p.value19 = 0; }, 5, 3},
      {"user length 207", 0, [](auto& p) { p.user_length = 207; }, 5, 4},
      {"extra length 31", 0, [](auto& p) { p.extra_length = 31; }, 5, 5},
  };
  open_board(kind1());
  // A slot with a station but no module count.
  set8(slot(3) + 2, 60);
  kv_prf_slave_params2 good{};
  ASSERT_EQ(pmc_prfrdslvprm2(h, 0, &good), 0);
  EXPECT_EQ(pmc_prfwrslvprm2(h, 3, &good), 13);
  EXPECT_EQ(error_number(), 2);
  // Taken after the poke, so that the change to slot 3 belongs to the expected state.
  const bytes before = whole_area();
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    kv_prf_slave_params2 p = good;
    c.change(p);
    EXPECT_EQ(pmc_prfwrslvprm2(h, static_cast<int16_t>(c.slot), &p), c.rc);
    EXPECT_EQ(error_number(), c.error);
    EXPECT_EQ(whole_area(), before);
  }
}

TEST_F(ProfibusSlots, DiDoReadTakesTheStationsData) {
  open_board(kind1());
  kv_prf_dido d;
  std::memset(&d, 0x5a, sizeof(d));
  ASSERT_EQ(pmc_prfrddido(h, 1, &d), 0);
  EXPECT_EQ(d.station, 5);
  EXPECT_EQ(d.index, 1);
  EXPECT_EQ(d.input_size, 2);
  EXPECT_EQ(d.input_letter, 'X');
  EXPECT_EQ(d.input_number, 12);
  EXPECT_EQ(d.output_letter, 'Y');
  EXPECT_EQ(d.output_number, 12);
  EXPECT_EQ(d.flag, 0);
  EXPECT_EQ(d.length, 4);
  // Entry 1's data begin after the 4 bytes of entry 0 in the station's slot. The bytes beyond the
  // length are set to 0 over the 0x5a filling.
  EXPECT_EQ(bytes(d.data, d.data + 6), (bytes{0x11, 0x12, 0x13, 0x14, 0, 0}));
  ASSERT_EQ(pmc_prfrddido(h, 47, &d), 0);
  EXPECT_EQ(d.station, -1);
  EXPECT_EQ(d.length, 0);
  EXPECT_EQ(pmc_prfrddido(h, 48, &d), 3);
  EXPECT_EQ(pmc_prfrddido(h, -1, &d), 3);
}

TEST_F(ProfibusSlots, DiDoDataLengthsBoundedByTheSlot) {
  struct length_case {
    const char* name;
    uint8_t earlier, length;
    int16_t entry;
    uint8_t copied;
  };
  // A station's modules share the 128 data bytes of its slot, and the length is cut to what the
  // earlier ones leave: 200 becomes 128, after an entry of 100 it becomes 28, and after one of 200
  // it becomes 0.
  const std::vector<length_case> cases = {
      {"length 200", 4, 200, 0, 128},
      {"200 after an earlier entry of 100", 100, 200, 1, 28},
      {"earlier entries fill the slot", 200, 10, 1, 0},
  };
  for (const length_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    ProfibusBoard b = kind1();
    // The order counts in the first case, where both lines set entry 0: the tested length of 200
    // has to replace the 4.
    b.dido[0].length = c.earlier;
    b.dido[static_cast<size_t>(c.entry)].length = c.length;
    b.slots[0].data.assign(128, 0x77);
    open_board(b);
    kv_prf_dido d{};
    ASSERT_EQ(pmc_prfrddido(h, c.entry, &d), 0);
    EXPECT_EQ(d.length, c.copied);
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(d.data[i], i < c.copied ? 0x77 : 0) << i;
    // Looks at the accesses as well as the result, since a read past the 128 bytes could otherwise
    // go unnoticed when the surplus is thrown away.
    EXPECT_FALSE(read_between(pb::slots + pb::slot_data + 128, pb::slots + pb::slot_size));
  }
}

TEST_F(ProfibusSlots, DiDoWrite) {
  open_board(kind1());
  kv_prf_dido d{};
  ASSERT_EQ(pmc_prfrddido(h, 1, &d), 0);
  d.input_size = 4;
  d.input_number = 40;
  d.output_size = 0;
  d.output_letter = 'R';
  // With an output size of 0 the marker for no address is accepted in place of a number inside the
  // R area.
  d.output_number = KV_PRF_NO_ADDRESS;
  d.flag = 1;
  d.length = 6;
  for (uint8_t i = 0; i < 6; ++i) d.data[i] = static_cast<uint8_t>(0xa0 + i);
  // Entry -1: the entry of the record's station and index.
  ASSERT_EQ(pmc_prfwrdido(h, -1, &d), 0);
  EXPECT_EQ(error_number(), 0);
  // Numbers are stored low byte first, so 40 appears as 40, 0. The data length of 6 is in byte 10.
  EXPECT_EQ(at(pb::dido + 12, 12), (bytes{5, 1, 4, 'X', 40, 0, 0, 'R', 0xff, 0xff, 6, 0xff}));
  // The flag is stored at an offset of its own and not among the entry's fields.
  EXPECT_EQ(at8(pb::dido_flag), 1);
  // Entry 1's data follow entry 0's four bytes in station 5's slot.
  EXPECT_EQ(at(pb::slots + pb::slot_data, 10),
            (bytes{0x01, 0x02, 0x03, 0x04, 0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5}));
  kv_prf_dido back{};
  ASSERT_EQ(pmc_prfrddido(h, 1, &back), 0);
  EXPECT_EQ(std::memcmp(&back, &d, sizeof(d)), 0);
}

TEST_F(ProfibusSlots, DiDoWriteChecks) {
  struct check_case {
    const char* name;
    int16_t entry;
    std::function<void(kv_prf_dido&)> change;
    int16_t rc, error;
  };
  // An entry that cannot be found gives 3, whether out of range, free or without a matching
  // station. In the last case the length of 125 is allowed by itself, but entry 1 of the same
  // station holds 4 more, which makes 129.
  const std::vector<check_case> cases = {
      {"entry 48", 48, [](auto&) {}, 3, 0},
      {"empty entry", 5, [](auto&) {}, 3, 0},
      {"no entry of that station", -1, [](auto& d) { d.station = 6; }, 3, 0},
      {"input size 245", 0, [](auto& d) { d.input_size = 245; }, 5, 3},
      {"input letter", 0, [](auto& d) { d.input_letter = 'Q'; }, 5, 4},
      {"input number", 0, [](auto& d) { d.input_number = 128; }, 5, 5},
      {"input end", 0, [](auto& d) { d.input_number = 127; }, 5, 3},
      {"output letter", 0, [](auto& d) { d.output_letter = 'Q'; }, 5, 7},
      {"output end", 0, [](auto& d) { d.output_size = 120; }, 5, 6},
      {"flag 2", 0, [](auto& d) { d.flag = 2; }, 5, 9},
      {"length 129", 0, [](auto& d) { d.length = 129; }, 5, 10},
      {"with the station's other entries above 128", 0, [](auto& d) { d.length = 125; }, 5, 10},
  };
  open_board(kind1());
  kv_prf_dido good{};
  ASSERT_EQ(pmc_prfrddido(h, 0, &good), 0);
  const bytes before = whole_area();
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.name);
    kv_prf_dido d = good;
    c.change(d);
    EXPECT_EQ(pmc_prfwrdido(h, c.entry, &d), c.rc);
    // The error number is compared for refused contents alone; in the cases that return 3 the 0 in
    // the table is just a filler.
    if (c.rc == 5) {
      EXPECT_EQ(error_number(), c.error);
    }
    EXPECT_EQ(whole_area(), before);
  }
}

// ----- indication address and operation mode -----

TEST_F(Profibus, IndicationAddress) {
  open_board(kind1());
  kv_prf_indication i{};
  ASSERT_EQ(pmc_prfrdindiadr(h, &i), 0);
  EXPECT_EQ(i.flag, 1);
  EXPECT_EQ(i.letter, 'R');
  EXPECT_EQ(i.number, 900);
  struct write_case {
    kv_prf_indication record;
    int16_t rc, error;
  };
  const bytes before = at(pb::indication, 4);
  for (const write_case& c : std::vector<write_case>{{{0, 'Q', 0}, 5, 1}, {{0, 'R', 2000}, 5, 2}}) {
    EXPECT_EQ(pmc_prfwrindiadr(h, &c.record), c.rc);
    EXPECT_EQ(error_number(), c.error);
  }
  EXPECT_EQ(at(pb::indication, 4), before);
  // The marker 0xffff lies outside the Y area but is accepted as no address, unlike R2000 above.
  // The letter is stored with it.
  const kv_prf_indication none{0, 'Y', KV_PRF_NO_ADDRESS};
  ASSERT_EQ(pmc_prfwrindiadr(h, &none), 0);
  EXPECT_EQ(at(pb::indication, 4), (bytes{0, 'Y', 0xff, 0xff}));
}

TEST_F(Profibus, OperationModeRead) {
  struct mode_case {
    uint8_t byte;
    int16_t mode;
  };
  open_board(kind1());
  // The mode is in the top two bits of the byte, so 0xc0 gives 3. The last case has just lower
  // bits set, 0x13, and must still read as 0.
  for (const mode_case& c :
       std::vector<mode_case>{{0x00, 0}, {0x40, 1}, {0x80, 2}, {0xc0, 3}, {0x13, 0}}) {
    set8(pb::mode_current, c.byte);
    int16_t mode = -5;
    ASSERT_EQ(pmc_prfrdopmode(h, &mode), 0);
    EXPECT_EQ(mode, c.mode) << int{c.byte};
  }
}

TEST_F(Profibus, OperationModeWriteWaitsForTheAnswer) {
  struct mode_case {
    const char* name;
    int16_t mode;
    std::optional<uint8_t> answer;  // scripted; none: the board's own
    int16_t rc, value;
    std::vector<uint8_t> commands;
  };
  // The command carries the mode in its top two bits, so 2 is sent as 0x80. The value returned
  // comes from the answer and not from the request: mode 2 answered with 42 gives 1. An answer of
  // 99 fails with 13 and sets -1, and a mode outside 0 to 3 is refused before any command is sent.
  const std::vector<mode_case> cases = {
      {"mode 1", 1, std::nullopt, 0, 1, {0x40}}, {"mode 3", 3, std::nullopt, 0, 3, {0xc0}},
      {"answer 42", 2, 42, 0, 1, {0x80}},        {"answer 44", 0, 44, 0, 4, {0x00}},
      {"answer 99", 1, 99, 13, -1, {0x40}},      {"mode 4", 4, std::nullopt, 4, -5, {}},
      {"mode -1", -1, std::nullopt, 4, -5, {}},
  };
  for (const mode_case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    open_board(kind1());
    ASSERT_TRUE(handlers);
    // Has to be set before the call, which does not return until it has dealt with the answer.
    handlers->script_answer(c.answer);
    // The fake clock adds up the time slept, so the test measures the difference over this one
    // call.
    const uint64_t slept = clock_.slept_ms();
    int16_t value = -5;
    EXPECT_EQ(pmc_prfwropmode(h, c.mode, &value), c.rc);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(handlers->commands(), c.commands);
    if (!c.commands.empty()) {
      // A mode write that reaches the board sleeps at least 192 ms in total, here on the fake
      // clock. Refused modes send no command and are left out.
      EXPECT_GE(clock_.slept_ms() - slept, 192u);
    }
  }
}

}  // namespace
}  // namespace kelvo::pmc::test
