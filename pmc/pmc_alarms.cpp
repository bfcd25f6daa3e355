// The PMC's own alarms as texts (pmc_rdalmmsg). The PMC signals its errors and warnings in a few
// status bytes of its R and K areas; a status table, chosen by the PMC type (pmc/pmc_types.h),
// names those bytes and the decoder of each. The decoders turn the bytes into messages (group,
// bit, number) in table order, and each message takes the text of its group and bit from the
// text table, loaded once per process from the alarm text file or from the built-in defaults.
//
// A text is never used as a format: its first "%02d" or "%02x" is replaced by the message's
// number, every other byte is copied, and the slot is cut to 127 bytes and a NUL.
#include "pmc/pmc_alarms.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "core/directory.h"
#include "core/memory.h"
#include "core/pmc_window.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "pmc/pmc_frame.h"
#include "pmc/pmc_types.h"
#include "state/identity.h"

namespace kelvo::pmc {
namespace {

// The 128 bytes include the closing NUL, so a text holds at most 127 bytes. The assert stops the
// build if the public constant changes.
constexpr std::size_t slot_bytes = KV_PMC_ALARM_TEXT;
static_assert(slot_bytes == 128);
// Used in a static_assert alone: collect_alarm_messages reads the series from table143, and the
// build stops if that field leaves offset 284.
constexpr std::size_t series_offset = 284;  // of the system configuration record

// ----- the text table -----

// An entry of the text table: its key in the file and its default. A null key is "No Message"
// and the key "UNDF" is "Undefine Alarm", neither looked up in the file.
struct text_entry {
  // load_section tests the key before the text: a null key gives "No Message" whatever the text
  // is, and a key with a null text gives "Undefine Alarm".
  const char* key;
  const char* text;
};
// U and N keep the tables below readable. U needs a non-null key just to be told apart from N; its
// null text keeps it from being looked up.
constexpr text_entry U{"UNDF", nullptr};
constexpr text_entry N{nullptr, nullptr};
constexpr const char* undefined_text = "Undefine Alarm";
constexpr const char* no_message_text = "No Message";

// One group per row of the matching status table, its end row included: 7 rows in older_rows, 22
// in other_rows. A decoder passes its row index as the group, so rows and groups must be added or
// moved together.
constexpr std::size_t older_groups = 7;
constexpr std::size_t other_groups = 22;

// clang-format off
constexpr std::array<text_entry, older_groups * 8> older_texts = {{
    {"ER01", "ER01 Romcassette Romparity"}, {"ER02", "ER02 Program Data Error"},
    {"ER03", "ER03 Program Size Error"}, U, U, U, {"ER04", "ER04 Series Unmatch"},
    {"ER30", "ER30 Battery Alarm"},
    // 1
    U, U, U, {"ER10", "ER10 TCB Setting Error"}, U, {"ER11", "ER11 NO C-Library Option"},
    {"ER12", "ER12 Pascal Data Origin Error"}, {"ER13", "ER13 Pascal Origin Error"},
    // 2
    {"ER05", "ER05 Managing Software Unmatch"}, {"WR20", "WR20 NO I/O Device"},
    {"ER21", "ER21 SLC Error"}, {"ER22", "ER22 SLC Error (%02d Group)"},
    {"ER28", "ER28 I/O Allocation Error (%02d Group)"}, U, U, U,
    // 3
    {"ER24_1", "ER24 Too Much Datas (%02d Group Output)"},
    {"ER24_2", "ER24 Too Much Datas (%02d Group Input)"},
    {"ER24_3", "ER24 Too Much Datas (%02d Group 2CH Output)"},
    {"ER24_4", "ER24 Too Much Datas (%02d Group 2CH Input)"},
    {"ER25_1", "ER25 I/O Setting Error (%02d Group Output)"},
    {"ER25_2", "ER25 I/O Setting Error (%02d Group Input)"},
    {"ER25_3", "ER25 I/O Setting Error (%02d Group 2CH Output)"},
    {"ER25_4", "ER25 I/O Setting Error (%02d Group 2CH Input)"},
    // 4
    {"ER26_1", "ER26 I/O Setting Error (%02d Group Output)"},
    {"ER26_2", "ER26 I/O Setting Error (%02d Group Input)"},
    {"ER26_3", "ER26 I/O Setting Error (%02d Group 2CH Output)"},
    {"ER26_4", "ER26 I/O Setting Error (%02d Group 2CH Input)"},
    {"ER23", "ER23 Slot Setting Error"}, N, N, N,
    // 5, 6
    N, N, N, N, N, N, N, N,
    N, N, N, N, N, N, N, N,
}};

// Position is meaning here: the entry at group * 8 + bit belongs to that row and bit. Bit 2 of
// R9045 (row 1) is entry 10, "ER10 Option Area Nothing". Leaving one entry out still compiles,
// since the tail fills with null keys, but it shifts every later text, so unused bits need their
// N.
constexpr std::array<text_entry, other_groups * 8> other_texts = {{
    {"ER00", "Undefine Alarm(ER00)"}, {"ER01", "ER01 Program Data Error"},
    {"ER02", "ER02 Program Size Over"}, {"ER03", "ER03 Program Size Error(Option)"},
    {"ER04", "ER04 PMC Type Unmatch"}, {"ER05", "ER05 PMC Module Type Error"},
    {"ER06", "ER06 PMC Control Software Type Unmatch"}, {"ER07", "ER07 NO Option(Ladder Step)"},
    // 1
    {"ER08", "ER08 Object Unmatch"},
    {"ER09", "ER09 PMC Label Check Error. (Please Clear PMC SRAM)"},
    {"ER10", "ER10 Option Area Nothing"}, {"ER11", "ER11 Option Area Nothing"},
    {"ER12", "ER12 Option Area Error"}, {"ER13", "ER13 Option Area Error"},
    {"ER14", "ER14 Option Area Version Error"}, {"ER15", "ER15 Option Area Version Error"},
    // 2
    {"ER16", "ER16 RAM Check Error(Program RAM)"}, {"ER17", "ER17 Program Parity"},
    {"ER18", "ER18 Program Data Error by I/O"}, {"ER19", "ER19 Ladder Data Error"},
    {"ER20", "ER20 Symbol/Comment Data Error"}, {"ER21", "ER21 Message Data Error"},
    {"ER22", "ER22 NO Program"}, {"ER23", "ER23 Please Turn Off Power"},
    // 3
    {"ER24", "ER24 Ladder,Language Area Overlap"}, {"ER25", "ER25 Software Version Error"},
    {"ER26", "ER26 PMC Control Module Error"},
    {"ER27", "ER27 Ladder Function Parameter is Out of Range"},
    {"ER28", "ER28 NO Option(I/O Lane Expansion)"},
    {"ER29", "ER29 NO Support Hardware(I/O Lane 2CH)"}, {"ER30", "Undefine Alarm(ER30)"},
    {"ER31", "Undefine Alarm(ER31)"},
    // 4
    {"ER32", "ER32 NO I/O Device"}, {"ER33_1", "ER33 SLC Error"},
    {"ER34_1", "ER34 SLC Error(%02d)"}, N, N, N, N, N,
    // 5
    {"ER35_1", "ER35 Too Much Output Data in Group(%02d)"},
    {"ER36_1", "ER36 Too Much Input Data in Group(%02d)"},
    {"ER37_1", "ER37 Too Much Slot in Base"},
    {"ER38_1", "ER38 Max. Setting Output Data Over(%02d)"},
    {"ER39_1", "ER39 Max. Setting Input Data Over(%02d)"}, N, N, N,
    // 6
    N, N, N, N, N, N, N, N,
    // 7
    N, {"ER33_2", "ER33 SLC Error(CH2)"}, {"ER34_2", "ER34 SLC Error(CH2 %02d)"}, N, N, N, N, N,
    // 8
    {"ER35_2", "ER35 Too Much Output Data in Group(CH2 %02d)"},
    {"ER36_2", "ER36 Too Much Input Data in Group(CH2 %02d)"},
    {"ER37_2", "ER37 Too Much Slot in Base(CH2)"},
    {"ER38_2", "ER38 Max. Setting Output Data Over(CH2 %02d)"},
    {"ER39_2", "ER39 Max. Setting Input Data Over(CH2 %02d)"}, N, N, N,
    // 9
    N, N, N, N, N, N, N, N,
    // 10
    {"ER40_1", "ER40 I/O Lane-II Setting Error(CH1)"},
    {"ER41_1", "ER41 I/O Lane-II Mode Error(CH1)"},
    {"ER42_1", "ER42 I/O Lane-II Station No. Error(CH1)"},
    {"ER43_1", "Undefine Alarm(ER43_1)"}, {"ER44_1", "Undefine Alarm(ER44_1)"},
    {"ER45_1", "Undefine Alarm(ER45_1)"}, {"ER46_1", "Undefine Alarm(ER46_1)"},
    {"ER47_1", "Undefine Alarm(ER47_1)"},
    // 11
    {"ER40_2", "ER40 I/O Lane-II Setting Error(CH2)"},
    {"ER41_2", "ER41 I/O Lane-II Mode Error(CH2)"},
    {"ER42_2", "ER42 I/O Lane-II Station No. Error(CH2)"},
    {"ER43_2", "Undefine Alarm(ER43_2)"}, {"ER44_2", "Undefine Alarm(ER44_2)"},
    {"ER45_2", "Undefine Alarm(ER45_2)"}, {"ER46_2", "Undefine Alarm(ER46_2)"},
    {"ER47_2", "Undefine Alarm(ER47_2)"},
    // 12
    {"ER48", "ER48 Step Sequence Time Over (%02xH)"}, N, N, N, N, N, N, N,
    // 13
    {"ER99", "ER99 X,Y96-127 are Allocated"}, {"ER98", "ER98 Illegal Laser Connection"},
    {"ER97", "Undefine Alarm(ER97)"}, {"ER96", "Undefine Alarm(ER96)"},
    {"ER95", "Undefine Alarm(ER95)"}, {"ER94", "Undefine Alarm(ER94)"},
    {"ER93", "Undefine Alarm(ER93)"}, {"ER92", "Undefine Alarm(ER92)"},
    // 14
    {"WN01", "WN01 Ladder Max. Size Error"}, {"WN02", "WN02 Operate Panel Address Error"},
    {"WN03", "WN03 Abort NC-Window/EXIN"}, {"WN04", "Undefine Alarm(WN04)"},
    {"WN05", "WN05 PMC Type NO Conversion"}, {"WN06", "WN06 Task Stopped by Debug Function"},
    {"WN07", "WN07 Ladder SP Error(Stack)"}, {"WN08", "ER08 Object Unmatch"},
    // 15
    {"WN09", "WN09 Sequence Program is not Written to Flash ROM"},
    {"WN10", "Undefine Alarm(WN10)"}, {"WN11", "Undefine Alarm(WN11)"},
    {"WN12", "Undefine Alarm(WN12)"}, {"WN13", "WN13 Option Area Error"},
    {"WN14", "WN14 Option Area Error"}, {"WN15", "WN15 Option Area Version Error"},
    {"WN16", "WN16 Option Area Version Error"},
    // 16
    {"WN17", "WN17 NO Option(Language)"}, {"WN18", "WN18 Origin Address Error"},
    {"WN19", "WN19 GDT Error(Base,Limit)"}, {"WN20", "WN20 Common Memory Count Over"},
    {"WN21", "WN21 Common Memory Entry Error"}, {"WN22", "WN22 Ladder 3 Priority Error"},
    {"WN23", "WN23 Task Count Over"}, {"WN24", "WN24 Task Entry Address Error"},
    // 17
    {"WN25", "WN25 Data Segment Entry Error"}, {"WN26", "WN26 User Task Priority Error"},
    {"WN27", "WN27 Code Segment Type Error"}, {"WN28", "WN28 Data Segment Type Error"},
    {"WN29", "WN29 Common Memory Segment Type Error"},
    {"WN30", "WN30 Impossible Allocate Memory"}, {"WN31", "WN31 Impossible Execute Library"},
    {"WN32", "WN32 LNK Control Data Error"},
    // 18
    {"WN33", "WN33 LNK Control Version Error"}, {"WN34", "WN34 Load Module Count Over"},
    {"WN35", "WN35 Code Area Out of Range"}, {"WN36", "WN36 Language Size Error(Option)"},
    {"WN37", "WN37 Program Data Error(Language)"}, {"WN38", "WN38 RAM Check Error(Language)"},
    {"WN39", "WN39 Program Parity(Language)"},
    {"WN40", "WN40 Program Data Error by I/O(Language)"},
    // 19
    {"WN41", "WN41 Language Type Unmatch"}, {"WN42", "WN42 Undefine Language Origin Address"},
    {"WN43", "WN43 S-RAM Size Error(Language)"}, {"WN44", "WN44 C-LIbrary Version Error"},
    {"WN45", "Undefine Alarm(WN45)"}, {"WN46", "Undefine Alarm(WN46)"},
    {"WN47", "Undefine Alarm(WN47)"}, {"WN48", "WN48 Unavail Language by CNC Unmatch"},
    // 20
    {"WN49", "WN49 NO Option(SUB90,91)"}, {"WN50", "WN50 NO User Program"},
    {"WN51", "WN51 User Program Duplicate"}, {"WN52", "Undefine Alarm(WN52)"},
    {"WN53", "Undefine Alarm(WN53)"}, {"WN54", "Undefine Alarm(WN54)"},
    {"WN55", "Undefine Alarm(WN55)"}, {"WN56", "Undefine Alarm(WN56)"},
    // 21
    N, N, N, N, N, N, N, N,
}};
// clang-format on

using slot_text = std::array<char, slot_bytes>;

// The loaded texts of one section. `loaded` is set, with release order, only once every text is
// in place; a reader that sees it set reads the texts without a lock.
template <std::size_t Count>
struct section_texts {
  // The section of the alarm text file in which the keys are looked up.
  const char* name;
  const std::array<text_entry, Count>& entries;
  // Held while the texts are filled, so that two first callers don't write them at the same time.
  std::mutex loading;
  std::atomic<bool> loaded{false};
  std::array<slot_text, Count> texts{};
};

// Serves older_pmc_type; every other known type uses other_section. Each has its own lock and
// flag, so a process that meets one kind of PMC loads just that table.
section_texts<older_texts.size()> older_section{"PMC-VE", older_texts, {}, {false}, {}};
section_texts<other_texts.size()> other_section{"OTHERS", other_texts, {}, {false}, {}};

void store_text(slot_text& slot, std::string_view text) {
  // One byte is kept back for the NUL: a text of 200 bytes is stored as its first 127. Bytes
  // behind the NUL may keep old contents, which place_text doesn't read.
  const std::size_t n = std::min(text.size(), slot_bytes - 1);
  std::memcpy(slot.data(), text.data(), n);
  slot[n] = '\0';
}

// The alarm text file: the one of the application's folder when it can be opened, else the name
// in the system folder (a missing file there gives the defaults). Empty when neither folder is
// known.
std::string find_text_file() {
  std::string folder;
  if (platform::well_known_folder(platform::Folder::Application, folder)) {
    std::string path = platform::join_path(folder, alarm_text_file);
    // Opened just to learn whether the file can be read; the path is what the caller needs, and
    // read_profile_string does the reading later.
    platform::File file;
    if (file.open_for_reading(path)) return path;
  }
  // Reached when the application folder is unknown as well as when its file can't be opened. This
  // path is returned untested.
  if (platform::well_known_folder(platform::Folder::System, folder))
    return platform::join_path(folder, alarm_text_file);
  return {};
}

template <std::size_t Count>
void load_section(section_texts<Count>& s) {
  // The acquire load pairs with the release store at the end: a thread that sees true also sees
  // every text, and leaves without taking the lock.
  if (s.loaded.load(std::memory_order_acquire)) return;
  const std::lock_guard lock(s.loading);
  // Tested again because another thread may have loaded the section while this one waited. The
  // mutex already gives the ordering, so a relaxed load is enough.
  if (s.loaded.load(std::memory_order_relaxed)) return;
  // Looked up once per load, so all texts of a section come from the same file.
  const std::string file = find_text_file();
  for (std::size_t i = 0; i < Count; ++i) {
    const text_entry& e = s.entries[i];
    if (e.key == nullptr || e.text == nullptr) {
      store_text(s.texts[i], e.key == nullptr ? no_message_text : undefined_text);
    } else if (file.empty()) {
      store_text(s.texts[i], e.text);
    } else {
      // The built-in text goes along as the default for a key that the file lacks. store_text then
      // cuts whatever comes back, so a long line in the file can't overrun the slot.
      store_text(s.texts[i], platform::read_profile_string(file, s.name, e.key, e.text));
    }
  }
  // Must stay the last step: set earlier, it would let lock-free readers see half-filled texts.
  s.loaded.store(true, std::memory_order_release);
}

template <std::size_t Count>
void forget_section(section_texts<Count>& s) {
  const std::lock_guard lock(s.loading);
  // Just the flag is cleared; the old texts stay until the next load_section finds the file again
  // and overwrites them.
  s.loaded.store(false);
}

// The text with its first "%02d" or "%02x" replaced by `number`, cut to the slot.
void place_text(char* slot, const slot_text& text, uint16_t number) {
  // Ends at the first NUL, which store_text puts in every slot.
  const std::string_view t(text.data());
  std::string out;
  std::size_t at = std::string_view::npos;
  // The bound keeps t[i + 3] inside the text; a text shorter than four bytes skips the loop.
  for (std::size_t i = 0; i + 3 < t.size(); ++i) {
    if (t[i] == '%' && t[i + 1] == '0' && t[i + 2] == '2' && (t[i + 3] == 'd' || t[i + 3] == 'x')) {
      at = i;
      break;
    }
  }
  // Without a placeholder the number is dropped, so decoders may pass one for any text.
  if (at == std::string_view::npos) {
    out = t;
  } else {
    static constexpr char digits[] = "0123456789abcdef";
    const unsigned base = t[at + 3] == 'd' ? 10 : 16;
    std::string number_text;
    // Builds the digits from the last to the first. Zero yields none here and becomes "00" by the
    // padding below; 7 becomes "07", and 31 under "%02x" becomes "1f".
    for (unsigned v = number; v != 0; v /= base)
      number_text.insert(number_text.begin(), digits[v % base]);
    while (number_text.size() < 2) number_text.insert(number_text.begin(), '0');
    out = std::string(t.substr(0, at)) + number_text + std::string(t.substr(at + 4));
  }
  // Cut again, because a number can be longer than its placeholder: 65535 takes five bytes in
  // place of four.
  const std::size_t n = std::min(out.size(), slot_bytes - 1);
  std::memcpy(slot, out.data(), n);
  slot[n] = '\0';
}

// ----- the status tables -----

constexpr int16_t kind_end = -1;
// A row that gives no message of its own. Its byte is still read, because the decoder of another
// row may use it.
constexpr int16_t kind_none = 0;

// A row's index is also its group in the text table, and the order of the rows is the order in
// which messages are numbered.
struct status_row {
  int16_t kind;
  char letter;  // 'R' or 'K'
  uint16_t address;
};

// R543 and K18 have kind 0 because they only qualify other rows: R543 completes the message of
// R542, and K18 can silence one bit of R549.
constexpr status_row older_rows[] = {{1, 'R', 546}, {1, 'R', 549}, {5, 'R', 540},   {6, 'R', 542},
                                     {0, 'R', 543}, {0, 'K', 18},  {kind_end, 0, 0}};
// These indexes repeat positions in older_rows by hand and must be changed with it.
constexpr std::size_t older_r549_row = 1;
constexpr std::size_t older_k18_row = 5;
constexpr std::size_t older_r543_row = 4;

// A row of kind 3 must be followed directly by its companion byte, since the decoder takes
// values[r + 1]: R9050 for R9049, and R9056 for R9055.
constexpr status_row other_rows[] = {
    {1, 'R', 9044}, {1, 'R', 9045}, {1, 'R', 9046}, {1, 'R', 9047},  {2, 'R', 9048}, {3, 'R', 9049},
    {0, 'R', 9050}, {2, 'R', 9054}, {3, 'R', 9055}, {0, 'R', 9056},  {1, 'R', 9084}, {1, 'R', 9085},
    {4, 'R', 9118}, {1, 'R', 9052}, {1, 'R', 9038}, {1, 'R', 9039},  {1, 'R', 9062}, {1, 'R', 9063},
    {1, 'R', 9064}, {1, 'R', 9065}, {1, 'R', 9092}, {kind_end, 0, 0}};
// Positions in other_rows, kept by hand like those of the older table.
constexpr std::size_t other_r9048_row = 4;
constexpr std::size_t other_r9054_row = 7;
constexpr std::size_t other_r9055_row = 8;
constexpr std::size_t other_r9118_row = 12;

// Sizes the kinds and values arrays for both tables; other_rows is the longer one, 22 rows against
// 7.
constexpr std::size_t max_rows = std::size(other_rows);

// Where the status bytes are read: one run of R bytes and one byte alone.
constexpr uint16_t older_first = 540, older_last = 549, older_k = 18;
// The run spans 55 bytes, more than the status rows use, so that one read serves them all. R9118
// is read apart because a PMC may lack it, and that must not fail the run.
constexpr uint16_t other_first = 9038, other_last = 9092, other_alone = 9118;

// The system area fields that decide the R9048 message of type 14.
constexpr uint16_t checked_system_area_type = 14;
// Offsets from the start of the system area, read by r9048_reported.
constexpr uint32_t system_area_flags = 1108;
constexpr uint32_t system_area_word = 1148;

// Bytes first to last of address type `type` into `out` (zero where the area ends first).
int16_t read_status_bytes(uint16_t type, uint16_t first, uint16_t last, uint8_t* out) {
  // Sized for the longest run, 55 bytes; the shorter reads use the front of it.
  struct {
    core::pmc_range_header head;
    uint8_t data[other_last - other_first + 1];
  } record{};
  const uint16_t n = static_cast<uint16_t>(last - first + 1);
  // The length passed covers the header plus the n bytes asked for, not the whole record.
  const int16_t rc = core::read_pmc_range_unchecked(
      static_cast<int16_t>(type), 0, first, last,
      static_cast<uint16_t>(sizeof(core::pmc_range_header) + n), &record);
  if (rc != 0) return rc;
  // Cleared after the error check, so a failed read leaves the caller's bytes alone. If 540 to 549
  // is asked for and the area ends at 545, six bytes are copied and four stay zero.
  std::fill(out, out + n, uint8_t{0});
  const uint16_t read_last = std::min(record.head.last, last);
  // Guards the unsigned length: a last address below first would otherwise wrap to a huge copy.
  if (read_last >= first) std::memcpy(out, record.data, read_last - first + 1u);
  return 0;
}

constexpr uint16_t r_type = core::pmc_r_type;
constexpr uint16_t k_type = 7;
// Ties the literal 7 to the shared letter table, so a renumbering there stops the build.
static_assert(core::pmc_address_letters[k_type] == 'K');

// ----- collecting the messages -----

struct collector {
  // The number of the first message wanted, counted from 1 over all messages in table order.
  int16_t start;
  int16_t room;
  kv_pmc_alarm_text* slots;
  const slot_text* texts;
  std::size_t text_count;
  // Messages counted so far, the skipped ones before start included. When the slots run out it
  // stands at the last message delivered.
  int32_t counter = 0;
  int16_t more = 0;

