/* The interference check records as a C11 application sees them. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_interference) == 40, "kv_interference");
_Static_assert(offsetof(kv_interference, last) == 4, "kv_interference.last");
_Static_assert(offsetof(kv_interference, values) == 8, "kv_interference.values");
_Static_assert(sizeof(kv_interference_answer) == 4, "kv_interference_answer");
