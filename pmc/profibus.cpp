// The PROFIBUS-DP board of the CNC: its kind and software, bus parameters, per-slave parameters
// and PMC addresses, its own slave address and status, slave identification, the DI/DO
// assignment table, the indication address and the operation mode.
//
// Everything lives in CNC tables 348 (the board's data area, 64 KB; every offset below is from
// its address) to 351 (board, master and slave software), accessed one bus access at a time in
// the tables' own memory space. Every call reads the board kind afresh; nothing is kept between
// calls. The workers do not switch to path 1's PMC: PMC addresses in settings are checked
// against the current map.
//
// The write calls check every field in a fixed order before anything is written; the first
// refused field leaves its number in the PMC detail error number and the call answers 5; a write
// that passes sets the error number to 0 (the error data number is left alone).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "pmc/pmc_frame.h"

namespace kelvo::pmc {
namespace {

// CNC tables of the board.
constexpr uint16_t area_table = 348;
// Holds the board's software series in its first 4 characters and the version in the 2 after them.
// Without this table every call here answers 6, whatever the other three tables hold.
constexpr uint16_t board_table = 349;
constexpr uint16_t master_table = 350;  // kind 0
constexpr uint16_t slave_table = 351;   // kind 0

// The board software series: two for each kind.
constexpr char kind0_series[2][5] = {"PF20", "PF21"};
// Either series of a pair selects the kind. The mark byte in the data area is consulted when none
// of the four matches.
constexpr char kind1_series[2][5] = {"PF30", "PF31"};

// Offsets in the data area (table 348).
namespace at {
constexpr uint32_t kind_mark = 0xfff0;  // 'X' kind 1, 0 kind 0, when the series is unknown
constexpr uint32_t own_slave = 0;       // 16 bytes
// The block has the same inner layout for both kinds and differs in its base alone. For kind 0 it
// runs from 32 for 224 bytes and so ends at 256, exactly where config_addresses begins.
constexpr uint32_t bus_kind0 = 0x20;
constexpr uint32_t bus_kind1 = 0x5000;
constexpr uint32_t config_addresses = 256;  // 16 bytes per slave
// With the long slot the 126 slaves take 126 * 402 = 50652 bytes, up to offset 58844, which stays
// below kind_mark. This range overlaps the kind 1 offsets from 0x5000 on (bus parameters,
// indication, DI/DO table, slots). The access check keeps the two apart, because op::master_slaves
// is refused for kind 1 and op::slave_slots for kind 0.
constexpr uint32_t slave_params = 8192;
constexpr uint32_t slave_params_short = 228, slave_params_long = 402;
constexpr uint32_t kind1_master = 5632;  // 4 characters, 2 at + 4
constexpr uint32_t kind1_slave = 5638;   // 4 characters, 2 at + 4
constexpr uint32_t status_kind1 = 5648, status_word_kind1 = 5680;
constexpr uint32_t status_kind0 = 4120, status_kind0_fourth = 4115, status_word_kind0 = 4135;
// 48 * 12 = 576 bytes, so the table ends at 0x6240, well before the slave slots at 0x7000.
constexpr uint32_t dido = 0x6000;  // 48 entries of 12 bytes
constexpr uint32_t dido_flag = 0x770;
constexpr uint32_t indication = 0x5500;
// A mode change writes the command byte and takes the board's reply from the answer byte. The mode
// in force is read from a third byte.
constexpr uint32_t mode_command = 5744, mode_answer = 5745, mode_current = 5747;
constexpr uint32_t slave_slots = 0x7000;  // 48 slots of 410 bytes
constexpr uint32_t slot_size = 410;
}  // namespace at

// Slave numbers run from 0 to 125, the same range the station checks accept.
constexpr int16_t slave_count = 126;
// Serves both as the number of slave slots and as the number of places in the DI/DO table. The two
// are indexed independently: a slot belongs to one slave, a table place to one module of a slave.
constexpr int16_t slot_count = 48;
constexpr uint32_t dido_entry_size = 12;
constexpr uint32_t dido_table_size = slot_count * dido_entry_size;
// The data bytes fill 242 to 369 of the 410-byte slot and are shared by all DI/DO entries of the
// station.
constexpr uint32_t dido_data = 0xf2;  // in a slave slot: the station's data bytes
constexpr uint32_t dido_data_room = 128;
constexpr uint32_t mode_wait_ms = 192;
// Marks an empty station, index or module count. Read through a signed byte it is -1, which is how
// the records report an empty slot or entry.
constexpr uint8_t none = 0xff;

// ----- the board -----

struct board {
  // These are the values a caller sees when the board cannot be identified: kind, major and minor
  // -1, no functions.
  kv_prf_info info{-1, -1, -1, 0};
  core::table_directory_entry area{};  // table 348; address 0 when absent
  // A version that could not be read leaves major at -1 and therefore counts as the first layout.
  // Kind 1 is outside it at any version.
  bool first_layout() const { return info.kind == 0 && info.major <= 7; }
};

uint8_t area_byte(const board& b, uint32_t off) {
  return core::bus_read_byte(b.area.space, b.area.address + off);
}
uint16_t area_word(const board& b, uint32_t off) {
  return core::bus_read_word(b.area.space, b.area.address + off);
}
void area_bytes(const board& b, uint32_t off, void* dst, uint32_t n) {
  core::bus_read_bytes(b.area.space, b.area.address + off, dst, n);
}
void put_byte(const board& b, uint32_t off, uint8_t v) {
  core::bus_write_byte(b.area.space, b.area.address + off, v);
}
void put_word(const board& b, uint32_t off, uint16_t v) {
  core::bus_write_word(b.area.space, b.area.address + off, v);
}
void put_long(const board& b, uint32_t off, uint32_t v) {
  core::bus_write_long(b.area.space, b.area.address + off, v);
}
void put_bytes(const board& b, uint32_t off, const void* src, uint32_t n) {
  core::bus_write_bytes(b.area.space, b.area.address + off, src, n);
}

// Compares exactly 4 characters, since the series read from the board has no terminator.
bool series_is(const char (&series)[4], const char (&code)[5]) {
  return std::memcmp(series, code, 4) == 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The board's kind, version and functions: 0, or 6 without table 349 (the record then says
// kind -1). Table 348 is looked up before any byte of it is read.
int16_t read_profibus_board(board& b) {
  // Starts from the unknown state, so that a return at any point below leaves no values of an
  // earlier read.
  b = board{};
  core::table_directory_entry software{};
  if (core::check_table_entry(board_table, software) != 0) return 6;
  // A missing table 348 is no failure here, because the series alone can tell the kind.
  // check_profibus_access and read_config look the table up again to get its code.
  const bool has_area = core::check_table_entry(area_table, b.area) == 0;
  if (!has_area) b.area = {};

  char series[4];
  core::bus_read_bytes(software.space, software.address, series, 4);
  if (series_is(series, kind0_series[0]) || series_is(series, kind0_series[1])) {
    b.info.kind = 0;
  } else if (series_is(series, kind1_series[0]) || series_is(series, kind1_series[1])) {
    b.info.kind = 1;
  } else if (has_area) {
    // A mark other than 'X' or 0 leaves the kind at -1.
    const uint8_t mark = area_byte(b, at::kind_mark);
    if (mark == 'X') b.info.kind = 1;
    if (mark == 0) b.info.kind = 0;
  }
  // An unknown kind still answers 0, so callers must test info.kind themselves: read_info passes
  // it on, the access check and read_config turn it into -7.
  if (b.info.kind < 0) return 0;

  char version[2];
  core::bus_read_bytes(software.space, software.address + 4, version, 2);
  // A leading digit means a decimal version with minor 0: "12" gives 12.0, and "7" followed by a
  // non-digit gives 7.0.
  if (is_digit(version[0])) {
    b.info.major = static_cast<int16_t>(version[0] - '0');
    if (is_digit(version[1]))
      b.info.major = static_cast<int16_t>(b.info.major * 10 + version[1] - '0');
    b.info.minor = 0;
  } else if (version[0] >= 'A' && version[0] <= 'Z') {
    // A leading letter is the major number counted from A = 1, a following digit the minor: "G1"
    // gives 7.1. Without that digit minor stays -1, and any other leading character leaves both at
    // -1.
    b.info.major = static_cast<int16_t>(version[0] - 'A' + 1);
    if (is_digit(version[1])) b.info.minor = static_cast<int16_t>(version[1] - '0');
  }

  // For kind 0 a function is present when its software table exists and starts with a nonzero
  // byte. The lookup must come first in each condition, because it supplies the address the byte
  // is read from.
  if (b.info.kind == 0) {
    core::table_directory_entry e{};
    if (core::check_table_entry(master_table, e) == 0 && core::bus_read_byte(e.space, e.address))
      b.info.functions |= KV_PRF_MASTER;
    if (core::check_table_entry(slave_table, e) == 0 && core::bus_read_byte(e.space, e.address))
      b.info.functions |= KV_PRF_SLAVE;
  } else if (has_area) {
    // Kind 1 keeps both software records inside the data area, so without table 348 no function is
    // reported.
    if (area_byte(b, at::kind1_master) != 0) b.info.functions |= KV_PRF_MASTER;
    if (area_byte(b, at::kind1_slave) != 0) b.info.functions |= KV_PRF_SLAVE;
  }
  return 0;
}

// Operation classes of the access check.
enum class op : uint8_t { general, master_slaves, slave_slots };

// The board, and whether it allows an operation of class `c` needing one of the functions in
// `functions`: 0; the board read's code; -7 an unknown kind or a class the board does not allow;
// 6 the board lacks the function; table 348's code (6 absent, -7 beyond the directory).
int16_t check_profibus_access(op c, uint16_t functions, board& b) {
  // The order of the tests decides which code a caller gets when several apply: unknown kind, then
  // version and class, then missing function, then the data area.
  if (const int16_t rc = read_profibus_board(b); rc != 0) return rc;
  const kv_prf_info& i = b.info;
  if (i.kind < 0) return -7;
  // Kind 0 boards of version 7.1 and up within 7, and all of version 8, are refused the general
  // and slave calls. Past this test a kind 0 board is therefore at 7.0 or below, or at 9 and
  // above, which is the split first_layout() makes.
  if (i.kind == 0 && c != op::slave_slots && ((i.major == 7 && i.minor > 0) || i.major == 8))
    return -7;
  if (i.kind == 1 && c == op::master_slaves) return -7;
  if (i.kind == 0 && c == op::slave_slots) return -7;
  // One common bit is enough. Each caller in this file passes a single function.
  if ((i.functions & functions) == 0) return 6;
  core::table_directory_entry e{};
  // The entry found here is dropped: b.area was filled by the same lookup in read_profibus_board.
  // What counts is the code, which keeps a body from running with address 0.
  return core::check_table_entry(area_table, e);
}

// The worker frame of these calls: entry check, the access check, the body, the link check.
template <class Body>
int16_t profibus_worker(uint16_t handle, op c, uint16_t functions, Body&& body) {
  // A failed entry check returns at once, without the link check. Every later result, refusals
  // included, goes through check_link_after.
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  board b;
  int16_t result = check_profibus_access(c, functions, b);
  if (result == 0) result = static_cast<int16_t>(body(b));
  return core::check_link_after(result);
}

// ----- write checks -----

void set_error_number(uint16_t number) {
  // Without a current connection the number is dropped and the caller's return code stands alone.
  if (core::connection* c = core::current_connection()) c->pmc_detail_words[0] = number;
}

// The answer of a write check: 5 with the error number, or 0 with error number 0.
int16_t refuse(uint16_t number) {
  // The number is stored on success too, so that 0 replaces what an earlier refused write left.
  // For example refuse(7) stores 7 and answers 5, refuse(0) stores 0 and answers 0.
  set_error_number(number);
  return number == 0 ? 0 : 5;
}

bool pmc_letter_known(uint8_t letter) {
  const core::connection* c = core::current_connection();
  // The minimum keeps the loop within the area limit even if the stored count is larger.
  const uint16_t n = std::min(c->pmc_area_count, core::pmc_area_limit);
  for (uint16_t i = 0; i < n; ++i)
    if (c->pmc_areas[i].letter == letter) return true;
  return false;
}

// A letter may own several areas, and a number in any of them passes. An area with first 0 and
// count 10 accepts 0 to 9.
bool pmc_number_in(uint8_t letter, uint32_t number) {
  const core::connection* c = core::current_connection();
  const uint16_t n = std::min(c->pmc_area_count, core::pmc_area_limit);
  for (uint16_t i = 0; i < n; ++i) {
    const core::pmc_area& a = c->pmc_areas[i];
    // The count test must stand before the range test: with first 0 and count 0 the end would wrap
    // to 0xffffffff and admit every number. The sum is 32 bits wide, so an area reaching 65535
    // does not wrap either.
    if (a.letter == letter && a.count != 0 && number >= a.first &&
        number <= uint32_t{a.first} + a.count - 1)
      return true;
  }
  return false;
}

// A {size, letter, number} setting whose size passed its own check: the letter's error, the
// number's, the size's error again when the run's end lies outside the letter's areas; else 0.
uint16_t check_pmc_run(uint8_t letter, uint16_t number, uint32_t size, uint16_t letter_error,
                       uint16_t number_error, uint16_t size_error) {
  // The letter is checked even for a setting without an address, so an unused run still needs a
  // letter the PMC has.
  if (!pmc_letter_known(letter)) return letter_error;
  // The "no address" number ends the check here, and the size is then not compared with any area.
  if (number == KV_PRF_NO_ADDRESS) return 0;
  if (!pmc_number_in(letter, number)) return number_error;
  // Tests the last byte of the run: number 100 with size 16 needs 115 to be in an area of the
  // letter. The sum is 32 bits, so a run past 65535 is refused instead of wrapping to low numbers.
  // Size 0 has no last byte and is skipped.
  if (size > 0 && !pmc_number_in(letter, uint32_t{number} + size - 1)) return size_error;
  return 0;
}

// ----- board information and software -----

int16_t read_info(uint16_t handle, kv_prf_info* info) {
  // Does not use profibus_worker, because its access check would refuse an unknown kind, which
  // this call has to report. The record is filled even when the answer is 6, then with kind -1 and
  // no functions.
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  board b;
  const int16_t rc = read_profibus_board(b);
  *info = b.info;
  return core::check_link_after(rc);
}

// Copies the bare characters; no terminator is added.
void read_software(uint16_t space, uint32_t address, kv_prf_software& out) {
  core::bus_read_bytes(space, address, out.series, 4);
  core::bus_read_bytes(space, address + 4, out.version, 2);
}

// Has its own frame instead of profibus_worker, since it needs neither a particular function nor
// an operation class.
int16_t read_config(uint16_t handle, kv_prf_config* config) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  // Cleared before the board is read, so that parts not reached on a failure are zero. When the
  // entry check fails the record is left untouched.
  std::memset(config, 0, sizeof(*config));
  board b;
  int16_t rc = read_profibus_board(b);
  if (rc == 0 && b.info.kind < 0) rc = -7;
  if (rc == 0 && b.info.kind == 0) {
    core::table_directory_entry e{};
    // A missing master table is tolerated and leaves the master part zero, while a missing slave
    // table on the next lookup decides the answer.
    if (core::check_table_entry(master_table, e) == 0)
      read_software(e.space, e.address, config->master);
    rc = core::check_table_entry(slave_table, e);
    if (rc == 0) read_software(e.space, e.address, config->slave);
  } else if (rc == 0) {
    // Looked up again because read_profibus_board hides this table's failure; here its code
    // becomes the answer.
    rc = core::check_table_entry(area_table, b.area);
    if (rc == 0) {
      read_software(b.area.space, b.area.address + at::kind1_master, config->master);
      read_software(b.area.space, b.area.address + at::kind1_slave, config->slave);
    }
  }
  if (rc == 0) {
    // Needs no check: read_profibus_board answers 0 only after it has found this table. The board
    // part is filled last and on full success alone.
    const core::table_directory_entry e = core::table_entry(board_table);
    read_software(e.space, e.address, config->board);
  }
  return core::check_link_after(rc);
}

// ----- field maps between a record and the area -----

// One field: `width` 1, 2 or 4 moves a byte, word or long whole; a larger width moves that many
// bytes as they are. `bias` is added to a word on its way to the area.
struct field {
  // `record` is the offset in the caller's record, `area` the offset from the base passed to the
  // field functions, so one map serves every slave or slot.
  uint32_t record;
  uint32_t width;
  uint32_t area;
  uint16_t bias = 0;
};

template <size_t N>
void read_fields(const board& b, uint32_t base, const std::array<field, N>& fields, void* rec) {
  // Record bytes that no field names keep what the caller had in them. Words and longs go through
  // memcpy because a record offset need not be aligned.
  auto* out = static_cast<uint8_t*>(rec);
  for (const field& f : fields) {
    if (f.width == 1) {
      out[f.record] = area_byte(b, base + f.area);
    } else if (f.width == 2) {
      // Undoes the bias of write_fields, modulo 65536: with bias 34 an area word 44 reads as 10,
      // while an area word 0 reads as 65502.
      const auto v = static_cast<uint16_t>(area_word(b, base + f.area) - f.bias);
      std::memcpy(out + f.record, &v, 2);
    } else if (f.width == 4) {
      const uint32_t v = core::bus_read_long(b.area.space, b.area.address + base + f.area);
      std::memcpy(out + f.record, &v, 4);
    } else {
      area_bytes(b, base + f.area, out + f.record, f.width);
    }
  }
}

template <size_t N>
void write_fields(const board& b, uint32_t base, const std::array<field, N>& fields,
                  const void* rec) {
  // Fields go out one bus access after another in map order. The caller has to finish all checks
  // first, because nothing here undoes a partial write.
  const auto* in = static_cast<const uint8_t*>(rec);
  for (const field& f : fields) {
    if (f.width == 1) {
      put_byte(b, base + f.area, in[f.record]);
    } else if (f.width == 2) {
      uint16_t v;
      std::memcpy(&v, in + f.record, 2);
      // With bias 34 a record value of 10 is stored as 44.
      put_word(b, base + f.area, static_cast<uint16_t>(v + f.bias));
    } else if (f.width == 4) {
      uint32_t v;
      std::memcpy(&v, in + f.record, 4);
      put_long(b, base + f.area, v);
    } else {
      put_bytes(b, base + f.area, in + f.record, f.width);
    }
  }
}

// ----- bus parameters -----

constexpr std::array<field, 20> bus_fields = {
    {{0, 1, 3},   {1, 1, 2},    {2, 2, 4},       {4, 2, 6},    {6, 2, 8},
     {8, 1, 11},  {9, 1, 10},   {12, 4, 12},     {16, 1, 17},  {17, 1, 16},
     {18, 1, 19}, {19, 1, 18},  {20, 2, 20},     {22, 2, 22},  {24, 2, 24},
     {26, 6, 26}, {32, 32, 34}, {64, 2, 32, 34}, {66, 62, 66}, {128, 96, 128}}};
// The last field starts at 128 and is 96 bytes wide, which gives 224. Several byte pairs cross
// over in the map (record bytes 0 and 1 go to area bytes 3 and 2). Record bytes 10 and 11 have no
// field, so a read does not fill them and a write ignores them.
static_assert(sizeof(kv_prf_bus_params) == 224);

// Only two outcomes are needed, because the access check has already refused an unknown kind.
uint32_t bus_base(const board& b) { return b.info.kind == 0 ? at::bus_kind0 : at::bus_kind1; }

// Returns the number of the first refused field, or 0. The order of the tests is part of the
// result: a record with both a bad station and a bad rate reports 1.
uint16_t check_bus_params(const kv_prf_bus_params& p) {
  if (p.station > 125) return 1;
  if (p.rate > 9) return 2;
  if (p.time1 < 1) return 3;
  if (p.time2 < 1) return 4;
  if (p.time3 < 1) return 5;
  if (p.value9 < 1) return 6;
  if (p.rotation_time < 1 || p.rotation_time > 1677215) return 7;
  if (p.gap_factor < 1 || p.gap_factor > 100) return 8;
  if (p.highest_station < 2 || p.highest_station > 126) return 9;
  if (p.retries < 1 || p.retries > 8) return 10;
  if (p.time20 < 1) return 11;
  if (p.time22 < 1) return 12;
  if (p.time24 < 1) return 13;
  // 62 is the width of the byte run at record offset 66, so a greater length would claim more
  // bytes than the record holds.
  if (p.extra_length > 62) return 14;
  return 0;
}

int16_t read_bus_params(uint16_t handle, kv_prf_bus_params* params) {
  return profibus_worker(handle, op::general, KV_PRF_MASTER, [&](const board& b) {
    read_fields(b, bus_base(b), bus_fields, params);
    return 0;
  });
}

int16_t write_bus_params(uint16_t handle, const kv_prf_bus_params* params) {
  return profibus_worker(handle, op::general, KV_PRF_MASTER, [&](const board& b) {
    // refuse() runs before the first bus write and also clears the error number when the check
    // passes.
    if (const int16_t rc = refuse(check_bus_params(*params)); rc != 0) return rc;
    write_fields(b, bus_base(b), bus_fields, params);
    return int16_t{0};
  });
}

// ----- slave parameters -----

// The two layouts: user data of 32 bytes (slot 228 bytes, short record) or 206 (402, long).
struct slave_layout {
  // The user-data width shifts everything behind it, both in the record and in the area, which is
  // why the map is built per layout.
  uint32_t user;  // L
  uint32_t slot;
};
// The slot is the fixed part of 196 bytes plus the user data: 196 + 32 = 228 and 196 + 206 = 402.
slave_layout layout_of(const board& b) {
  return b.first_layout() ? slave_layout{32, at::slave_params_short}
                          : slave_layout{206, at::slave_params_long};
}

// Builds the map for one user-data width. The biased words store more than the record says: a
// value of 10 at record 0x18 is stored as 19, a configuration length of 5 as 7. Area bytes 2 and 3
// have no field, so a write leaves them as they are.
std::array<field, 17> slave_fields(uint32_t user) {
  const uint32_t r = 0x1a + user;  // record offset of the configuration length
  return {{{0, 2, 0},
           {2, 2, 24},
           {4, 1, 5},
           {5, 1, 4},
           {6, 12, 6},
           {0x12, 1, 21},
           {0x13, 1, 20},
           {0x14, 1, 23},
           {0x15, 1, 22},
           {0x16, 1, 26},
           {0x17, 1, 27},
           {0x18, 2, 18, 9},
           {0x1a, user, 28},
           {r, 2, 28 + user, 2},
           {r + 2, 126, 30 + user},
           {r + 0x80, 2, 164 + user, 2},
           {r + 0x82, 30, 166 + user}}};
}
// These 8 bytes end the record, but in the area they sit between the configuration data (which end
// at 156 + L) and the extra length at 164 + L. That is why they are moved apart from the map.
constexpr uint32_t slave_tail_width = 8;  // record after the extra data: slot 156 + L

// Gives 226 bytes for the short layout and 400 for the long one. The caller's buffer must have the
// size that fits the board, since nothing in the calls tells them how large it is.
uint32_t slave_record_size(uint32_t user) { return 0x1a + user + 0xa8; }

int16_t read_slave_params(uint16_t handle, int16_t slave, void* params) {
  return profibus_worker(handle, op::master_slaves, KV_PRF_MASTER, [&](const board& b) {
    // An out-of-range slave answers 3 and leaves the PMC detail error number unchanged, here and
    // in the other calls that take a slave or slot.
    if (slave < 0 || slave >= slave_count) return 3;
    const slave_layout l = layout_of(b);
    // The stride depends on the board: slave 2 starts at 8192 + 2 * 228 = 8648 in the short layout
    // and at 8192 + 2 * 402 = 8996 in the long one.
    const uint32_t base = at::slave_params + static_cast<uint32_t>(slave) * l.slot;
    read_fields(b, base, slave_fields(l.user), params);
    const uint32_t tail = slave_record_size(l.user) - slave_tail_width;
    area_bytes(b, base + 156 + l.user, static_cast<uint8_t*>(params) + tail, slave_tail_width);
    return 0;
  });
}

// Copies the word out, because the record arrives as plain bytes and may be unaligned.
uint16_t word_at(const uint8_t* p, uint32_t off) {
  uint16_t v;
  std::memcpy(&v, p + off, 2);
  return v;
}

// Works on raw offsets, because the two lengths after the user data move with the layout: the
// configuration length is at 58 in the short record and at 232 in the long one.
uint16_t check_slave_params(const board& b, const uint8_t* p, uint32_t user) {
  if (word_at(p, 0) > 1) return 1;
  if (p[0x13] < 1) return 2;
  if (p[0x14] < 1) return 3;
  if (p[0x15] < 1) return 4;
  const uint32_t u = word_at(p, 0x18);
  const uint32_t c = word_at(p, 0x1a + user);
  const uint32_t e = word_at(p, 0x1a + user + 0x80);
  if (u > user) return 5;
  // The configuration and extra lengths are checked whatever the user-data length.
  if (c > 126) return 6;
  if (e > 30) return 7;
  // Version 9 and up also limits the lengths together. With 100 user, 100 configuration and 10
  // extra bytes the first sum is 200 and passes, the second is 210 and answers 7.
  if (b.info.major > 8) {
    if (u + c > 207) return 6;
    if (u + c + e > 207) return 7;
  }
  return 0;
}

int16_t write_slave_params(uint16_t handle, int16_t slave, const void* params) {
  return profibus_worker(handle, op::master_slaves, KV_PRF_MASTER, [&](const board& b) {
    if (slave < 0 || slave >= slave_count) return int16_t{3};
    const slave_layout l = layout_of(b);
    const auto* p = static_cast<const uint8_t*>(params);
    // The check needs the layout's user width, so it comes after layout_of. The 8 tail bytes are
    // stored as given, without a check.
    if (const int16_t rc = refuse(check_slave_params(b, p, l.user)); rc != 0) return rc;
    const uint32_t base = at::slave_params + static_cast<uint32_t>(slave) * l.slot;
    write_fields(b, base, slave_fields(l.user), params);
    const uint32_t tail = slave_record_size(l.user) - slave_tail_width;
    put_bytes(b, base + 156 + l.user, p + tail, slave_tail_width);
    return int16_t{0};
  });
}

// ----- configuration addresses of the slaves -----

static_assert(sizeof(kv_prf_config_address) == 16);

int16_t read_config_address(uint16_t handle, int16_t slave, kv_prf_config_address* address) {
  return profibus_worker(handle, op::master_slaves, KV_PRF_MASTER, [&](const board& b) {
    if (slave < 0 || slave >= slave_count) return 3;
    // The record has the same layout as the area here, so it moves as one 16-byte run without a
    // field map.
    area_bytes(b, at::config_addresses + 16u * static_cast<uint32_t>(slave), address, 16);
    return 0;
  });
}

// Each of the three runs owns three consecutive error numbers for size, letter and number: 1 to 3,
// 4 to 6 and 7 to 9. A bad number in the output run therefore reports 4 + 2 = 6.
uint16_t check_config_address(const board& b, const kv_prf_config_address& a) {
  const int32_t limit = b.first_layout() ? 32 : 244;
  struct run {
    uint8_t size, letter;
    uint16_t number;
    uint16_t first_error;
  };
  const run runs[] = {{a.input_size, a.input_letter, a.input_number, 1},
                      {a.output_size, a.output_letter, a.output_number, 4},
                      {a.third_size, a.third_letter, a.third_number, 7}};
  for (const run& r : runs) {
    // The size byte is taken as signed, so 200 becomes -56 and is refused as negative.
    const int32_t size = static_cast<int8_t>(r.size);
    if (size < 0 || size > limit) return r.first_error;
    const uint16_t e = check_pmc_run(r.letter, r.number, static_cast<uint32_t>(size),
                                     r.first_error + 1, r.first_error + 2, r.first_error);
    if (e != 0) return e;
  }
  // The long layout also limits input and output together: 125 + 120 = 245 is refused with the
  // output's size error. The third run does not count towards the sum.
  if (limit == 244 && static_cast<int8_t>(a.input_size) + static_cast<int8_t>(a.output_size) > 244)
    return 4;
  return 0;
}

int16_t write_config_address(uint16_t handle, int16_t slave, const kv_prf_config_address* address) {
  return profibus_worker(handle, op::master_slaves, KV_PRF_MASTER, [&](const board& b) {
    if (slave < 0 || slave >= slave_count) return int16_t{3};
    if (const int16_t rc = refuse(check_config_address(b, *address)); rc != 0) return rc;
    put_bytes(b, at::config_addresses + 16u * static_cast<uint32_t>(slave), address, 16);
    return int16_t{0};
  });
}

// ----- the board's own slave address and status -----

static_assert(sizeof(kv_prf_slave_address) == 17);

// The order differs between record and area: the record's first byte, the station, is stored at
// area byte 8. Record byte 3 has no field and is not moved.
constexpr std::array<field, 7> own_slave_fields = {
    {{0, 1, 8}, {1, 1, 0}, {2, 1, 1}, {4, 2, 2}, {6, 1, 4}, {7, 1, 5}, {8, 2, 6}}};
// The tail covers area bytes 9 to 15, which completes the 16-byte block.
constexpr uint32_t own_slave_tail_area = 9, own_slave_tail_width = 7;  // record + 10

int16_t read_slave_address(uint16_t handle, kv_prf_slave_address* address) {
  return profibus_worker(handle, op::general, KV_PRF_SLAVE, [&](const board& b) {
    read_fields(b, at::own_slave, own_slave_fields, address);
    area_bytes(b, at::own_slave + own_slave_tail_area, address->bytes10, own_slave_tail_width);
    return 0;
  });
}

uint16_t check_slave_address(const board& b, const kv_prf_slave_address& a) {
  if (a.station > 125) return 1;
  const bool first = b.first_layout();
  // The first layout demands at least one byte in each direction; the other one allows 0.
  const int32_t low = first ? 1 : 0, high = first ? 32 : 244;
  const int32_t in = static_cast<int8_t>(a.input_size);
  if (in < low || in > high) return 2;
  // The size error 2 is passed again as the last argument, for a run that starts inside an area
  // but ends outside it.
  if (const uint16_t e =
          check_pmc_run(a.input_letter, a.input_number, static_cast<uint32_t>(in), 3, 4, 2))
    return e;
  const int32_t out = static_cast<int8_t>(a.output_size);
  if (out < low || out > high) return 5;
  if (const uint16_t e =
          check_pmc_run(a.output_letter, a.output_number, static_cast<uint32_t>(out), 6, 7, 5))
    return e;
  // Both sizes have passed on their own by now. A sum above 244 is charged to the output size.
  if (!first && in + out > 244) return 5;
  return 0;
}

int16_t write_slave_address(uint16_t handle, const kv_prf_slave_address* address) {
  return profibus_worker(handle, op::general, KV_PRF_SLAVE, [&](const board& b) {
    // A copy, because the empty setting below replaces the whole record and the caller's must stay
    // as it was.
    kv_prf_slave_address a = *address;
    // On kind 1 a station byte of 128 or more means "no slave address". It skips the checks, so
    // the error number has to be cleared by hand. Kind 0 sends the same byte through the check,
    // which refuses it with 1.
    if (b.info.kind == 1 && static_cast<int8_t>(a.station) < 0) {
      // The empty setting.
      a = {};
      a.station = none;
      a.input_letter = a.output_letter = 'R';
      a.input_number = a.output_number = KV_PRF_NO_ADDRESS;
      set_error_number(0);
    } else if (const int16_t rc = refuse(check_slave_address(b, a)); rc != 0) {
      return rc;
    }
    write_fields(b, at::own_slave, own_slave_fields, &a);
    put_bytes(b, at::own_slave + own_slave_tail_area, a.bytes10, own_slave_tail_width);
    return int16_t{0};
  });
}

int16_t read_slave_status(uint16_t handle, kv_prf_slave_status* status) {
  return profibus_worker(handle, op::general, KV_PRF_SLAVE, [&](const board& b) {
    // Both kinds fill the same record from different places. Kind 1 has four status bytes in a
    // row; kind 0 has three in a row and the fourth at a lower offset, hence the separate read.
    if (b.info.kind == 1) {
      area_bytes(b, at::status_kind1, status->status, 4);
      status->word = area_word(b, at::status_word_kind1);
    } else {
      area_bytes(b, at::status_kind0, status->status, 3);
      status->status[3] = area_byte(b, at::status_kind0_fourth);
      status->word = area_word(b, at::status_word_kind0);
    }
    return 0;
  });
}

// ----- slave slots: identification and the DI/DO table -----

uint32_t slot_of(int16_t slave) {
  return at::slave_slots + at::slot_size * static_cast<uint32_t>(slave);
}

static_assert(sizeof(kv_prf_slave_id) == 10);

int16_t read_slave_id(uint16_t handle, int16_t slave, kv_prf_slave_id* id) {
  return profibus_worker(handle, op::slave_slots, KV_PRF_MASTER, [&](const board& b) {
    if (slave < 0 || slave >= slot_count) return 3;
    uint8_t s[8];
    area_bytes(b, slot_of(slave), s, 6);
    // The flag is inverted on the board: byte 0 is zero when the slot is in use. write_slave_id
    // makes the same inversion in the other direction.
    id->in_use = s[0] == 0 ? 1 : 0;
    // An empty slot holds 0xff here and in the module count, and both are reported as -1.
    id->station = static_cast<int8_t>(s[2]);
    id->modules = static_cast<int8_t>(s[3]);
    id->size = s[4];
    id->letter = s[5];
    id->number = area_word(b, slot_of(slave) + 6);
    return 0;
  });
}

using dido_entry = std::array<uint8_t, dido_entry_size>;
// Byte order of an entry: station, index, input size, letter and number (low byte first), the same
// four bytes for the output, the data length at 10, and a last byte that these calls only carry
// along.
constexpr dido_entry empty_entry = {none, none, 0, 'R', 0xff, 0xff, 0, 'R', 0xff, 0xff, 0, none};

// Takes the whole table in one read, so the entries can be worked on locally without touching the
// board.
std::array<dido_entry, slot_count> read_dido_table(const board& b) {
  std::array<dido_entry, slot_count> t;
  area_bytes(b, at::dido, t.data(), dido_table_size);
  return t;
}

// The DI/DO table with the entries of a slave at station `from` (none: it had no entries) moved
// to station `to` with indexes 0 to count - 1 (count 0: the slave's entries leave it): its old
// entries below the count keep their contents, the others are new; stray entries of `to` go.
// The entries stay in ascending order of station and index, the empty ones after them. False
// when the table would need more than its 48 places.
bool rebuild_dido(std::array<dido_entry, slot_count>& table, uint8_t from, uint8_t to, int count) {
  // An example with from 5, to 7 and count 2 on entries (5,0) (5,2) (7,0) (9,0): (5,0) becomes
  // (7,0) with its contents, (5,2) is beyond the count and goes, the old (7,0) is a stray and
  // goes, (7,1) is new. The result is (7,0) (7,1) (9,0).
  std::vector<dido_entry> kept;
  std::vector<dido_entry> mine(static_cast<size_t>(count), empty_entry);
  std::vector<bool> found(static_cast<size_t>(count), false);
  for (const dido_entry& e : table) {
    if (e[0] == none || e[1] == none) continue;
    if (e[0] == from && from != none) {
      // The count test also guards the index into `mine`. Of two entries with the same index the
      // first one wins.
      if (e[1] < count && !found[e[1]]) {
        mine[e[1]] = e;
        found[e[1]] = true;
      }
      continue;
    }
    // Must come after the test for `from`: when a slave keeps its station, from equals to, and its
    // entries have to be collected before this line would drop them.
    if (e[0] == to) continue;
    kept.push_back(e);
  }
  for (int i = 0; i < count; ++i) {
    // Station and index are set on kept and new entries alike; for a kept one this is the step
    // that moves it to the new station.
    mine[static_cast<size_t>(i)][0] = to;
    mine[static_cast<size_t>(i)][1] = static_cast<uint8_t>(i);
  }
  kept.insert(kept.end(), mine.begin(), mine.end());
  // Returns before the table is changed, so a refused rebuild leaves the caller's copy as it was.
  if (kept.size() > table.size()) return false;
  std::stable_sort(kept.begin(), kept.end(), [](const dido_entry& x, const dido_entry& y) {
    return x[0] != y[0] ? x[0] < y[0] : x[1] < y[1];
  });
  // Clears all places first, so that those behind the last copied entry are empty and hold no
  // remains.
  table.fill(empty_entry);
  std::copy(kept.begin(), kept.end(), table.begin());
  return true;
}

// The parameter set of an emptied slot, bytes + 8 to + 409.
std::array<uint8_t, at::slot_size - 8> default_slot_params() {
  // Starts as all zero, and the lines below set the exceptions. Offsets are those of the slot,
  // hence the - 8, and words are laid out low byte first, because the array is sent as plain
  // bytes.
  std::array<uint8_t, at::slot_size - 8> d{};
  auto word = [&](uint32_t off, uint16_t v) {
    d[off - 8] = static_cast<uint8_t>(v);
    d[off - 7] = static_cast<uint8_t>(v >> 8);
  };
  word(8, 36);
  d[11 - 8] = 192;
  // slave2_fields has a bias of 9 on this word, so the default reads back as length 0.
  word(24, 9);
  d[26 - 8] = 10;
  d[27 - 8] = 136;
  d[28 - 8] = 55;
  d[29 - 8] = 10;
  word(30, 160);
  word(240, 2);
  word(370, 8);
  // This word has a bias of 2 in slave2_fields, so it too reads back as 0.
  word(378, 2);
  return d;
}

int16_t write_slave_id(uint16_t handle, int16_t slave, const kv_prf_slave_id* id) {
  return profibus_worker(handle, op::slave_slots, KV_PRF_MASTER, [&](const board& b) -> int16_t {
    if (slave < 0 || slave >= slot_count) return 3;
    // Cleared at the start, because emptying a slot does not pass through refuse().
    set_error_number(0);
    kv_prf_slave_id r = *id;
    uint8_t stations[slot_count], counts[slot_count];
    // Station and module count of every slot are needed: the stations to find a duplicate, the
    // counts for the total.
    for (int16_t j = 0; j < slot_count; ++j) {
      stations[j] = area_byte(b, slot_of(j) + 2);
      counts[j] = area_byte(b, slot_of(j) + 3);
    }
    const uint8_t previous = stations[slave];
    uint8_t count = counts[slave];
    // A negative station asks for the slot to be emptied. The other fields are then ignored and
    // not checked.
    if (r.station >= 0) {
      // A board that also has the slave function allows 8 modules for each slave instead of 24.
      const int16_t module_limit = (b.info.functions & KV_PRF_SLAVE) ? 8 : 24;
      if (r.in_use > 1) return refuse(1);
      if (r.station > 125) return refuse(2);
      if (r.modules < 0 || r.modules > module_limit) return refuse(3);
      if (r.size > 242) return refuse(4);
      if (const uint16_t e = check_pmc_run(r.letter, r.number, r.size, 5, 6, 4)) return refuse(e);
      // A station may occupy one slot only, since slot_of_station stops at the first match. A
      // duplicate shares error 2 with a station out of range.
      for (int16_t j = 0; j < slot_count; ++j)
        if (j != slave && stations[j] == r.station) return refuse(2);
      // 0 modules means "leave the assignment alone": the old count stays, and the DI/DO table is
      // not rebuilt.
      if (r.modules >= 1) count = static_cast<uint8_t>(r.modules);
      // An empty count adds nothing to the total. With 40 modules in the other slots, 8 more fit
      // the 48 places, while 9 answer error 3.
      int total = count == none ? 0 : count;
      for (int16_t j = 0; j < slot_count; ++j)
        if (j != slave && counts[j] != none) total += counts[j];
      if (total > slot_count) return refuse(3);
    }

    // The rebuild works on this copy, so a refusal below still finds the board unchanged.
    std::array<dido_entry, slot_count> table = read_dido_table(b);
    bool table_changed = false;
    if (r.station < 0) {
      // From here on r describes the empty slot. If the slot had a station, the rebuild with count
      // 0 removes that station's entries; if it had none, the table stays untouched.
      r = {0, -1, -1, 0, 'R', KV_PRF_NO_ADDRESS};
      count = none;
      table_changed = previous != none && rebuild_dido(table, previous, previous, 0);
    } else if (r.modules >= 1) {
      // Can fail although the total above passed: that total comes from the counts in the slots,
      // while this one counts the entries actually in the table.
      if (!rebuild_dido(table, previous, static_cast<uint8_t>(r.station), r.modules))
        return refuse(3);
      table_changed = true;
    }

    if (r.station < 0) {
      // An emptied slot gets its parameter bytes from + 8 on reset, so the next slave put there
      // does not inherit those of the previous one.
      const auto d = default_slot_params();
      put_bytes(b, slot_of(slave) + 8, d.data(), static_cast<uint32_t>(d.size()));
    }
    if (table_changed)
      core::bus_write_block(b.area.space, b.area.address + at::dido, table.data(), dido_table_size);
    put_byte(b, slot_of(slave), r.in_use == 1 ? 0 : none);
    // Stores `count` and not r.modules, so that a request with 0 modules keeps the old count. For
    // an emptied slot station and count both become 0xff, the mark other calls look for.
    const uint8_t s[4] = {static_cast<uint8_t>(r.station), count, r.size, r.letter};
    put_bytes(b, slot_of(slave) + 2, s, 4);
    put_word(b, slot_of(slave) + 6, r.number);
    return 0;
  });
}

// ----- second-form slave parameters -----

static_assert(sizeof(kv_prf_slave_params2) == 262);

// Offsets in the second column are relative to the slot, so slot_of() is the base. Record byte
// 0x14 has no field here. The 206 user bytes end at slot offset 240, just before the DI/DO data at
// 242.
constexpr std::array<field, 12> slave2_fields = {{{0, 2, 30},
                                                  {2, 1, 11},
                                                  {3, 1, 10},
                                                  {4, 12, 12},
                                                  {0x10, 1, 27},
                                                  {0x11, 1, 26},
                                                  {0x12, 1, 29},
                                                  {0x13, 1, 28},
                                                  {0x15, 1, 33},
                                                  {0x16, 2, 24, 9},
                                                  {0x18, 206, 34},
                                                  {0xe6, 2, 378, 2}}};
// 380 + 30 = 410 reaches exactly the end of the slot, and 232 + 30 = 262 the end of the record.
constexpr uint32_t slave2_extra = 0xe8, slave2_extra_area = 380, slave2_extra_width = 30;

int16_t read_slave_params2(uint16_t handle, int16_t slave, kv_prf_slave_params2* params) {
  return profibus_worker(handle, op::slave_slots, KV_PRF_MASTER, [&](const board& b) {
    if (slave < 0 || slave >= slot_count) return 3;
    // Reads an empty slot too, without an error, whereas the write below refuses one.
    read_fields(b, slot_of(slave), slave2_fields, params);
    params->zero = 0;
    area_bytes(b, slot_of(slave) + slave2_extra_area,
               reinterpret_cast<uint8_t*>(params) + slave2_extra, slave2_extra_width);
    return 0;
  });
}

int16_t write_slave_params2(uint16_t handle, int16_t slave, const kv_prf_slave_params2* params) {
  return profibus_worker(handle, op::slave_slots, KV_PRF_MASTER, [&](const board& b) -> int16_t {
    if (slave < 0 || slave >= slot_count) return 3;
    // Parameters can be written only to a slot that write_slave_id has filled. The answer is 13,
    // not 5, which tells this error number 1 apart from the 1 of the field check below.
    if (area_byte(b, slot_of(slave) + 2) == none) {
      set_error_number(1);
      return 13;
    }
    // Reached when the slot has a station but no module count yet.
    if (area_byte(b, slot_of(slave) + 3) == none) {
      set_error_number(2);
      return 13;
    }
    const kv_prf_slave_params2& p = *params;
    // The chain stops at the first refused field, so e holds the lowest number that applies.
    uint16_t e = 0;
    if (p.value17 < 1)
      e = 1;
    else if (p.value18 < 1)
      e = 2;
    else if (p.value19 < 1)
      e = 3;
    else if (p.user_length > 206)
      e = 4;
    else if (p.extra_length > 30)
      e = 5;
    if (const int16_t rc = refuse(e); rc != 0) return rc;
    write_fields(b, slot_of(slave), slave2_fields, params);
    put_bytes(b, slot_of(slave) + slave2_extra_area,
              reinterpret_cast<const uint8_t*>(params) + slave2_extra, slave2_extra_width);
    return 0;
  });
}

// ----- DI/DO assignment -----

static_assert(sizeof(kv_prf_dido) == 143);

// The slot of the slave at `station`, or -1.
int16_t slot_of_station(const board& b, uint8_t station) {
  // Empty slots hold the same 0xff as their station, so without this test an empty DI/DO entry
  // would be matched to the first empty slot.
  if (station == none) return -1;
  for (int16_t j = 0; j < slot_count; ++j)
    if (area_byte(b, slot_of(j) + 2) == station) return j;
  return -1;
}

// The data bytes of the station's entries before entry `self` (those of smaller index), and of
// all its entries but `self`.
struct station_lengths {
  // `before` gives the offset of an entry's data in the slot; `others` gives the room already
  // taken when its length is to change.
  uint32_t before = 0;
  uint32_t others = 0;
};
station_lengths lengths_of(const std::array<dido_entry, slot_count>& t, size_t self) {
  station_lengths l;
  for (size_t k = 0; k < t.size(); ++k) {
    // With lengths 4, 8 and 6 at indexes 0, 1 and 2 of one station, the entry of index 1 gets
    // before = 4 and others = 10. The order of the entries in the table does not matter, because
    // the indexes are compared.
    if (k == self || t[k][0] != t[self][0]) continue;
    if (t[k][1] < t[self][1]) l.before += t[k][10];
    if (t[k][1] != t[self][1]) l.others += t[k][10];
  }
  return l;
}

int16_t read_dido(uint16_t handle, int16_t entry, kv_prf_dido* dido) {
  return profibus_worker(handle, op::slave_slots, KV_PRF_MASTER, [&](const board& b) {
    // `entry` is a place in the table, not a station or slot. Since write_slave_id sorts the table
    // again, the same module can move to another place.
    if (entry < 0 || entry >= slot_count) return 3;
    const auto table = read_dido_table(b);
    const dido_entry& e = table[static_cast<size_t>(entry)];
    // Built in a zeroed local record, so data bytes beyond the length read as 0, and then copied
    // out whole.
    kv_prf_dido out{};
    out.station = static_cast<int8_t>(e[0]);
    out.index = static_cast<int8_t>(e[1]);
    out.input_size = e[2];
    out.input_letter = e[3];
    out.input_number = static_cast<uint16_t>(e[4] | e[5] << 8);
    out.output_size = e[6];
    out.output_letter = e[7];
    out.output_number = static_cast<uint16_t>(e[8] | e[9] << 8);
    // One byte of the board for all entries: every entry reports the same flag, and a write
    // through any of them changes it for all.
    out.flag = area_byte(b, at::dido_flag);
    // The data lie in the station's slot from +0xf2, one entry after another by index; only the
    // slot's 128 data bytes are read, however long the lengths claim to be.
    const int16_t slot = slot_of_station(b, e[0]);
    const uint32_t skipped = lengths_of(table, static_cast<size_t>(entry)).before;
    uint32_t n = 0;
    // With 120 bytes skipped and a length of 20, n is 8. A station without a slot, or a start at
    // 128 or later, gives 0.
    if (slot >= 0 && skipped < dido_data_room)
      n = std::min<uint32_t>(e[10], dido_data_room - skipped);
    if (n > 0) area_bytes(b, slot_of(slot) + dido_data + skipped, out.data, n);
    // Reports the bytes actually read, which can be fewer than the entry's own length.
    out.length = static_cast<uint8_t>(n);
    std::memcpy(dido, &out, sizeof(out));
    return 0;
  });
}

// The numbers start at 3; the address runs use 3 to 5 for input and 6 to 8 for output. The length
// is checked here against the whole room, and in write_dido against what the station's other
// entries leave.
uint16_t check_dido(const kv_prf_dido& d) {
  if (d.input_size > 244) return 3;
  if (const uint16_t e = check_pmc_run(d.input_letter, d.input_number, d.input_size, 4, 5, 3))
    return e;
  if (d.output_size > 244) return 6;
  if (const uint16_t e = check_pmc_run(d.output_letter, d.output_number, d.output_size, 7, 8, 6))
    return e;
  if (d.flag > 1) return 9;
  if (d.length > dido_data_room) return 10;
  return 0;
}

int16_t write_dido(uint16_t handle, int16_t entry, const kv_prf_dido* dido) {
  return profibus_worker(handle, op::slave_slots, KV_PRF_MASTER, [&](const board& b) -> int16_t {
    // -1 asks for a search by the record's station and index; a smaller value is refused.
    if (entry < -1 || entry >= slot_count) return 3;
    kv_prf_dido d;
    std::memcpy(&d, dido, sizeof(d));
    auto table = read_dido_table(b);
    if (entry < 0) {
      // The condition on `entry` ends the loop at the first match.
      for (int16_t k = 0; k < slot_count && entry < 0; ++k) {
        const dido_entry& e = table[static_cast<size_t>(k)];
        if (e[0] == static_cast<uint8_t>(d.station) && e[1] == static_cast<uint8_t>(d.index))
          entry = k;
      }
      if (entry < 0) return 3;
    }
    dido_entry& e = table[static_cast<size_t>(entry)];
    // Places are assigned by write_slave_id; this call changes the contents of an assigned one, so
    // an empty place answers 3.
    if (e[0] == none || e[1] == none) return 3;
    uint16_t error = check_dido(d);
    if (error == 0 &&
        lengths_of(table, static_cast<size_t>(entry)).others + d.length > dido_data_room)
      error = 10;
    if (const int16_t rc = refuse(error); rc != 0) return rc;

    const uint32_t place = at::dido + dido_entry_size * static_cast<uint32_t>(entry);
    const uint8_t head[8] = {d.input_size,
                             d.input_letter,
                             static_cast<uint8_t>(d.input_number),
                             static_cast<uint8_t>(d.input_number >> 8),
                             d.output_size,
                             d.output_letter,
                             static_cast<uint8_t>(d.output_number),
                             static_cast<uint8_t>(d.output_number >> 8)};
    put_bytes(b, place + 2, head, 2);
    put_word(b, place + 4, d.input_number);
    put_bytes(b, place + 6, head + 4, 2);
    put_word(b, place + 8, d.output_number);
    put_byte(b, at::dido_flag, static_cast<uint8_t>(d.flag));
    // The length also decides where the data of the station's entries with a larger index begin,
    // since lengths_of adds it up.
    put_byte(b, place + 10, d.length);
    e[10] = d.length;
    const int16_t slot = slot_of_station(b, e[0]);
    // Uses the same sum as read_dido, so that the data land where a read of this entry looks for
    // them.
    const uint32_t before = lengths_of(table, static_cast<size_t>(entry)).before;
    if (slot >= 0 && d.length > 0 && before + d.length <= dido_data_room)
      put_bytes(b, slot_of(slot) + dido_data + before, d.data, d.length);
    return 0;
  });
}

// ----- indication address -----

int16_t read_indication(uint16_t handle, kv_prf_indication* indication) {
  return profibus_worker(handle, op::slave_slots, KV_PRF_MASTER, [&](const board& b) {
    indication->flag = area_byte(b, at::indication);
    indication->letter = area_byte(b, at::indication + 1);
    indication->number = area_word(b, at::indication + 2);
    return 0;
  });
}

int16_t write_indication(uint16_t handle, const kv_prf_indication* indication) {
  return profibus_worker(handle, op::slave_slots, KV_PRF_MASTER, [&](const board& b) -> int16_t {
    // Checks and writes use one copy of the caller's record. The flag is stored as given, without
    // a check.
    const kv_prf_indication i = *indication;
    uint16_t e = 0;
    if (!pmc_letter_known(i.letter))
      e = 1;
    else if (i.number != KV_PRF_NO_ADDRESS && !pmc_number_in(i.letter, i.number))
      e = 2;
    if (const int16_t rc = refuse(e); rc != 0) return rc;
    put_byte(b, at::indication, i.flag);
    put_byte(b, at::indication + 1, i.letter);
    put_word(b, at::indication + 2, i.number);
    return 0;
  });
}

// ----- operation mode -----

constexpr uint8_t mode_codes[4] = {0x00, 0x40, 0x80, 0xc0};

int16_t read_mode(uint16_t handle, int16_t* mode) {
  return profibus_worker(handle, op::slave_slots, KV_PRF_MASTER, [&](const board& b) {
    const uint8_t v = area_byte(b, at::mode_current);
    *mode = 0;
    // Turns the code back into its index: 0x80 gives 2. A byte that is not one of the four codes
    // leaves the mode at 0.
    for (int16_t m = 0; m < 4; ++m)
      if (mode_codes[m] == v) *mode = m;
    return 0;
  });
}

int16_t write_mode(uint16_t handle, int16_t mode, int16_t* answer) {
  return profibus_worker(handle, op::slave_slots, KV_PRF_MASTER, [&](const board& b) -> int16_t {
    // A mode outside 0 to 3 answers 4; nothing is sent and *answer is not set.
    if (mode < 0 || mode > 3) return 4;
    put_byte(b, at::mode_command, mode_codes[mode]);
    // The wait must lie between command and answer, because the answer byte is read once and not
    // polled. The calling thread is blocked for this time.
    platform::sleep_ms(mode_wait_ms);
    // The board's answers, by the value they are reported as.
    constexpr uint8_t answers[5] = {41, 42, 4, 43, 44};
    const uint8_t v = area_byte(b, at::mode_answer);
    // The position in the list is what the caller gets: byte 41 is reported as 0, byte 4 as 2.
    for (int16_t k = 0; k < 5; ++k) {
      if (answers[k] == v) {
        *answer = k;
        return 0;
      }
    }
    // No answer the board gives: it did not answer in time.
    *answer = -1;
    // The command has already been written at this point, so a 13 does not mean that the mode is
    // unchanged; read_mode tells the current one.
    return 13;
  });
}

}  // namespace
}  // namespace kelvo::pmc

using namespace kelvo::pmc;

// Has to stand before the two includes to be in force while their text is compiled.
#define KELVO_EXPORTS_HERE_profibus KELVO_PP_PROBE
#include "core/call_exports.h"
#include "pmc/calls.def"
