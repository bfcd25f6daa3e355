// The value forms of the macro variable calls, kept per connection (plain data, held by the
// connection; zero at open).
#pragma once

#include <cstdint>

namespace kelvo::ncdata {

struct macro_state {
  uint16_t value_type;        // custom macro variables: 0 decimal, else the CNC's binary float
  uint16_t pcode_value_type;  // P-code macro variables: the same two forms
};
static_assert(sizeof(macro_state) == 4);

}  // namespace kelvo::ncdata
