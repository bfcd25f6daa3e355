// Laser settings the CNC keeps in its parameters: single values and bits (15000, 15002, 15215,
// 15530), and masked records whose fields are parameters in a fixed order. Reads take the values
// straight from CNC memory; writes send one parameter at a time through request 18 (the
// parameter writer), each record carrying the data type of its value, which the CNC checks.
#include <algorithm>
#include <cstdint>

#include "core/directory.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "diagnosis/laser_model.h"
#include "kelvo32.h"
#include "ncdata/parameters.h"

namespace kelvo::diagnosis {
namespace {

// Data types of a parameter write record.
constexpr uint8_t type_bit = 0;
constexpr uint8_t type_word = 2;
constexpr uint8_t type_long = 3;

constexpr int16_t missing_parameter = -6;
constexpr int32_t value_limit = 9999;  // checked fields take -9999 to 9999

// The checks every call starts with: 0, or the answer (the entry check's code, 1 on a machine
// that is no laser).
int16_t enter(uint16_t handle) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return check_laser_model() == 0 ? int16_t{0} : int16_t{1};
}

// Writes one value as a one-parameter record {number, axis 0, type, value}: the writer's answer.
int16_t write_value(uint16_t handle, uint16_t number, uint8_t type, uint32_t value) {
  uint8_t record[8] = {};
  core::put_field(record, 0, number);
  record[3] = type;
  const uint32_t size = core::param_value_size(type);
  core::store_record_value(record + 4, value, size);
  return ncdata::write_param_records(handle, static_cast<int16_t>(4 + size), record);
}

// ----- single values -----

// A setting of one parameter: a bit of its byte, or its 16-bit value (bit < 0).
struct single_setting {
  uint16_t parameter;
  int8_t bit;
};

constexpr single_setting power_control{15000, 0};
constexpr single_setting power_select{15002, 6};
constexpr single_setting power_compensation{15215, -1};
constexpr single_setting displacement{15530, -1};

int16_t read_single(uint16_t handle, const single_setting& s, int16_t* value) {
  if (const int16_t rc = enter(handle); rc != 0) return rc;
  int16_t result = 0;
  if (s.bit >= 0) {
    uint8_t byte = 0;
    if (core::read_param_byte(s.parameter, byte) != 0) {
      result = missing_parameter;
    } else {
      *value = static_cast<int16_t>((byte >> s.bit) & 1);
    }
  } else {
    uint16_t word = 0;
    if (core::read_param_word(s.parameter, word) != 0) {
      result = missing_parameter;
    } else {
      *value = static_cast<int16_t>(word);
    }
  }
  return core::check_link_after(result);
}

// A bit is written as the parameter's whole byte, its other seven bits as the CNC holds them.
int16_t write_bit(uint16_t handle, const single_setting& s, int16_t value) {
  if (const int16_t rc = enter(handle); rc != 0) return rc;
  uint8_t current[5] = {};
  if (const int16_t rc = ncdata::read_param_record(handle, static_cast<int16_t>(s.parameter), 0,
                                                   sizeof current, current);
      rc != 0)
    return rc;
  const auto bit = static_cast<uint8_t>(1u << s.bit);
  const uint8_t byte =
      value != 0 ? static_cast<uint8_t>(current[4] | bit) : static_cast<uint8_t>(current[4] & ~bit);
  return write_value(handle, s.parameter, type_bit, byte);
}

int16_t write_word(uint16_t handle, const single_setting& s, int16_t value) {
  if (const int16_t rc = enter(handle); rc != 0) return rc;
  return write_value(handle, s.parameter, type_word, static_cast<uint16_t>(value));
}

// ----- masked records -----

// One field of a masked record: the parameter that holds it (in row r, parameter + r), its
// width (2, or 4 for an i32), its offset in the row, and whether a write refuses values outside
// -9999 to 9999.
struct field_run {
  uint16_t parameter;
  uint8_t width;
  uint8_t offset;
  bool range_checked;
};

// A record of `rows` rows of `row_size` bytes, each starting with an i16 mask whose bit k stands
// for field k.
struct masked_record {
  int16_t read_mask;
  uint8_t rows;
  uint8_t row_size;
  const field_run* fields;
  uint8_t field_count;
};

constexpr field_run duty_fields[] = {{15093, 2, 2, false}, {15092, 2, 4, true}};
constexpr field_run gas_select_fields[] = {{15100, 2, 2, true}, {15101, 2, 4, true}};
constexpr field_run edge_fields[] = {{15040, 2, 2, true}, {15041, 2, 4, true}, {15042, 2, 6, true}};
// Processing settings: two parameter sets, chosen by bit 1 of the option-flags word.
constexpr field_run processing_fields_flagged[] = {
    {15080, 2, 2, true}, {15081, 2, 4, true}, {15083, 2, 6, true}, {15087, 4, 8, false}};
constexpr field_run processing_fields[] = {
    {15070, 2, 2, true}, {15071, 2, 4, true}, {15072, 2, 6, true}, {15073, 4, 8, false}};
// Assist gas: three rows, each field's parameter one further per row.
constexpr field_run gas_fields[] = {{15102, 2, 2, true},
                                    {15114, 2, 4, true},
                                    {15120, 2, 6, true},
                                    {15108, 2, 8, true},
                                    {15126, 2, 10, true}};

template <size_t N>
constexpr masked_record masked(int16_t mask, uint8_t rows, uint8_t row_size,
                               const field_run (&fields)[N]) {
  return {mask, rows, row_size, fields, static_cast<uint8_t>(N)};
}

constexpr masked_record duty_record = masked(3, 1, sizeof(kv_laser_power_duty), duty_fields);
constexpr masked_record gas_select_record =
    masked(3, 1, sizeof(kv_laser_gas_select), gas_select_fields);
constexpr masked_record edge_record = masked(7, 1, sizeof(kv_laser_edge_processing), edge_fields);
constexpr masked_record processing_record_flagged =
    masked(15, 1, sizeof(kv_laser_processing), processing_fields_flagged);
constexpr masked_record processing_record =
    masked(15, 1, sizeof(kv_laser_processing), processing_fields);
constexpr masked_record gas_record = masked(31, 3, sizeof(kv_laser_gas_row), gas_fields);
static_assert(sizeof(kv_laser_gas_settings) == 3 * sizeof(kv_laser_gas_row));

constexpr uint16_t processing_set_flag = 0x0002;

const masked_record& processing_set() {
  return (core::get_option_flags() & processing_set_flag) != 0 ? processing_record_flagged
                                                               : processing_record;
}

uint16_t field_parameter(const field_run& f, uint32_t row) {
  return static_cast<uint16_t>(f.parameter + row);
}

bool selected(int16_t mask, uint32_t field) {
  return (static_cast<uint16_t>(mask) >> field & 1u) != 0;
}

// The fields of a record, after the entry checks, in row and field order; the first missing
// parameter ends the read with -6, the fields before it filled. The parameters are found first,
// in ascending order through one index walk (a record's numbers lie close together), so that
// no lookup walks the index from its start again.
int16_t read_fields(const masked_record& t, void* record) {
  constexpr uint32_t most_fields = 16;
  struct place {
    uint16_t number;
    bool found;
    uint16_t space;
    uint32_t address;
  };
  const uint32_t n = t.rows * uint32_t{t.field_count};
  if (n > most_fields) return core::check_link_after(-1);
  place places[most_fields]{};
  uint8_t order[most_fields]{};
  for (uint32_t i = 0; i < n; ++i) {
    places[i].number = field_parameter(t.fields[i % t.field_count], i / t.field_count);
    order[i] = static_cast<uint8_t>(i);
  }
  std::sort(order, order + n,
            [&](uint8_t a, uint8_t b) { return places[a].number < places[b].number; });
  core::param_walk walk;
  for (uint32_t k = 0; k < n; ++k) {
    place& p = places[order[k]];
    p.found = core::locate_parameter(p.number, p.space, p.address, walk) == 0;
  }
  auto* out = static_cast<uint8_t*>(record);
  for (uint32_t r = 0; r < t.rows; ++r) core::put_field(out + r * t.row_size, 0, t.read_mask);
  for (uint32_t i = 0; i < n; ++i) {
    const field_run& f = t.fields[i % t.field_count];
    const place& p = places[i];
    if (!p.found) return core::check_link_after(missing_parameter);
    uint8_t* row = out + (i / t.field_count) * t.row_size;
    const uint32_t value = core::read_space_sized(p.space, p.address, f.width);
    if (f.width == 4) {
      core::put_field(row, f.offset, value);
    } else {
      core::put_field(row, f.offset, static_cast<uint16_t>(value));
    }
  }
  return core::check_link_after(0);
}

// Every selected checked field is validated before anything is written; then the selected
// fields go one by one, in row and field order, and the first refusal ends the call. The detail
// word names the field within its row (number + 1).
int16_t write_fields(uint16_t handle, const masked_record& t, const void* record) {
  const auto* in = static_cast<const uint8_t*>(record);
  for (uint32_t r = 0; r < t.rows; ++r) {
    const uint8_t* row = in + r * t.row_size;
    const auto mask = core::get_field<int16_t>(row, 0);
    for (uint32_t k = 0; k < t.field_count; ++k) {
      const field_run& f = t.fields[k];
      if (!selected(mask, k) || !f.range_checked) continue;
      const int32_t value = core::get_field<int16_t>(row, f.offset);
      if (value > value_limit || value < -value_limit) {
        core::set_detail_number(static_cast<uint16_t>(k + 1));
        return core::check_link_after(5);
      }
    }
  }
  for (uint32_t r = 0; r < t.rows; ++r) {
    const uint8_t* row = in + r * t.row_size;
    const auto mask = core::get_field<int16_t>(row, 0);
    for (uint32_t k = 0; k < t.field_count; ++k) {
      const field_run& f = t.fields[k];
      if (!selected(mask, k)) continue;
      const int16_t rc = f.width == 4 ? write_value(handle, field_parameter(f, r), type_long,
                                                    core::get_field<uint32_t>(row, f.offset))
                                      : write_value(handle, field_parameter(f, r), type_word,
                                                    core::get_field<uint16_t>(row, f.offset));
      if (rc != 0) {
        if (rc == 5) core::set_detail_number(static_cast<uint16_t>(k + 1));
        return rc;
      }
    }
  }
  return core::check_link_after(0);
}

int16_t read_masked(uint16_t handle, const masked_record& t, void* record) {
  const int16_t rc = enter(handle);
  return rc != 0 ? rc : read_fields(t, record);
}
int16_t write_masked(uint16_t handle, const masked_record& t, const void* record) {
  const int16_t rc = enter(handle);
  return rc != 0 ? rc : write_fields(handle, t, record);
}

// ----- workers -----

int16_t read_power_control(uint16_t handle, int16_t* value) {
  return read_single(handle, power_control, value);
}
int16_t write_power_control(uint16_t handle, int16_t value) {
  return write_bit(handle, power_control, value);
}
int16_t read_power_select(uint16_t handle, int16_t* value) {
  return read_single(handle, power_select, value);
}
int16_t write_power_select(uint16_t handle, int16_t value) {
  return write_bit(handle, power_select, value);
}
int16_t read_power_compensation(uint16_t handle, int16_t* value) {
  return read_single(handle, power_compensation, value);
}
int16_t write_power_compensation(uint16_t handle, int16_t value) {
  return write_word(handle, power_compensation, value);
}
int16_t read_displacement(uint16_t handle, int16_t* value) {
  return read_single(handle, displacement, value);
}
int16_t write_displacement(uint16_t handle, int16_t value) {
  return write_word(handle, displacement, value);
}
int16_t read_power_duty(uint16_t handle, kv_laser_power_duty* record) {
  return read_masked(handle, duty_record, record);
}
int16_t write_power_duty(uint16_t handle, const kv_laser_power_duty* record) {
  return write_masked(handle, duty_record, record);
}
int16_t read_gas_select(uint16_t handle, kv_laser_gas_select* record) {
  return read_masked(handle, gas_select_record, record);
}
int16_t write_gas_select(uint16_t handle, const kv_laser_gas_select* record) {
  return write_masked(handle, gas_select_record, record);
}
int16_t read_edge_processing(uint16_t handle, kv_laser_edge_processing* record) {
  return read_masked(handle, edge_record, record);
}
int16_t write_edge_processing(uint16_t handle, const kv_laser_edge_processing* record) {
  return write_masked(handle, edge_record, record);
}
// The parameter set is chosen after the entry checks.
int16_t read_processing(uint16_t handle, kv_laser_processing* record) {
  const int16_t rc = enter(handle);
  return rc != 0 ? rc : read_fields(processing_set(), record);
}
int16_t write_processing(uint16_t handle, const kv_laser_processing* record) {
  const int16_t rc = enter(handle);
  return rc != 0 ? rc : write_fields(handle, processing_set(), record);
}
int16_t read_gas_settings(uint16_t handle, kv_laser_gas_settings* record) {
  return read_masked(handle, gas_record, record);
}
int16_t write_gas_settings(uint16_t handle, const kv_laser_gas_settings* record) {
  return write_masked(handle, gas_record, record);
}

}  // namespace
}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_laser_settings KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
