// The program folder calls: cnc_pdf_slctmain, cnc_pdf_del, cnc_pdf_rename, cnc_rdpdf_line,
// cnc_wrpdf_line, cnc_pdf_delline, cnc_pdf_searchword, cnc_pdf_searchresult, cnc_pdf_cond,
// cnc_pdf_rdactpt, cnc_pdf_wractpt, cnc_rdpdf_alldir and cnc_wrpdf_attr.
//
// The CNC has no folders: each call turns the program name into a number and runs the worker of
// the number-based call; the listing is built from the directory's record readers.
#include "programs/folders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/frame.h"
#include "core/program_memory.h"
#include "kelvo32.h"
#include "programs/directory.h"
#include "programs/lines.h"
#include "programs/program_edit.h"
#include "programs/program_names.h"
#include "state/program_state.h"

namespace kelvo::programs {
namespace {

constexpr int16_t detail_with_texts = 1;
constexpr int16_t condense_mdi = 0;
constexpr int16_t condense_program_kind = 1;
constexpr int16_t condense_all = 2;
constexpr int32_t mdi = -1;

// The longest name a number gives, "O" and ten digits, fits the documented name buffer.
static_assert(sizeof("O4294967295") == KV_PDF_NAME);

// "O" followed by decimal digits only: a program name, whatever its number.
bool o_name(const char* name) {
  if (name[0] != 'O') return false;
  for (const char* p = name + 1; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

int16_t select_named(uint16_t handle, const char* name) {
  return select_main_program(handle, program_name_to_number(name));
}

// A delete or rename of a name that names no stored program would reach the CNC as program 0.
int16_t delete_named(uint16_t handle, const char* name) {
  int32_t number = 0;
  if (!stored_program_number(name, number)) return 5;
  return delete_program(handle, number);
}

int16_t rename_named(uint16_t handle, const char* old_name, const char* new_name) {
  int32_t old_number = 0, new_number = 0;
  if (!stored_program_number(old_name, old_number) || !stored_program_number(new_name, new_number))
    return 5;
  return rename_program(handle, old_number, new_number);
}

int16_t condense_named(uint16_t handle, const char* name) {
  const int32_t number = program_name_to_number(name);
  if (number == mdi) return condense_program(handle, condense_mdi, mdi);
  if (o_name(name)) return condense_program(handle, condense_program_kind, number);
  return condense_program(handle, condense_all, 0);
}

int16_t read_pointer_named(uint16_t handle, char* name, int32_t* position) {
  int32_t program = 0;
  const int16_t rc = state::read_exec_pointer(handle, &program, position);
  if (rc == 0) core::program_number_to_name(program, name, KV_PDF_NAME);
  return rc;
}

int16_t list_folder_call(uint16_t handle, int16_t* entries, const kv_folder_request* request,
                         kv_folder_entry* list) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(list_folder(*request, *entries, list));
}

// What a reader reports written, within what it was asked for.
int16_t within(int16_t count, int16_t asked) { return std::clamp<int16_t>(count, 0, asked); }

void fill_entry(kv_folder_entry& e, const kv_prog_dir3& r, bool texts, const char* time) {
  e.year = r.modified.year;
  e.month = r.modified.month;
  e.day = r.modified.day;
  e.hour = r.modified.hour;
  e.minute = r.modified.minute;
  core::program_number_to_name(r.number, e.name, sizeof e.name);
  if (!texts) return;
  e.length = r.length;
  std::memcpy(e.comment, r.comment, sizeof e.comment);
  if (time != nullptr) std::memcpy(e.time, time, strnlen(time, sizeof e.time));
}

// The time text of program `number` among the time records, or null.
const char* time_of(int32_t number, const kv_prog_dir_time* times, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    if (times[i].number == number) return times[i].time;
  }
  return nullptr;
}

}  // namespace

int16_t list_folder(const kv_folder_request& request, int16_t& entries, kv_folder_entry* list,
                    const folder_readers& readers) {
  const int32_t index = request.first;
  const int16_t wanted = entries;
  if (index < 0) return 3;
  if (wanted < 0) return 2;
  const int64_t highest = core::o8_mode() != 0 ? 99999999 : 9999;
  kv_prog_dir3 records[folder_batch];

  // The index-th program from number 1 up, a batch of numbers at a time. A record that is not
  // above the last number taken is passed over, so every round moves upward or ends.
  int64_t from = 1;
  int32_t passed = 0;
  int64_t start = -1;
  while (start < 0) {
    if (from > highest) return 3;
    const auto asked = static_cast<int16_t>(std::min<int32_t>(folder_batch, index - passed + 1));
    int32_t first = static_cast<int32_t>(from);
    int16_t count = asked;
    if (const int16_t rc = readers.records(0, first, count, records); rc != 0) return rc;
    int64_t next = from;
    for (int16_t i = 0; i < within(count, asked) && start < 0; ++i) {
      const int64_t number = records[i].number;
      if (number < next) continue;
      if (passed == index) start = number;
      ++passed;
      next = number + 1;
    }
    if (start < 0 && next == from) return 3;  // no program further up
    from = next;
  }

  // The entries from there, in batches, never more than wanted.
  if (wanted > 0) std::memset(list, 0, sizeof(kv_folder_entry) * static_cast<size_t>(wanted));
  const bool texts = request.detail == detail_with_texts;
  bool timed = texts;
  kv_prog_dir_time times[folder_batch];
  int16_t written = 0;
  from = start;
  while (written < wanted && from <= highest) {
    const auto asked = static_cast<int16_t>(std::min<int32_t>(folder_batch, wanted - written));
    int32_t first = static_cast<int32_t>(from);
    int16_t count = asked;
    if (const int16_t rc = readers.records(2, first, count, records); rc != 0) return rc;
    count = within(count, asked);
    if (count == 0) break;
    int16_t timed_count = 0;
    if (timed) {
      int32_t time_first = static_cast<int32_t>(from);
      timed_count = asked;
      const int16_t rc = readers.times(time_first, timed_count, times);
      if (rc == 6) {
        timed = false;  // no time directory: the rest goes without time texts
        timed_count = 0;
      } else if (rc != 0) {
        return rc;
      }
      timed_count = within(timed_count, asked);
    }
    int64_t next = from;
    for (int16_t i = 0; i < count && written < wanted; ++i) {
      if (records[i].number < next) continue;
      const char* time = timed ? time_of(records[i].number, times, timed_count) : nullptr;
      fill_entry(list[written++], records[i], texts, time);
      next = int64_t{records[i].number} + 1;
    }
    // A reader gives fewer records than asked only when it reached the last program.
    if (next == from || count < asked) break;
    from = next;
  }
  entries = written;
  return 0;
}

}  // namespace kelvo::programs

using namespace kelvo::programs;

#define KELVO_EXPORTS_HERE_folders KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
