// The PMC alarm messages: the status bytes of both PMC kinds decoded into messages in table
// order, the slots, "more" and the count, the texts of the alarm text file (found in the
// application's folder, then the system folder; loaded once per process, never used as a
// format) and the failures that leave the caller's variables alone.
#include "pmc/pmc_alarms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_layout.h"
#include "tests/pmc/pmc_fixture.h"

namespace kelvo::pmc::test {
namespace {

using strings = std::vector<std::string>;

struct status_byte {
  char letter;
  uint16_t number;
  uint8_t value;
};

constexpr const char* older = "QA01";  // type 1
constexpr const char* other = "QB01";  // type 2

class PmcAlarms : public PmcTest {
 protected:
  void SetUp() override {
    PmcTest::SetUp();
    reset_alarm_texts();
    app_ = root_ + "/app";
    sys_ = root_ + "/sys";
    std::filesystem::create_directories(app_);
    std::filesystem::create_directories(sys_);
    platform::set_folder(platform::Folder::Application, app_);
    platform::set_folder(platform::Folder::System, sys_);
  }
  void TearDown() override {
    reset_alarm_texts();
    PmcTest::TearDown();
  }

  // A PMC of the series with R0 to R(r_count - 1), K0 to K19 when `k_area`, and the bytes.
  void lay(const char* series, const std::vector<status_byte>& bytes, uint16_t r_count = 9200,
           bool k_area = true) {
    std::vector<uint8_t> table(8, 0);
    std::memcpy(table.data(), series, 4);
    cnc.path(1).table(143, table);
    pmc().area('R', 0, r_count);
    if (k_area) pmc().area('K', 0, 20);
    for (const status_byte& b : bytes) pmc().set_bytes(b.letter, b.number, {b.value});
  }

  static void write_file(const std::string& folder, const std::string& text) {
    std::ofstream out(folder + "/" + alarm_text_file, std::ios::binary);
    out << text;
  }

  struct answer {
    int16_t result;
    int16_t count;
    int16_t more;
    strings texts;
  };
  // pmc_rdalmmsg into `slots` slots; the texts of the slots the count names.
  answer read(int16_t start, int16_t slots) {
    std::vector<kv_pmc_alarm_text> buffer(static_cast<size_t>(slots > 0 ? slots : 1));
    std::memset(buffer.data(), 0x7e, buffer.size() * sizeof(kv_pmc_alarm_text));
    answer a{0, slots, -9, {}};
    a.result = pmc_rdalmmsg(h, start, &a.count, &a.more, buffer.data());
    if (a.result == 0) {
      for (int16_t i = 0; i < a.count; ++i) a.texts.emplace_back(buffer[i].text);
      if (a.count < slots) {
        EXPECT_EQ(buffer[a.count].text[0], 0x7e) << "a slot beyond the count";
      }
    }
    return a;
  }

  std::string app_, sys_;
};

// ----- decoding, without a file -----

struct DecodeCase {
  std::string name;
  const char* series;
  std::vector<status_byte> bytes;
  int16_t start, slots;
  strings texts;
  int16_t more;
};
std::ostream& operator<<(std::ostream& os, const DecodeCase& c) { return os << c.name; }

class Decode : public PmcAlarms, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Decode, GivesTheMessagesInTableOrder) {
  const DecodeCase& c = GetParam();
  lay(c.series, c.bytes);
  open();
  const answer a = read(c.start, c.slots);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.texts, c.texts);
  EXPECT_EQ(a.count, static_cast<int16_t>(c.texts.size()));
  EXPECT_EQ(a.more, c.more);
}

const strings er01_er30 = {"ER01 Romcassette Romparity", "ER30 Battery Alarm"};

