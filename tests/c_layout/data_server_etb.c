/* The records of the word search and the Ethernet board calls: exact sizes and field offsets,
 * as C compilers lay them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_etb_group) == 210, "kv_etb_group size");
_Static_assert(offsetof(kv_etb_group, text1) == 2, "kv_etb_group.text1");
_Static_assert(offsetof(kv_etb_group, text2) == 0x12, "kv_etb_group.text2");
_Static_assert(offsetof(kv_etb_group, text3) == 0x32, "kv_etb_group.text3");
_Static_assert(offsetof(kv_etb_group, text4) == 0x52, "kv_etb_group.text4");

_Static_assert(sizeof(kv_etb_status) == 20, "kv_etb_status size");
_Static_assert(offsetof(kv_etb_status, unused) == 0xd, "kv_etb_status.unused");
_Static_assert(offsetof(kv_etb_status, channels) == 0xe, "kv_etb_status.channels");
_Static_assert(offsetof(kv_etb_status, flag) == 0x10, "kv_etb_status.flag");
_Static_assert(offsetof(kv_etb_status, messages) == 0x12, "kv_etb_status.messages");

_Static_assert(sizeof(kv_etb_param) == 212, "kv_etb_param size");
_Static_assert(offsetof(kv_etb_param, u) == 2, "kv_etb_param.u");
_Static_assert(offsetof(kv_etb_param, u.type0.text[1]) == 0x12, "kv_etb_param.u.type0");
_Static_assert(offsetof(kv_etb_param, u.type0.text[2]) == 0x22, "kv_etb_param.u.type0");
_Static_assert(offsetof(kv_etb_param, u.group.text1) == 4, "kv_etb_param.u.group.text1");
_Static_assert(offsetof(kv_etb_param, u.group.text4) == 0x54, "kv_etb_param.u.group.text4");
_Static_assert(offsetof(kv_etb_param, u.type4.text2) == 0x22, "kv_etb_param.u.type4.text2");
_Static_assert(offsetof(kv_etb_param, u.type4.text3) == 0x42, "kv_etb_param.u.type4.text3");
_Static_assert(offsetof(kv_etb_param, u.status.channels) == 0x10, "kv_etb_param.u.status");
_Static_assert(offsetof(kv_etb_param, u.status.flag) == 0x12, "kv_etb_param.u.status.flag");
_Static_assert(offsetof(kv_etb_param, u.status.messages) == 0x14, "kv_etb_param.u.status");

_Static_assert(sizeof(kv_etb_errmsg) == 423, "kv_etb_errmsg size");
_Static_assert(offsetof(kv_etb_errmsg, lines) == 33, "kv_etb_errmsg.lines");
_Static_assert(offsetof(kv_etb_errmsg, lines[1]) == 72, "kv_etb_errmsg.lines[1]");
