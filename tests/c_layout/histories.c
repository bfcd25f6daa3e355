/* The byte layouts of the history records, as a C compiler lays them out from the public
 * header. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_almhis_head) == 6, "kv_almhis_head");
_Static_assert(offsetof(kv_almhis_head, last) == 4, "kv_almhis_head.last");

_Static_assert(sizeof(kv_almhis) == 48, "kv_almhis");
_Static_assert(offsetof(kv_almhis, number) == 4, "kv_almhis.number");
_Static_assert(offsetof(kv_almhis, axis) == 6, "kv_almhis.axis");
_Static_assert(offsetof(kv_almhis, year) == 7, "kv_almhis.year");
_Static_assert(offsetof(kv_almhis, second) == 12, "kv_almhis.second");
_Static_assert(offsetof(kv_almhis, text_length) == 14, "kv_almhis.text_length");
_Static_assert(offsetof(kv_almhis, text) == 16, "kv_almhis.text");

_Static_assert(sizeof(kv_almhis3) == 52, "kv_almhis3");
_Static_assert(offsetof(kv_almhis3, axis) == 6, "kv_almhis3.axis");
_Static_assert(offsetof(kv_almhis3, text_length) == 14, "kv_almhis3.text_length");
_Static_assert(offsetof(kv_almhis3, text) == 16, "kv_almhis3.text");

_Static_assert(sizeof(kv_omhisinfo) == 6, "kv_omhisinfo");
_Static_assert(offsetof(kv_omhisinfo, text_size) == 4, "kv_omhisinfo.text_size");

_Static_assert(sizeof(kv_omhis) == 270, "kv_omhis");
_Static_assert(offsetof(kv_omhis, year) == 2, "kv_omhis.year");
_Static_assert(offsetof(kv_omhis, second) == 12, "kv_omhis.second");
_Static_assert(offsetof(kv_omhis, text) == 14, "kv_omhis.text");

_Static_assert(sizeof(kv_omhis2_head) == 4, "kv_omhis2_head");
_Static_assert(sizeof(kv_omhis2) == 272, "kv_omhis2");
_Static_assert(offsetof(kv_omhis2, number) == 2, "kv_omhis2.number");
_Static_assert(offsetof(kv_omhis2, year) == 4, "kv_omhis2.year");
_Static_assert(offsetof(kv_omhis2, text) == 16, "kv_omhis2.text");

_Static_assert(sizeof(kv_ophis_head) == 6, "kv_ophis_head");
_Static_assert(sizeof(kv_ophis) == 8, "kv_ophis");
_Static_assert(offsetof(kv_ophis, data) == 2, "kv_ophis.data");
_Static_assert(offsetof(kv_ophis, value) == 6, "kv_ophis.value");

_Static_assert(sizeof(kv_hissgnl_item) == 6, "kv_hissgnl_item");
_Static_assert(offsetof(kv_hissgnl_item, address) == 2, "kv_hissgnl_item.address");
_Static_assert(offsetof(kv_hissgnl_item, type) == 4, "kv_hissgnl_item.type");
_Static_assert(offsetof(kv_hissgnl_item, bit) == 5, "kv_hissgnl_item.bit");
_Static_assert(sizeof(kv_hissgnl) == 4 + 20 * 6, "kv_hissgnl");
_Static_assert(offsetof(kv_hissgnl, count) == 2, "kv_hissgnl.count");
_Static_assert(offsetof(kv_hissgnl, signals) == 4, "kv_hissgnl.signals");
_Static_assert(sizeof(kv_hissgnl2) == 4 + 45 * 6, "kv_hissgnl2");
_Static_assert(offsetof(kv_hissgnl2, signals) == 4, "kv_hissgnl2.signals");

_Static_assert(sizeof(kv_hissgnl3_item) == 8, "kv_hissgnl3_item");
_Static_assert(offsetof(kv_hissgnl3_item, address) == 4, "kv_hissgnl3_item.address");
_Static_assert(offsetof(kv_hissgnl3_item, type) == 6, "kv_hissgnl3_item.type");
_Static_assert(offsetof(kv_hissgnl3_item, bit) == 7, "kv_hissgnl3_item.bit");
_Static_assert(sizeof(kv_hissgnl3) == 4 + 60 * 8, "kv_hissgnl3");
_Static_assert(offsetof(kv_hissgnl3, signals) == 4, "kv_hissgnl3.signals");
