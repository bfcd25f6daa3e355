/* The operator panel's records as a C11 application sees them. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_opnl_general) == 6, "kv_opnl_general");
_Static_assert(offsetof(kv_opnl_general, mask) == 2, "kv_opnl_general.mask");
_Static_assert(offsetof(kv_opnl_general, switches) == 4, "kv_opnl_general.switches");
_Static_assert(sizeof(kv_opnl_names) == 76, "kv_opnl_names");
_Static_assert(offsetof(kv_opnl_names, names) == 4, "kv_opnl_names.names");
_Static_assert(sizeof(kv_opnl_signals) == 30, "kv_opnl_signals");
_Static_assert(offsetof(kv_opnl_signals, signals) == 4, "kv_opnl_signals.signals");
