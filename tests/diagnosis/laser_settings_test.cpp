// The laser settings held in CNC parameters: single values and bits, and masked records whose
// fields are read from parameters and written one request 18 each, carrying the value's type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/presets.h"
#include "tests/diagnosis/laser_fixture.h"

namespace kelvo::diagnosis::test {
namespace {

constexpr uint8_t type_bit = 0;
constexpr uint8_t type_word = 2;
constexpr uint8_t type_long = 3;
constexpr uint16_t processing_set_flag = 0x0002;  // option-flags word, bit 1

// A request 18 as the CNC took it: {code, path, L - 4}, then the record of L bytes, whose first
// six bytes are the header's argument words; L is also the slot's length word.
struct sent_record {
  uint16_t number;
  uint8_t axis;
  uint8_t type;
  uint16_t length;  // the slot's length word
  int32_t value;    // sign-extended from its width
};

sent_record decode(const sim::ReceivedRequest& r) {
  sent_record s{};
  std::vector<uint8_t> bytes(6);
  std::memcpy(bytes.data(), r.arguments.data(), 6);
  bytes.insert(bytes.end(), r.data.begin(), r.data.end());
  bytes.resize(std::min<size_t>(bytes.size(), size_t{r.length} + 4));
  EXPECT_EQ(r.slot_length, r.length + 4u);
  bytes.resize(std::max<size_t>(bytes.size(), 8), 0);
  std::memcpy(&s.number, bytes.data(), 2);
  s.axis = bytes[2];
  s.type = bytes[3];
  s.length = r.slot_length;
  if (r.slot_length == 5) {
    s.value = bytes[4];
  } else if (r.slot_length == 6) {
    int16_t v;
    std::memcpy(&v, bytes.data() + 4, 2);
    s.value = v;
  } else {
    std::memcpy(&s.value, bytes.data() + 4, 4);
  }
  return s;
}

class LaserSettingsTest : public LaserTest {
 protected:
  // The laser preset with `change` made to the machine before it is built, and `change_image`
  // to its image; a handle open before is closed first.
  void open_machine(const std::function<void(sim::Machine&)>& change,
                    const std::function<void(sim::CncImage&)>& change_image = {}) {
    close();
    machine = sim::make_machine(sim::Preset::laser);
    if (change) change(machine);
    cnc = machine.build();
    if (change_image) change_image(cnc);
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(machine, *server, board_->node(0));
    h = open_handle();
    ASSERT_NE(h, 0);
  }
  void open_with_flags(uint16_t flags) {
    open_machine({}, [flags](sim::CncImage& image) { image.path(1).info().option_flags = flags; });
  }
  void close() {
    if (h != 0) cnc_freelibhndl(h);
    h = 0;
    server.reset();
    core::test::forget_node_caches();
  }

