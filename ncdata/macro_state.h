// The value forms of the macro variable calls, kept per connection (plain data, held by the
// connection; zero at open).
#pragma once

#include <cstdint>

#include "core/connection.h"

namespace kelvo::ncdata {

struct macro_state {
  uint16_t value_type;        // custom macro variables: 0 decimal, else the CNC's binary float
  uint16_t pcode_value_type;  // P-code macro variables: the same two forms
};
static_assert(sizeof(macro_state) == 4);

// This state of connection c.
inline macro_state& macros_of(core::connection& c) {
  return core::family_state<macro_state>(c.macros);
}
inline const macro_state& macros_of(const core::connection& c) {
  return core::family_state<macro_state>(c.macros);
}

}  // namespace kelvo::ncdata
