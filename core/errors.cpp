#include "core/errors.h"

#include "core/connection.h"
#include "core/current.h"

namespace kelvo::core {

void raise_error(int16_t code) {
  if (connection* c = current_connection()) c->return_point = nullptr;
  throw raised_error{code};
}

}  // namespace kelvo::core
