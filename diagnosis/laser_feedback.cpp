// Laser feedback data table: the eight sets of table 473 (a head value, a row and a column of ten
// values, a 10 x 10 matrix of 16-bit values), read value by value for a rectangular selection,
// and written whole, one set per request 766, the selection telling the CNC which parts, columns
// and rows to take.
#include <cstdint>

#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "kelvo32.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t feedback_table = 473;
constexpr uint16_t write_request = 766;
constexpr int32_t set_count = KV_FEEDBACK_SETS;
constexpr int16_t last_column = 7;  // the columns (of the matrix and the row) a selection names
constexpr int16_t last_row = 5;     // the rows (of the matrix and the column)
constexpr uint16_t part_bits = 0x0f;
// The staging area of a write: the set's 121 words at this absolute window offset (path 1's
// window for every path), where the request points with the window's space code.
constexpr uint32_t staging_area = 0xc3580;
constexpr uint32_t staged_bytes = 2 * 121;
constexpr uint32_t request_data = 16;

// Where the parts of set s lie in table 473.
constexpr uint32_t head_at(uint32_t s) { return 2 * s; }
constexpr uint32_t row_at(uint32_t s, uint32_t c) { return 20 + 20 * s + 2 * c; }
constexpr uint32_t column_at(uint32_t s, uint32_t r) { return 220 + 20 * s + 2 * r; }
constexpr uint32_t matrix_at(uint32_t s, uint32_t r, uint32_t c) {
  return 420 + 200 * s + 20 * r + 2 * c;
}

// Checks the selection and the set count, writing its corrections back: the part bits cut to
// the low four, -1 as the first column or row for all of them. A bad field answers 3 with its
// number (1 to 6) in the first detail word; a count that is below 1 or runs past set 7, 2.
int16_t check_feedback_selection(kv_feedback_selection& s, int16_t count) {
  core::set_detail_number(0);
  core::set_detail_data(0);
  const auto refuse = [](uint16_t field) {
    core::set_detail_number(field);
    return int16_t{3};
  };
  if (s.first_set < 0 || s.first_set >= set_count) return refuse(1);
  s.parts = static_cast<int16_t>(s.parts & part_bits);
  if (s.parts == 0) return refuse(2);
  if (s.first_column == -1) {
    s.first_column = 0;
    s.last_column = last_column;
  }
  if (s.first_column < 0 || s.first_column > last_column) return refuse(3);
  if (s.last_column < 0 || s.last_column > last_column) return refuse(4);
  if (s.first_column > s.last_column) return refuse(3);
  if (s.first_row == -1) {
    s.first_row = 0;
    s.last_row = last_row;
  }
  if (s.first_row < 0 || s.first_row > last_row) return refuse(5);
  if (s.last_row < 0 || s.last_row > last_row) return refuse(6);
  if (s.first_row > s.last_row) return refuse(5);
  if (count < 1 || s.first_set + int32_t{count} > set_count) return 2;
  return 0;
}

// Table 473: 0 with its entry; 1 when the directory does not reach it, 6 when it is absent.
int16_t feedback_table_entry(core::table_directory_entry& entry) {
  const int16_t rc = core::check_table_entry(feedback_table, entry);
  return rc == -7 ? int16_t{1} : rc;
}

// One set to the CNC: its 121 words {head, row values, column values, matrix by rows} staged,
// then request 766 {set, 0, 0} with the selection and the staging place. The CNC's status; on 5
// the second detail word names the set.
int16_t write_feedback_entry(uint16_t set, const kv_feedback_selection& s,
                             const kv_feedback_data& record) {
  core::table_directory_entry entry{};
  if (const int16_t rc = feedback_table_entry(entry); rc != 0) return rc;
  const core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  uint8_t words[staged_bytes];
  core::put_field<int16_t>(words, 0, record.head);
  for (uint32_t k = 0; k < 10; ++k) {
    core::put_field<int16_t>(words, 2 + 2 * k, record.row[k]);
    core::put_field<int16_t>(words, 22 + 2 * k, record.column[k]);
  }
  for (uint32_t r = 0; r < 10; ++r)
    for (uint32_t c = 0; c < 10; ++c)
      core::put_field<int16_t>(words, 42 + 20 * r + 2 * c, record.matrix[r][c]);
  core::write_window_raw_bytes(staging_area, staged_bytes, words);

  uint8_t data[request_data];
  core::put_field<int16_t>(data, 0, s.parts);
  core::put_field<int16_t>(data, 2, s.first_column);
  core::put_field<int16_t>(data, 4, s.last_column);
  core::put_field<int16_t>(data, 6, s.first_row);
  core::put_field<int16_t>(data, 8, s.last_row);
  core::put_field<uint32_t>(data, 10, staging_area);
  core::put_field<uint16_t>(data, 14, core::window_space_code());
  const int16_t status = core::send_one_request(write_request, set, 0, 0, data, sizeof data);
  if (status == 5) core::set_detail_data(set);
  return status;
}

}  // namespace

int16_t read_feedback_data(uint16_t handle, kv_feedback_selection* selection, int16_t* count,
                           kv_feedback_data* records) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_feedback_selection(*selection, *count); rc != 0) return rc;
  core::table_directory_entry entry{};
  if (const int16_t rc = feedback_table_entry(entry); rc != 0) return rc;
  const kv_feedback_selection& s = *selection;
  const auto value = [&](uint32_t offset) {
    return static_cast<int16_t>(core::read_space_word(entry.space, entry.address + offset));
  };
  for (int16_t i = 0; i < *count; ++i) {
    kv_feedback_data& out = records[i];
    out = kv_feedback_data{};
    const auto set = static_cast<uint32_t>(s.first_set + i);
    out.head = value(head_at(set));
    for (int16_t c = s.first_column; c <= s.last_column; ++c)
      out.row[c] = value(row_at(set, static_cast<uint32_t>(c)));
    for (int16_t r = s.first_row; r <= s.last_row; ++r)
      out.column[r] = value(column_at(set, static_cast<uint32_t>(r)));
    for (int16_t r = s.first_row; r <= s.last_row; ++r)
      for (int16_t c = s.first_column; c <= s.last_column; ++c)
        out.matrix[r][c] =
            value(matrix_at(set, static_cast<uint32_t>(r), static_cast<uint32_t>(c)));
  }
  return core::check_link_after(0);
}

int16_t write_feedback_data(uint16_t handle, kv_feedback_selection* selection, int16_t* count,
                            const kv_feedback_data* records) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  if (const int16_t rc = check_feedback_selection(*selection, *count); rc != 0) return rc;
  const int16_t sets = *count;
  for (int16_t i = 0; i < sets; ++i) {
    const auto set = static_cast<uint16_t>(selection->first_set + i);
    if (const int16_t rc = write_feedback_entry(set, *selection, records[i]); rc != 0) {
      *count = i;  // the sets the CNC took before this one
      return rc;
    }
  }
  return core::check_link_after(0);
}

}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_laser_feedback KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