  // The first value of a parameter as the CNC holds it (read back through cnc_rdparam), of
  // `width` bytes.
  int32_t param(uint16_t number, uint32_t width = 2) {
    uint8_t record[8] = {};
    EXPECT_EQ(cnc_rdparam(h, static_cast<int16_t>(number), 0, sizeof record,
                          reinterpret_cast<kv_param*>(record)),
              0)
        << number;
    if (width == 1) return record[4];
    if (width == 2) {
      int16_t v;
      std::memcpy(&v, record + 4, 2);
      return v;
    }
    int32_t v;
    std::memcpy(&v, record + 4, 4);
    return v;
  }
  std::vector<sent_record> sent() {
    std::vector<sent_record> out;
    for (const sim::ReceivedRequest& r : server->log_of(18)) out.push_back(decode(r));
    return out;
  }
  uint16_t detail_number() {
    kv_detail_error detail{};
    EXPECT_EQ(cnc_getdtailerr(h, &detail), 0);
    return static_cast<uint16_t>(detail.number);
  }
};

void set_value(sim::Machine& m, uint16_t number, uint8_t type, int32_t value) {
  m.path(1).set_param({.number = number, .type = type, .values = {value}});
}
void remove_param(sim::Machine& m, uint16_t number) {
  std::erase_if(m.path(1).params, [number](const sim::ParamSpec& p) { return p.number == number; });
}

// ----- every call on a machine that is no laser -----

// A call of one of the exports with a record of at most 54 bytes (or an i16 value).
using AnyCall = int16_t (*)(uint16_t, void*);
template <auto Call, class Arg>
int16_t with_record(uint16_t h, void* buffer) {
  return Call(h, static_cast<Arg>(buffer));
}
template <auto Call>
int16_t with_value(uint16_t h, void*) {
  return Call(h, int16_t{1});
}

struct AnyCase {
  const char* name;
  AnyCall call;
  bool writes;
};
const AnyCase all_calls[] = {
    {"rdlpwrctrl", with_record<cnc_rdlpwrctrl, int16_t*>, false},
    {"wrlpwrctrl", with_value<cnc_wrlpwrctrl>, true},
    {"rdlpwrslt", with_record<cnc_rdlpwrslt, int16_t*>, false},
    {"wrlpwrslt", with_value<cnc_wrlpwrslt>, true},
    {"rdlpwrcpst", with_record<cnc_rdlpwrcpst, int16_t*>, false},
    {"wrlpwrcpst", with_value<cnc_wrlpwrcpst>, true},
    {"rdldsplc", with_record<cnc_rdldsplc, int16_t*>, false},
    {"wrldsplc", with_value<cnc_wrldsplc>, true},
    {"rdlpwrdty", with_record<cnc_rdlpwrdty, kv_laser_power_duty*>, false},
    {"wrlpwrdty", with_record<cnc_wrlpwrdty, const kv_laser_power_duty*>, true},
    {"rdlagslt", with_record<cnc_rdlagslt, kv_laser_gas_select*>, false},
    {"wrlagslt", with_record<cnc_wrlagslt, const kv_laser_gas_select*>, true},
    {"rdledgprc", with_record<cnc_rdledgprc, kv_laser_edge_processing*>, false},
    {"wrledgprc", with_record<cnc_wrledgprc, const kv_laser_edge_processing*>, true},
    {"rdlprcprc", with_record<cnc_rdlprcprc, kv_laser_processing*>, false},
    {"wrlprcprc", with_record<cnc_wrlprcprc, const kv_laser_processing*>, true},
    {"rdlagst", with_record<cnc_rdlagst, kv_laser_gas_settings*>, false},
    {"wrlagst", with_record<cnc_wrlagst, const kv_laser_gas_settings*>, true},
};

class NotALaserTest : public LaserSettingsTest, public ::testing::WithParamInterface<AnyCase> {};

// 1, with no request and no more board transfers than the entry and machine checks take (those
// of a condition-table read refused the same way); the caller's record stays as it was.
TEST_P(NotALaserTest, AnswersOneAndTouchesNoParameter) {
  const AnyCase& c = GetParam();
  open(sim::Preset::mill);
  server->clear_log();
  int16_t count = 1;
  kv_edge_condition edge{};
  const uint64_t before_checks = board_->transfers();
  ASSERT_EQ(cnc_rdpscdedge(h, 201, &count, &edge), 1);
  const uint64_t checks = board_->transfers() - before_checks;

  uint8_t record[sizeof(kv_laser_gas_settings)];
  std::memset(record, 0x5a, sizeof record);
  // Every mask selects every field, with values in range.
  for (size_t r = 0; r < 3; ++r) {
    const int16_t all = -1;
    std::memcpy(record + r * sizeof(kv_laser_gas_row), &all, 2);
  }
  uint8_t before[sizeof record];
  std::memcpy(before, record, sizeof record);
  const uint64_t start = board_->transfers();
  EXPECT_EQ(c.call(h, record), 1);
  EXPECT_EQ(board_->transfers() - start, checks);
  EXPECT_EQ(std::memcmp(record, before, sizeof record), 0);
  EXPECT_EQ(server->received(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Calls, NotALaserTest, ::testing::ValuesIn(all_calls),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- single values -----

struct SingleRead {
  const char* name;
  int16_t(KV_CALL* call)(uint16_t, int16_t*);
  uint16_t number;
  uint8_t type;  // as the CNC declares it
  int32_t stored;
  int16_t expected;
};
const SingleRead single_reads[] = {
    {"power control bit set", cnc_rdlpwrctrl, 15000, type_bit, 0x01, 1},
    {"power control others set", cnc_rdlpwrctrl, 15000, type_bit, 0xfe, 0},
    {"power select bit set", cnc_rdlpwrslt, 15002, type_bit, 0x40, 1},
    {"power select others set", cnc_rdlpwrslt, 15002, type_bit, 0xbf, 0},
    {"compensation negative", cnc_rdlpwrcpst, 15215, type_word, -10, -10},
    {"displacement", cnc_rdldsplc, 15530, type_word, 12345, 12345},
};

TEST_F(LaserSettingsTest, SingleReadsDeliverTheBitOrTheValue) {
  for (const SingleRead& c : single_reads) {
    SCOPED_TRACE(c.name);
    open_machine([&c](sim::Machine& m) { set_value(m, c.number, c.type, c.stored); });
    int16_t value = 0x5555;
    EXPECT_EQ(c.call(h, &value), 0);
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(server->received(), 0u);
  }
}

TEST_F(LaserSettingsTest, SingleReadOfAMissingParameterAnswersMinusSix) {
  open_machine([](sim::Machine& m) {
    remove_param(m, 15002);
    remove_param(m, 15530);
  });
  int16_t value = 0x5555;
  EXPECT_EQ(cnc_rdlpwrslt(h, &value), -6);
  EXPECT_EQ(cnc_rdldsplc(h, &value), -6);
  EXPECT_EQ(value, 0x5555);
}

struct SingleWrite {
  const char* name;
  int16_t(KV_CALL* call)(uint16_t, int16_t);
  int16_t value;
  uint16_t number;
  std::optional<uint8_t> byte_before;  // a bit write: the byte the CNC holds first
  int32_t sent_value;
  uint8_t type;
  uint16_t length;
};
const SingleWrite single_writes[] = {
    {"control set keeps bits 1-7", cnc_wrlpwrctrl, 5, 15000, 0xfe, 0xff, type_bit, 5},
    {"control clear keeps bits 1-7", cnc_wrlpwrctrl, 0, 15000, 0xff, 0xfe, type_bit, 5},
    {"select set keeps the others", cnc_wrlpwrslt, -1, 15002, 0x01, 0x41, type_bit, 5},
    {"select clear keeps the others", cnc_wrlpwrslt, 0, 15002, 0xff, 0xbf, type_bit, 5},
    {"compensation", cnc_wrlpwrcpst, 300, 15215, std::nullopt, 300, type_word, 6},
    {"displacement unchecked", cnc_wrldsplc, -20000, 15530, std::nullopt, -20000, type_word, 6},
};

// One request 18 of the parameter with axis 0 and the value's own type, which the CNC takes.
TEST_F(LaserSettingsTest, SingleWritesSendOneRecordOfTheValuesType) {
  for (const SingleWrite& c : single_writes) {
    SCOPED_TRACE(c.name);
    open_machine([&c](sim::Machine& m) {
      if (c.byte_before) set_value(m, c.number, type_bit, *c.byte_before);
    });
    ASSERT_EQ(c.call(h, c.value), 0);
    const std::vector<sent_record> records = sent();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].number, c.number);
    EXPECT_EQ(records[0].axis, 0);
    EXPECT_EQ(records[0].type, c.type);
    EXPECT_EQ(records[0].length, c.length);
    EXPECT_EQ(records[0].value, c.sent_value);
    EXPECT_EQ(param(c.number, c.length - 4u), c.sent_value);
  }
}

// The CNC checks a record's type against the parameter's: what the writes above rely on. A word
// sent as bits, or a bit parameter sent as a word, is refused with 4 and not stored.
TEST_F(LaserSettingsTest, TheCncRefusesARecordOfAnotherType) {
  open();
  struct Case {
    uint16_t number;
    uint32_t width;  // of the parameter's declared type
    uint8_t type;    // sent
    int16_t length;
  };
  for (const Case& c : {Case{15215, 2, type_bit, 5}, Case{15000, 1, type_word, 6},
                        Case{15073, 4, type_word, 6}, Case{15093, 2, type_long, 8}}) {
    SCOPED_TRACE(c.number);
    const int32_t before = param(c.number, c.width);
    uint8_t record[8] = {};
    std::memcpy(record, &c.number, 2);
    record[3] = c.type;
    record[4] = 0x11;
    record[5] = 0x22;
    EXPECT_EQ(cnc_wrparam(h, c.length, reinterpret_cast<const kv_param_write*>(record)), 4);
    EXPECT_EQ(param(c.number, c.width), before);
  }
}

// The current byte cannot be read: the reader's answer, nothing sent.
TEST_F(LaserSettingsTest, BitWriteWithoutTheParameterSendsNothing) {
  open_machine([](sim::Machine& m) { remove_param(m, 15000); });
  EXPECT_EQ(cnc_wrlpwrctrl(h, 1), 3);
  EXPECT_TRUE(server->log_of(18).empty());
}

// ----- masked records -----

struct field {
  uint8_t offset;
  uint8_t width;
  uint16_t number;
};

template <class Record, auto Read>
int16_t read_record(uint16_t h, void* buffer) {
  return Read(h, static_cast<Record*>(buffer));
}

struct MaskedRead {
  const char* name;
  AnyCall call;
  uint16_t option_flags;
  uint8_t rows;
  uint8_t row_size;
  int16_t mask;
  std::vector<field> fields;  // of row 0; row r holds parameter number + r
};
const MaskedRead masked_reads[] = {
    {"power duty",
     read_record<kv_laser_power_duty, cnc_rdlpwrdty>,
     0,
     1,
     6,
     3,
     {{2, 2, 15093}, {4, 2, 15092}}},
    {"gas select",
     read_record<kv_laser_gas_select, cnc_rdlagslt>,
     0,
     1,
     6,
     3,
     {{2, 2, 15100}, {4, 2, 15101}}},
    {"edge processing",
     read_record<kv_laser_edge_processing, cnc_rdledgprc>,
     0,
     1,
     8,
     7,
     {{2, 2, 15040}, {4, 2, 15041}, {6, 2, 15042}}},
    {"processing, option flag clear",
     read_record<kv_laser_processing, cnc_rdlprcprc>,
     0,
     1,
     12,
     15,
     {{2, 2, 15070}, {4, 2, 15071}, {6, 2, 15072}, {8, 4, 15073}}},
    {"processing, option flag set",
     read_record<kv_laser_processing, cnc_rdlprcprc>,
     processing_set_flag,
     1,
     12,
     15,
     {{2, 2, 15080}, {4, 2, 15081}, {6, 2, 15083}, {8, 4, 15087}}},
    {"assist gas rows",
     read_record<kv_laser_gas_settings, cnc_rdlagst>,
     0,
     3,
     18,
     31,
     {{2, 2, 15102}, {4, 2, 15114}, {6, 2, 15120}, {8, 2, 15108}, {10, 2, 15126}}},
};

int32_t record_value(const uint8_t* at, uint8_t width) {
  if (width == 4) {
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
  }
  int16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

// Each field holds its parameter's value and each row its mask; the bytes between rows that no
// field covers stay as they were.
TEST_F(LaserSettingsTest, MaskedReadsFillEveryFieldFromItsParameter) {
  for (const MaskedRead& c : masked_reads) {
    SCOPED_TRACE(c.name);
    open_with_flags(c.option_flags);
    uint8_t record[sizeof(kv_laser_gas_settings) + 2];
    std::memset(record, 0x5a, sizeof record);
    ASSERT_EQ(c.call(h, record), 0);
    for (uint32_t r = 0; r < c.rows; ++r) {
      const uint8_t* row = record + r * c.row_size;
      EXPECT_EQ(record_value(row, 2), c.mask) << r;
      for (const field& f : c.fields) {
        const auto number = static_cast<uint16_t>(f.number + r);
        EXPECT_EQ(record_value(row + f.offset, f.width), param(number, f.width)) << number;
        EXPECT_NE(param(number, f.width), 0)
            << number;  // the preset gives each a value to tell apart
      }
    }
    if (c.rows == 3) {
      EXPECT_EQ(record[0x0c], 0x5a);  // a row's words not used
    }
    EXPECT_EQ(record[c.rows * c.row_size], 0x5a);
    EXPECT_EQ(server->received(), 0u);
  }
}

// The first missing parameter ends the read with -6; the fields before it are kept, those after
// it untouched, and the masks are set.
TEST_F(LaserSettingsTest, MaskedReadStopsAtTheFirstMissingParameter) {
  open_machine([](sim::Machine& m) {
    remove_param(m, 15041);
    remove_param(m, 15115);  // assist gas, row 1, field 1
  });
  kv_laser_edge_processing edge;
  std::memset(&edge, 0x5a, sizeof edge);
  EXPECT_EQ(cnc_rdledgprc(h, &edge), -6);
  EXPECT_EQ(edge.mask, 7);
  EXPECT_EQ(edge.values[0], param(15040));
  EXPECT_EQ(static_cast<uint16_t>(edge.values[1]), 0x5a5a);
  EXPECT_EQ(static_cast<uint16_t>(edge.values[2]), 0x5a5a);

  kv_laser_gas_settings gas;
  std::memset(&gas, 0x5a, sizeof gas);
  EXPECT_EQ(cnc_rdlagst(h, &gas), -6);
  for (const kv_laser_gas_row& row : gas.rows) EXPECT_EQ(row.mask, 31);
  EXPECT_EQ(gas.rows[0].values[4], param(15126));
  EXPECT_EQ(gas.rows[1].values[0], param(15103));
  EXPECT_EQ(static_cast<uint16_t>(gas.rows[1].values[1]), 0x5a5a);
  EXPECT_EQ(static_cast<uint16_t>(gas.rows[1].values[3]), 0x5a5a);  // 15109, found before 15115
  EXPECT_EQ(static_cast<uint16_t>(gas.rows[2].values[0]), 0x5a5a);
}

// ----- masked writes -----

// A record laid out as bytes: the masks and fields of the rows.
struct WriteCase {
  const char* name;
  AnyCall call;
  uint16_t option_flags;
  std::vector<std::pair<uint8_t, int32_t>> words;  // (record offset, i16 value)
  std::vector<std::pair<uint8_t, int32_t>> longs;  // (record offset, i32 value)
  int16_t result;
  uint16_t detail;                   // first detail word when result is 5
  std::vector<sent_record> records;  // requests 18, in order (length and value checked)
};

template <class Record, auto Write>
int16_t write_record(uint16_t h, void* buffer) {
  return Write(h, static_cast<const Record*>(buffer));
}

constexpr auto duty = write_record<kv_laser_power_duty, cnc_wrlpwrdty>;
constexpr auto gas_select = write_record<kv_laser_gas_select, cnc_wrlagslt>;
constexpr auto edge = write_record<kv_laser_edge_processing, cnc_wrledgprc>;
constexpr auto processing = write_record<kv_laser_processing, cnc_wrlprcprc>;
constexpr auto gas = write_record<kv_laser_gas_settings, cnc_wrlagst>;

sent_record word(uint16_t number, int32_t value) { return {number, 0, type_word, 6, value}; }
sent_record long_value(uint16_t number, int32_t value) { return {number, 0, type_long, 8, value}; }

const WriteCase write_cases[] = {
    {"gas select mask 2 writes 15101 only",
     gas_select,
     0,
     {{0, 2}, {2, 7}, {4, 9}},
     {},
     0,
     0,
     {word(15101, 9)}},
    {"mask bits above the last field are ignored",
     gas_select,
     0,
     {{0, -1}, {2, 1}, {4, 2}},
     {},
     0,
     0,
     {word(15100, 1), word(15101, 2)}},
    {"duty field 0 is not range-checked",
     duty,
     0,
     {{0, 1}, {2, 20000}},
     {},
     0,
     0,
     {word(15093, 20000)}},
    {"duty field 1 is", duty, 0, {{0, 3}, {2, 20000}, {4, 10000}}, {}, 5, 2, {}},
    {"edge field 1 out of range writes none",
     edge,
     0,
     {{0, 7}, {2, 100}, {4, 10000}, {6, 200}},
     {},
     5,
     2,
     {}},
    {"edge limits pass",
     edge,
     0,
     {{0, 7}, {2, 9999}, {4, -9999}, {6, 0}},
     {},
     0,
     0,
     {word(15040, 9999), word(15041, -9999), word(15042, 0)}},
    {"an unselected field is not checked",
     edge,
     0,
     {{0, 5}, {2, 1}, {4, -10000}, {6, 3}},
     {},
     0,
     0,
     {word(15040, 1), word(15042, 3)}},
    {"processing, flag clear, the i32 unchecked",
     processing,
     0,
     {{0, 15}, {2, 10}, {4, 20}, {6, 30}},
     {{8, 1000000}},
     0,
     0,
     {word(15070, 10), word(15071, 20), word(15072, 30), long_value(15073, 1000000)}},
    {"processing, flag set",
     processing,
     processing_set_flag,
     {{0, 15}, {2, 11}, {4, 21}, {6, 31}},
     {{8, -5}},
     0,
     0,
     {word(15080, 11), word(15081, 21), word(15083, 31), long_value(15087, -5)}},
    {"processing field 2 out of range",
     processing,
     0,
     {{0, 15}, {2, 10}, {4, 20}, {6, -10000}},
     {{8, 1}},
     5,
     3,
     {}},
    {"gas rows in order, each by its own mask",
     gas,
     0,
     {{0, 31}, {2, 1}, {4, 2}, {6, 3}, {8, 4}, {10, 5}, {12, 777}, {18, 0}, {36, 1}, {38, 6}},
     {},
     0,
     0,
     {word(15102, 1), word(15114, 2), word(15120, 3), word(15108, 4), word(15126, 5),
      word(15104, 6)}},
    {"gas row 2 field 3 out of range: detail within the row",
     gas,
     0,
     {{0, 31}, {18, 0}, {36, 8}, {44, 10000}},
     {},
     5,
     4,
     {}},
};

TEST_F(LaserSettingsTest, MaskedWritesCheckThenWriteTheSelectedFields) {
  for (const WriteCase& c : write_cases) {
    SCOPED_TRACE(c.name);
    open_with_flags(c.option_flags);
    uint8_t record[sizeof(kv_laser_gas_settings)] = {};
    for (const auto& [offset, value] : c.words) {
      const auto v = static_cast<int16_t>(value);
      std::memcpy(record + offset, &v, 2);
    }
    for (const auto& [offset, value] : c.longs) std::memcpy(record + offset, &value, 4);
    ASSERT_EQ(c.call(h, record), c.result);
    if (c.result == 5) {
      EXPECT_EQ(detail_number(), c.detail);
    }
    const std::vector<sent_record> records = sent();
    ASSERT_EQ(records.size(), c.records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].number, c.records[i].number) << i;
      EXPECT_EQ(records[i].axis, 0) << i;
      EXPECT_EQ(records[i].type, c.records[i].type) << i;
      EXPECT_EQ(records[i].length, c.records[i].length) << i;
      EXPECT_EQ(records[i].value, c.records[i].value) << i;
      EXPECT_EQ(param(c.records[i].number, c.records[i].length - 4u), c.records[i].value) << i;
    }
  }
}

// The CNC refuses a field with 5: the answer, the field's number + 1 as the detail, the fields
// before it written and none after it; any other refusal is passed on as it is.
TEST_F(LaserSettingsTest, ARefusedFieldEndsTheWrite) {
  open();
  const int32_t edge_last = param(15042);
  server->script(18, {sim::Answer::ok(), sim::Answer::fail(5, {1, 0, 0, 0})});
  kv_laser_edge_processing e{7, {100, 200, 300}};
  EXPECT_EQ(cnc_wrledgprc(h, &e), 5);
  EXPECT_EQ(detail_number(), 2);
  const std::vector<sent_record> edge_sent = sent();
  ASSERT_EQ(edge_sent.size(), 2u);
  EXPECT_EQ(edge_sent[0].number, 15040);
  EXPECT_EQ(edge_sent[0].value, 100);
  EXPECT_EQ(edge_sent[1].number, 15041);
  EXPECT_EQ(param(15042), edge_last);

  // Assist gas: refused in row 1, field 0; the row is not reported.
  server->clear_log();
  server->script(18, {sim::Answer::ok(), sim::Answer::fail(5)});
  kv_laser_gas_settings g{};
  g.rows[0].mask = 0x10;
  g.rows[0].values[4] = 9;
  g.rows[1].mask = 0x03;
  g.rows[1].values[0] = 1;
  g.rows[1].values[1] = 2;
  EXPECT_EQ(cnc_wrlagst(h, &g), 5);
  EXPECT_EQ(detail_number(), 1);
  const std::vector<sent_record> records = sent();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].number, 15103);

  server->clear_log();
  server->script(18, {sim::Answer::fail(4)});
  kv_laser_power_duty d{3, {1, 2}};
  EXPECT_EQ(cnc_wrlpwrdty(h, &d), 4);
  EXPECT_EQ(sent().size(), 1u);
}

}  // namespace
}  // namespace kelvo::diagnosis::test
