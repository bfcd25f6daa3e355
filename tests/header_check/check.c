/* Compiled as strict C99: the public header must need nothing of C++. */
#include "kelvo32.h"

int kelvo_header_check_c(void) {
  short code = KV_OK;
  return code + KV_HANDLE;
}
