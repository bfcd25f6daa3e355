/* The records of the connection core's calls, as a C11 application sees them: the byte layout
 * the calls read and fill, and the values they accept. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_detail_error) == 4, "kv_detail_error: 4 bytes");
_Static_assert(offsetof(kv_detail_error, number) == 0, "kv_detail_error.number at 0");
_Static_assert(offsetof(kv_detail_error, data) == 2, "kv_detail_error.data at 2");

_Static_assert(sizeof(kv_pmc_range) == KV_PMC_RANGE_HEAD + KV_PMC_RANGE_BYTES,
               "kv_pmc_range: the head and the data room, no padding");
_Static_assert(offsetof(kv_pmc_range, address_type) == 0, "kv_pmc_range.address_type at 0");
_Static_assert(offsetof(kv_pmc_range, data_type) == 2, "kv_pmc_range.data_type at 2");
_Static_assert(offsetof(kv_pmc_range, first) == 4, "kv_pmc_range.first at 4");
_Static_assert(offsetof(kv_pmc_range, last) == 6, "kv_pmc_range.last at 6");
_Static_assert(offsetof(kv_pmc_range, data) == KV_PMC_RANGE_HEAD, "kv_pmc_range.data at 8");
_Static_assert(KV_PMC_RANGE_HEAD == 8, "the range head is 8 bytes");
_Static_assert(offsetof(kv_pmc_range, data.bytes) == 8 && offsetof(kv_pmc_range, data.words) == 8 &&
                   offsetof(kv_pmc_range, data.longs) == 8,
               "every data variant starts at 8");
_Static_assert(sizeof(((kv_pmc_range*)0)->data.longs) == KV_PMC_RANGE_BYTES,
               "the long variant covers the data room");
_Static_assert(KV_PMC_RANGE_LENGTH(1) == 9 && KV_PMC_RANGE_LENGTH(2) == 10,
               "the length counts the head");
