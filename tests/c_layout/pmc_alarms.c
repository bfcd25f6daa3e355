/* The slots of the PMC alarm messages: 128 bytes each, an array of them without padding. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_pmc_alarm_text) == KV_PMC_ALARM_TEXT, "kv_pmc_alarm_text size");
_Static_assert(KV_PMC_ALARM_TEXT == 128, "KV_PMC_ALARM_TEXT");
_Static_assert(offsetof(kv_pmc_alarm_text, text) == 0, "kv_pmc_alarm_text.text");