INSTANTIATE_TEST_SUITE_P(
    Pmc, Decode,
    ::testing::Values(
        DecodeCase{"older_two_bits", older, {{'R', 546, 0x81}}, 1, 5, er01_er30, 0},
        DecodeCase{
            "older_from_the_second", older, {{'R', 546, 0x81}}, 2, 1, {"ER30 Battery Alarm"}, 0},
        DecodeCase{
            "older_slots_full", older, {{'R', 546, 0x81}}, 1, 1, {"ER01 Romcassette Romparity"}, 1},
        DecodeCase{"start_past_the_messages", older, {{'R', 546, 0x81}}, 3, 2, {}, 0},
        DecodeCase{"older_nothing_set", older, {}, 1, 5, {}, -1},
        DecodeCase{"other_nothing_set", other, {}, 1, 5, {}, -1},
        DecodeCase{"older_undefined_bit", older, {{'R', 546, 0x08}}, 1, 5, {"Undefine Alarm"}, 0},
        // R549 bit 5 stands unless K18 bit 2 is set.
        DecodeCase{"r549_bit5", older, {{'R', 549, 0x20}}, 1, 5, {"ER11 NO C-Library Option"}, 0},
        DecodeCase{"r549_bit5_under_k18", older, {{'R', 549, 0x20}, {'K', 18, 0x04}}, 1, 5, {}, -1},
        // R540: the high nibble picks the bit, the low nibble less 1 the number (16 bits).
        DecodeCase{
            "r540_group_2", older, {{'R', 540, 0x13}}, 1, 5, {"ER22 SLC Error (02 Group)"}, 0},
        DecodeCase{
            "r540_no_group", older, {{'R', 540, 0x10}}, 1, 5, {"ER22 SLC Error (65535 Group)"}, 0},
        DecodeCase{
            "r540_f0", older, {{'R', 540, 0xf3}}, 1, 5, {"ER05 Managing Software Unmatch"}, 0},
        DecodeCase{"r540_90",
                   older,
                   {{'R', 540, 0x93}},
                   1,
                   5,
                   {"ER28 I/O Allocation Error (02 Group)"},
                   0},
        DecodeCase{"r540_unlisted", older, {{'R', 540, 0xa3}}, 1, 5, {}, -1},
        // R542 with the group and channel in R543.
        DecodeCase{"r542_2",
                   older,
                   {{'R', 542, 2}, {'R', 543, 0x25}},
                   1,
                   5,
                   {"ER24 Too Much Datas (05 Group Input)"},
                   0},
        DecodeCase{"r542_4",
                   older,
                   {{'R', 542, 4}, {'R', 543, 0x67}},
                   1,
                   5,
                   {"ER25 I/O Setting Error (07 Group 2CH Input)"},
                   0},
        DecodeCase{"r542_5",
                   older,
                   {{'R', 542, 5}, {'R', 543, 0x45}},
                   1,
                   5,
                   {"ER26 I/O Setting Error (05 Group 2CH Output)"},
                   0},
        DecodeCase{"r542_3", older, {{'R', 542, 3}}, 1, 5, {"ER23 Slot Setting Error"}, 0},
        // The OTHERS table.
        DecodeCase{"r9118_hex",
                   other,
                   {{'R', 9118, 0x1a}},
                   1,
                   5,
                   {"ER48 Step Sequence Time Over (1aH)"},
                   0},
        DecodeCase{"table_order",
                   other,
                   {{'R', 9038, 0x01}, {'R', 9044, 0x02}, {'R', 9092, 0x04}},
                   1,
                   5,
                   {"ER01 Program Data Error", "WN01 Ladder Max. Size Error",
                    "WN51 User Program Duplicate"},
                   0},
        DecodeCase{"r9048_40", other, {{'R', 9048, 0x40}}, 1, 5, {"ER32 NO I/O Device"}, 0},
        DecodeCase{"r9048_30", other, {{'R', 9048, 0x35}}, 1, 5, {"ER34 SLC Error(05)"}, 0},
        DecodeCase{"r9048_20", other, {{'R', 9048, 0x20}}, 1, 5, {"ER33 SLC Error"}, 0},
        DecodeCase{"r9054_40_is_none", other, {{'R', 9054, 0x40}}, 1, 5, {}, -1},
        DecodeCase{"r9054_other", other, {{'R', 9054, 0x27}}, 1, 5, {"ER34 SLC Error(CH2 07)"}, 0},
        // R9049 with the number (and the channel beyond 31) in R9050.
        DecodeCase{"r9049_2_high",
                   other,
                   {{'R', 9049, 2}, {'R', 9050, 0x25}},
                   1,
                   5,
                   {"ER36 Too Much Input Data in Group(05)"},
                   0},
        DecodeCase{"r9049_4",
                   other,
                   {{'R', 9049, 4}, {'R', 9050, 3}},
                   1,
                   5,
                   {"ER38 Max. Setting Output Data Over(03)"},
                   0},
        DecodeCase{"r9055_3",
                   other,
                   {{'R', 9055, 3}, {'R', 9056, 9}},
                   1,
                   5,
                   {"ER37 Too Much Slot in Base(CH2)"},
                   0},
        // Type 11: the R9048 message goes when R9054 is 0 and R9055 is 1.
        DecodeCase{"type11_r9048_held", "QC01", {{'R', 9048, 0x40}, {'R', 9055, 1}}, 1, 5, {}, -1},
        DecodeCase{"type11_r9048", "QC01", {{'R', 9048, 0x40}}, 1, 5, {"ER32 NO I/O Device"}, 0}),
    [](const auto& info) { return info.param.name; });

