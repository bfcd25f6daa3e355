/* The record of the free-slot count of the download ring, as C compilers lay it out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_free_slots) == 6, "kv_free_slots size");
_Static_assert(offsetof(kv_free_slots, reserved) == 0, "kv_free_slots.reserved");
_Static_assert(offsetof(kv_free_slots, free_slots) == 4, "kv_free_slots.free_slots");
