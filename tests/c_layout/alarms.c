/* The byte layouts of the alarm and operator message records, as a C compiler lays them out
 * from the public header. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_alarm) == 6, "kv_alarm");
_Static_assert(offsetof(kv_alarm, status) == 4, "kv_alarm.status");

_Static_assert(sizeof(kv_alarm_info) == 4, "kv_alarm_info");
_Static_assert(offsetof(kv_alarm_info, number) == 2, "kv_alarm_info.number");

_Static_assert(sizeof(kv_alarm_text) == 38, "kv_alarm_text");
_Static_assert(offsetof(kv_alarm_text, number) == 2, "kv_alarm_text.number");
_Static_assert(offsetof(kv_alarm_text, text_length) == 4, "kv_alarm_text.text_length");
_Static_assert(offsetof(kv_alarm_text, text) == 6, "kv_alarm_text.text");

_Static_assert(sizeof(kv_alarm_text2) == 40, "kv_alarm_text2");
_Static_assert(offsetof(kv_alarm_text2, number) == 2, "kv_alarm_text2.number");
_Static_assert(offsetof(kv_alarm_text2, text_length) == 4, "kv_alarm_text2.text_length");
_Static_assert(offsetof(kv_alarm_text2, text) == 6, "kv_alarm_text2.text");

_Static_assert(sizeof(kv_opmsg) == 262, "kv_opmsg");
_Static_assert(offsetof(kv_opmsg, kind) == 2, "kv_opmsg.kind");
_Static_assert(offsetof(kv_opmsg, length) == 4, "kv_opmsg.length");
_Static_assert(offsetof(kv_opmsg, text) == 6, "kv_opmsg.text");

_Static_assert(sizeof(kv_opmsg2) == 70, "kv_opmsg2");
_Static_assert(offsetof(kv_opmsg2, kind) == 2, "kv_opmsg2.kind");
_Static_assert(offsetof(kv_opmsg2, length) == 4, "kv_opmsg2.length");
_Static_assert(offsetof(kv_opmsg2, text) == 6, "kv_opmsg2.text");