// ----- the answers that are not messages -----

struct RefusalCase {
  std::string name;
  const char* series;
  uint16_t r_count;
  bool k_area;
  int16_t start, slots;
  int16_t result;
};
std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

class Refusal : public PmcAlarms, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, LeavesCountMoreAndSlotsAlone) {
  const RefusalCase& c = GetParam();
  lay(c.series, {}, c.r_count, c.k_area);
  open();
  const answer a = read(c.start, c.slots);
  EXPECT_EQ(a.result, c.result);
  EXPECT_EQ(a.count, c.slots);
  EXPECT_EQ(a.more, -9);
}

INSTANTIATE_TEST_SUITE_P(
    Pmc, Refusal,
    ::testing::Values(RefusalCase{"series_of_no_type", "QZ99", 9200, true, 1, 5, 1},
                      RefusalCase{"start_0", older, 9200, true, 0, 5, 3},
                      RefusalCase{"count_0", other, 9200, true, 1, 0, 5},
                      RefusalCase{"count_negative", other, 9200, true, 1, -1, 5},
                      RefusalCase{"older_without_k", older, 9200, false, 1, 5, 4},
                      RefusalCase{"older_r_area_short", older, 500, true, 1, 5, 3},
                      RefusalCase{"other_r_area_short", other, 9000, true, 1, 5, 3}),
    [](const auto& info) { return info.param.name; });

TEST_F(PmcAlarms, APmcWithoutR9118ReportsTheOtherRows) {
  lay(other, {{'R', 9044, 0x01}}, 9100);
  open();
  const answer a = read(1, 5);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.texts, strings{"Undefine Alarm(ER00)"});
  EXPECT_EQ(a.more, 0);
}

TEST_F(PmcAlarms, BytesPastTheEndOfTheRAreaCountAsClear) {
  // R0 to R9059: the run R9038 to R9092 is read as far as the area goes.
  lay(other, {{'R', 9038, 0x01}}, 9060);
  pmc().set_bytes('K', 0, std::vector<uint8_t>(20, 0xff));  // the data that follows the R area
  open();
  const answer a = read(1, 5);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.texts, strings{"WN01 Ladder Max. Size Error"});
}

TEST_F(PmcAlarms, PathTwoReadsThePmcOfPathOne) {
  cnc = CncImage::two_path();
  lay(older, {{'R', 546, 0x80}});
  open(2);
  EXPECT_EQ(read(1, 5).texts, strings{"ER30 Battery Alarm"});
  int16_t path = 0, paths = 0;
  ASSERT_EQ(cnc_getpath(h, &path, &paths), 0);
  EXPECT_EQ(path, 2);
}

TEST_F(PmcAlarms, NoPmcAnswers1) {
  lay(other, {{'R', 9044, 0x01}});
  pmc().present(false);
  open();
  EXPECT_EQ(read(1, 5).result, 1);
}

TEST_F(PmcAlarms, Type14AsksTheSystemAreaForTheR9048Message) {
  cnc.path(1).table(169, std::vector<uint8_t>(0x1000, 0));
  lay("QD01", {{'R', 9048, 0x40}});
  open();
  const sim::DirectoryEntry area = cnc.path(1).entry_of(169);
  struct step {
    uint8_t flags;
    uint16_t word;
    strings texts;
  };
  for (const step& s : {step{0x08, 0, {"ER32 NO I/O Device"}}, step{0x04, 0, {}}, step{0x00, 1, {}},
                        step{0x00, 0, {"ER32 NO I/O Device"}}}) {
    SCOPED_TRACE(int{s.flags} * 0x10000 + s.word);
    mem().poke8(static_cast<uint8_t>(area.space), area.address + 1108, s.flags);
    mem().poke16(static_cast<uint8_t>(area.space), area.address + 1148, s.word);
    const answer a = read(1, 5);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.texts, s.texts);
  }
}

// ----- the alarm text file -----

struct FileCase {
  std::string name;
  const char* series;
  std::string app_file;  // empty: none
  std::string sys_file;
  std::vector<status_byte> bytes;
  strings texts;
};
std::ostream& operator<<(std::ostream& os, const FileCase& c) { return os << c.name; }

class TextFile : public PmcAlarms, public ::testing::WithParamInterface<FileCase> {};