  void emit(std::size_t group, unsigned bit, uint16_t number) {
    if (more != 0) return;
    ++counter;
    // Messages before start are counted but not stored, which lets a caller page through a long
    // list.
    if (counter < start) return;
    const int32_t slot = counter - start + 1;
    // With start 3 and room 2, messages 3 and 4 fill the slots. The fifth is taken back out of the
    // count and just sets more, which also ends the loop in decode.
    if (slot > room) {
      --counter;
      more = 1;
      return;
    }
    const std::size_t index = group * 8 + bit;
    if (index >= text_count) return;  // no decoder names a group beyond its table
    place_text(slots[slot - 1].text, texts[index], number);
  }
};

// Whether the R9048 0x40 message stands on this PMC type.
bool r9048_reported(uint16_t type, const int16_t* values) {
  // Type 14 also lies within 11 to 18, so this test must come first.
  if (type == checked_system_area_type) {
    core::table_directory_entry area{};
    core::locate_system_area(area);
    if (area.address == core::unknown_area_address) return true;  // both taken as 0
    const uint8_t flags = core::read_space_byte(area.space, area.address + system_area_flags);
    const uint16_t word = core::read_space_word(area.space, area.address + system_area_word);
    return (flags & 0x07) == 0 && word == 0;
  }
  // For these types the message is withheld in one case: R9054 is 0 while R9055 is 1.
  if (type >= 11 && type <= 18)
    return !(values[other_r9054_row] == 0 && values[other_r9055_row] == 1);
  return true;
}

// Walks the rows in table order and turns each value into messages by its kind. kinds is passed
// apart from the table because the caller may have switched a row off.
void decode(collector& out, uint16_t type, const int16_t* kinds, const int16_t* values,
            std::size_t row_count) {
  const bool older = type == older_pmc_type;
  for (std::size_t r = 0; r < row_count && kinds[r] != kind_end && out.more == 0; ++r) {
    const int16_t v = values[r];
    switch (kinds[r]) {
      case 1:
        // One message per set bit, lowest first: 0x05 gives bits 0 and 2.
        for (unsigned b = 0; b < 8; ++b) {
          if ((v & (1 << b)) == 0) continue;
          // K18 bit 2 silences R549 bit 5, the "ER11 NO C-Library Option" text. The test for older
          // matters, as row 1 of the other table is R9045.
          if (older && r == older_r549_row && b == 5 && (values[older_k18_row] & 0x04) != 0)
            continue;
          out.emit(r, b, 0);
        }
        break;
      case 2:
        if (v == 0) break;
        // Taken apart from the other values so that a withheld 0x40 gives nothing instead of
        // falling through to the numbered message. R9054 shares this kind but gives no message for
        // 0x40.
        if (v == 0x40) {
          if (!older && r == other_r9048_row && r9048_reported(type, values)) out.emit(r, 0, 0);
        } else if (v == 0x20 || v == 0x30 || v == 0x50) {
          out.emit(r, 1, static_cast<uint16_t>(v & 0x0f));
        } else {
          // The low four bits are the number: 0x63 in R9048 gives "ER34 SLC Error(03)".
          out.emit(r, 2, static_cast<uint16_t>(v & 0x0f));
        }
        break;
      case 3: {
        // The companion byte selects between two texts, at most 31 or above, and its low five bits
        // are the number. R9049 = 2 with R9050 = 0x25 takes bit 1 and number 5: "ER36 Too Much
        // Input Data in Group(05)".
        const int16_t w = r + 1 < row_count ? values[r + 1] : 0;
        const auto n = static_cast<uint16_t>(w & 0x1f);
        if (v == 2) out.emit(r, w <= 31 ? 0 : 1, n);
        if (v == 3) out.emit(r, 2, n);
        if (v == 4) out.emit(r, w <= 31 ? 3 : 4, n);
        break;
      }
      case 4:
        // The whole byte is the number, printed in hex by its default text: 0x1f gives "ER48 Step
        // Sequence Time Over (1fH)".
        if (v > 0) out.emit(r, 0, static_cast<uint16_t>(v));
        break;
      case 5: {
        // The high four bits choose the text and the low four, less one, give the number: 0x63
        // becomes "ER22 SLC Error (02 Group)".
        const int h = v & 0xf0;
        const auto n = static_cast<uint16_t>((v & 0x0f) - 1);
        // Stays -1 for high halves that match no case, such as 0x00 or 0xa0, and then no message
        // is given.
        int bit = -1;
        if (h == 0xf0) bit = 0;
        if (h == 0x40) bit = 1;
        if (h == 0x20 || h == 0x30 || h == 0x50) bit = 2;
        if (h == 0x10 || h == 0x60 || h == 0x70 || h == 0x80) bit = 3;
        if (h == 0x90) bit = 4;
        if (bit >= 0) out.emit(r, static_cast<unsigned>(bit), n);
        break;
      }
      case 6: {
        // R543 holds the number in its low five bits and one of four variants in the next two.
        // With R542 = 4 and R543 = 0x43, variant 2 and number 3 give group 3, bit 6: "ER25 I/O
        // Setting Error (03 Group 2CH Output)".
        const int16_t g = values[older_r543_row];
        const auto n = static_cast<uint16_t>(g & 0x1f);
        const unsigned s = static_cast<unsigned>(g & 0x60) / 32;
        if (v == 2) out.emit(r, s, n);
        if (v == 4) out.emit(r, 4 + s, n);
        // These texts live in the next group, which belongs to the R543 row; that row emits
        // nothing itself, so the two can't collide.
        if (v == 5) out.emit(r + 1, s, n);
        if (v == 3) out.emit(4, 4, n);
        break;
      }
      default:
        break;
    }
  }
}

// On a nonzero return neither *count nor *more has been written. On success *count changes from
// the room offered to the number of slots used.
int16_t collect_alarm_messages(int16_t start, int16_t* count, int16_t* more,
                               kv_pmc_alarm_text* slots) {
  kv_sysconfig config;
  std::memset(&config, 0, sizeof config);
  if (const int16_t rc = state::read_system_config(&config); rc != 0) return rc;
  static_assert(offsetof(kv_sysconfig, table143) == series_offset);
  // Given an explicit length because the four bytes are taken without relying on a NUL behind
  // them.
  const std::string_view series(reinterpret_cast<const char*>(config.table143), 4);
  const uint16_t type = pmc_type_index(series);
  // The type is judged before the arguments, so an unknown PMC returns 1 even when start or count
  // is also bad.
  if (type == 0) return 1;
  if (start < 1) return 3;
  // At least one slot is required; the final count relies on it, since message number start then
  // fits whenever it exists.
  if (*count < 1) return 5;

  const bool older = type == older_pmc_type;
  const status_row* rows = older ? older_rows : other_rows;
  const std::size_t row_count = older ? std::size(older_rows) : std::size(other_rows);
  // A local copy, because the R9118 row may be switched off for this call while the table is
  // constant.
  int16_t kinds[max_rows];
  int16_t values[max_rows] = {};
  for (std::size_t r = 0; r < row_count; ++r) kinds[r] = rows[r].kind;

  const slot_text* texts;
  std::size_t text_count;
  if (older) {
    load_section(older_section);
    texts = older_section.texts.data();
    text_count = older_section.texts.size();
  } else {
    load_section(other_section);
    texts = other_section.texts.data();
    text_count = other_section.texts.size();
  }

  uint8_t run[other_last - other_first + 1];
  if (older) {
    if (const int16_t rc = read_status_bytes(r_type, older_first, older_last, run); rc != 0)
      return rc;
    uint8_t k = 0;
    if (const int16_t rc = read_status_bytes(k_type, older_k, older_k, &k); rc != 0) return rc;
    // The end row is left out, as its address 0 would index before the run.
    for (std::size_t r = 0; rows[r].kind != kind_end; ++r)
      values[r] = rows[r].letter == 'K' ? k : run[rows[r].address - older_first];
  } else {
    if (const int16_t rc = read_status_bytes(r_type, other_first, other_last, run); rc != 0)
      return rc;
    uint8_t alone = 0;
    const int16_t rc = read_status_bytes(r_type, other_alone, other_alone, &alone);
    // Code 3 is accepted for this one byte and turns its row off; any other error fails the whole
    // call.
    if (rc == 3) {
      kinds[other_r9118_row] = kind_none;  // this PMC has no R9118
    } else if (rc != 0) {
      return rc;
    }
    for (std::size_t r = 0; rows[r].kind != kind_end; ++r)
      values[r] = rows[r].address == other_alone ? alone : run[rows[r].address - other_first];
  }

  // Copies the room out of *count before *count is overwritten with the result.
  collector out{start, *count, slots, texts, text_count};
  decode(out, type, kinds, values, row_count);
  *more = out.more;
  // No alarm at all is told apart from a start beyond the last one: the first gives more = -1, the
  // second more = 0, both with count 0. With start 3 and a final counter of 4, count is 2.
  if (out.counter == 0) {
    *count = 0;
    *more = -1;
  } else if (out.counter < start) {
    *count = 0;
  } else {
    *count = static_cast<int16_t>(out.counter - start + 1);
  }
  return 0;
}

int16_t read_alarm_messages(uint16_t handle, int16_t start, int16_t* count, int16_t* more,
                            kv_pmc_alarm_text* slots) {
  // The lambda refers to this call's own parameters, so it must not outlive the call.
  return pmc_worker(handle, [&] { return collect_alarm_messages(start, count, more, slots); });
}

}  // namespace

// Makes the next message request look for the text file afresh, in each section when that section
// is next needed.
void reset_alarm_texts() {
  forget_section(older_section);
  forget_section(other_section);
}

}  // namespace kelvo::pmc

using namespace kelvo::pmc;

#define KELVO_EXPORTS_HERE_pmc_alarms KELVO_PP_PROBE
#include "core/call_exports.h"
#include "pmc/calls.def"
