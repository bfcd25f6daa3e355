// Compiled as C++: the public header must be usable from C++ as it is.
#include "kelvo32.h"

int kelvo_header_check_cxx() {
  short code = KV_OK;
  return code + KV_LINK_DOWN;
}