TEST_P(TextFile, GivesItsTextsAsPlainText) {
  const FileCase& c = GetParam();
  if (!c.app_file.empty()) write_file(app_, c.app_file);
  if (!c.sys_file.empty()) write_file(sys_, c.sys_file);
  lay(c.series, c.bytes);
  open();
  const answer a = read(1, 5);
  ASSERT_EQ(a.result, 0);
  EXPECT_EQ(a.texts, c.texts);
}

const std::string long_value(300, 'L');

INSTANTIATE_TEST_SUITE_P(Pmc, TextFile,
                         ::testing::Values(FileCase{"no_format_in_the_system_folder",
                                                    older,
                                                    "",
                                                    "[PMC-VE]\nER01=Mine %s %n %02d\n",
                                                    {{'R', 546, 0x01}},
                                                    {"Mine %s %n 00"}},
                                           FileCase{"cut_to_127",
                                                    older,
                                                    "",
                                                    "[PMC-VE]\nER30=" + long_value + "\n",
                                                    {{'R', 546, 0x80}},
                                                    {std::string(127, 'L')}},
                                           FileCase{"placeholder_then_format",
                                                    older,
                                                    "",
                                                    "[PMC-VE]\nER22=%02d of %02x %d%%\n",
                                                    {{'R', 540, 0x1c}},
                                                    {"11 of %02x %d%%"}},
                                           FileCase{"application_folder_first",
                                                    older,
                                                    "[PMC-VE]\nER30=From the application\n",
                                                    "[PMC-VE]\nER30=From the system\n",
                                                    {{'R', 546, 0x80}},
                                                    {"From the application"}},
                                           FileCase{"missing_key_is_the_default",
                                                    older,
                                                    "[PMC-VE]\nER02=Other\n",
                                                    "",
                                                    {{'R', 546, 0x80}},
                                                    {"ER30 Battery Alarm"}},
                                           FileCase{"undf_never_read",
                                                    older,
                                                    "[PMC-VE]\nUNDF=Mine\n",
                                                    "",
                                                    {{'R', 546, 0x08}},
                                                    {"Undefine Alarm"}},
                                           FileCase{
                                               "other_section",
                                               other,
                                               "[PMC-VE]\nER48=Wrong\n[OTHERS]\nER48=Over %02xH\n",
                                               "",
                                               {{'R', 9118, 0xab}},
                                               {"Over abH"}},
                                           FileCase{"other_section_keeps_older_texts",
                                                    other,
                                                    "[OTHERS]\nER01=Other ER01\n",
                                                    "",
                                                    {{'R', 9044, 0x02}},
                                                    {"Other ER01"}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PmcAlarms, EachSectionIsReadOncePerProcess) {
  write_file(app_, "[PMC-VE]\nER30=First\n[OTHERS]\nER48=First %02x\n");
  lay(older, {{'R', 546, 0x80}});
  open();
  EXPECT_EQ(read(1, 5).texts, strings{"First"});
  write_file(app_, "[PMC-VE]\nER30=Second\n[OTHERS]\nER48=Second %02x\n");
  EXPECT_EQ(read(1, 5).texts, strings{"First"});
  reset_alarm_texts();
  EXPECT_EQ(read(1, 5).texts, strings{"Second"});
}

TEST_F(PmcAlarms, EightThreadsLoadTheSectionOnce) {
  write_file(app_, "[PMC-VE]\nER30=Battery of the file\n");
  lay(older, {{'R', 546, 0x81}});
  install(cnc);
  platform::CountingProfileReader reader;
  platform::set_profile_reader(&reader);
  constexpr int threads = 8;
  std::atomic<int> ready{0};
  std::vector<strings> seen(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      uint16_t handle = 0;
      if (cnc_allclibhndl2(0, &handle) != 0) return;
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      std::vector<kv_pmc_alarm_text> slots(4);
      int16_t count = 4, more = 0;
      if (pmc_rdalmmsg(handle, 1, &count, &more, slots.data()) == 0)
        for (int16_t i = 0; i < count; ++i) seen[t].emplace_back(slots[i].text);
      cnc_freelibhndl(handle);
    });
  }
  for (std::thread& t : pool) t.join();
  platform::set_profile_reader(nullptr);
  EXPECT_EQ(reader.reads(), 27u) << "the keyed texts of PMC-VE, once";
  for (const strings& s : seen)
    EXPECT_EQ(s, (strings{"ER01 Romcassette Romparity", "Battery of the file"}));
}

}  // namespace
}  // namespace kelvo::pmc::test
