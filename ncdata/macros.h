// Custom macro variables: the readers and writers behind cnc_rdmacro and cnc_wrmacro, which the
// fixture offsets call too, and the value-type switch that the double forms and the fixture
// offsets hold for the length of a call.
#pragma once

#include <cstdint>

#include "core/connection.h"
#include "core/current.h"
#include "core/engines.h"
#include "ncdata/macro_state.h"

namespace kelvo::ncdata {

// Request codes of the custom macro variables.
inline constexpr uint16_t write_macros_request = 70;       // variables below 1000
inline constexpr uint16_t read_macro_request = 21;         // one variable from 1000 on
inline constexpr uint16_t write_macro_request = 22;        // one variable from 1000 on
inline constexpr uint16_t read_pcode_macro_request = 644;  // one P-code variable 1000 to 9999
inline constexpr uint16_t write_pcode_macro_request = 645;
inline constexpr uint16_t write_pcode_macros_request = 86;

// One variable into {value, places} in the connection's value form: 0, 2 (length below 10), 3, 6,
// -6, the CNC's status, or a link code. `value` and `places` are written only on 0.
int16_t read_macro_c(int16_t number, int16_t length, int32_t& value, int16_t& places);
// One variable from {value, places} in the connection's value form.
int16_t write_macro_c(int16_t number, int16_t length, int32_t value, int16_t places);

// Sets a value type of the current connection for one scope and puts the old one back on every
// way out, a raised error included.
class value_type_scope {
 public:
  value_type_scope(uint16_t macro_state::*field, uint16_t type)
      : field_(field), saved_(macros_of(*core::current_connection()).*field) {
    macros_of(*core::current_connection()).*field_ = type;
  }
  ~value_type_scope() { macros_of(*core::current_connection()).*field_ = saved_; }
  value_type_scope(const value_type_scope&) = delete;
  value_type_scope& operator=(const value_type_scope&) = delete;

 private:
  uint16_t macro_state::*field_;
  uint16_t saved_;
};

// The caller's record of one variable: {i32 value, i16 places} in 8 bytes.
struct value_pair {
  int32_t value;
  int16_t places;
};
value_pair load_pair(const uint8_t* at);
void store_pair(uint8_t* at, int32_t value, int16_t places);

// A variable's cell {exponent byte, mantissa} as the caller's {value, places} in value form
// `type` (0 decimal, else the CNC's float as it is). A zero mantissa is the value 0: places 0
// under the zero exponent 0xff, else -1 (vacant).
void decode_cell(uint16_t type, uint8_t exponent, int32_t mantissa, int32_t& value,
                 int16_t& places);

// The variables item..end of `records` (8 bytes each, item's first) in value form `type` as the
// 6-byte {mantissa, exponent word} items of a write request in `data`, 256 at most and up to
// the first that does not fit: 0 with their count, or 5 when not even the first fits.
// `exponent_mask` is the part of the exponent word the request uses: 0xffff, or 0x00ff for a
// byte (a zero that is not vacant sets all of it; a binary exponent is cut to it).
int16_t pack_values(uint16_t type, uint16_t exponent_mask, int32_t item, int32_t end,
                    const uint8_t* records, uint8_t* data, uint32_t& count);

// The value form `field` of the current connection read or set after the option check.
int16_t read_value_type(uint16_t macro_state::*field, uint16_t* type);
int16_t set_value_type(uint16_t macro_state::*field, uint16_t type);

// The double forms: ranges of variables read and written as doubles, at most `double_chunk`
// variables a range call, over numbers up to `max_number`. A chunk that ends short (its range
// clipped) ends the call. The count becomes the variables done; a failing first chunk answers
// its code and leaves the count.
inline constexpr uint32_t double_chunk = 30;

// `read_chunk(first, last, out, read_last)` reads first..last, or fewer, into `out` and sets the
// last number read.
using double_reader =
    core::function_ref<int16_t(int64_t first, int64_t last, double* out, int64_t& read_last)>;
int16_t read_doubles(int64_t first, int64_t max_number, uint32_t& count, double* values,
                     double_reader read_chunk);

// `write_chunk(first, last, pairs, written_last)` writes first..last from their decimal
// {value, places} (a vacant double as {0, -1}) and sets the last number written. A double
// without a decimal form of nine digits answers 5 before its chunk is written (the count then
// reports the chunks before it).
using double_writer = core::function_ref<int16_t(int64_t first, int64_t last,
                                                 const value_pair* pairs, int64_t& written_last)>;
// `range_end(next, end)` sets the last number of the range that holds `next`, false when there
// is none. A chunk never reaches past its range, so that no value is taken from the caller's
// buffer beyond the variables written: a count of -1 runs to the range's end, and the caller's
// buffer holds no more than that.
using range_end_finder = core::function_ref<bool(int64_t next, int64_t& end)>;
int16_t write_doubles(int64_t first, range_end_finder range_end, uint32_t& count,
                      const double* values, double_writer write_chunk);

// The all-ones double of a vacant variable in the double forms.
bool is_vacant_double(double d);
double vacant_double();

}  // namespace kelvo::ncdata
