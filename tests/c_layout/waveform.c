/* The byte layouts of the waveform diagnosis records, as a C compiler lays them out from the
 * public header. */
#include <stddef.h>

#include "kelvo32.h"

/* Verifies the waveform diagnosis layouts while compiling, including members inside unions and
   array elements. There are two generations of channel and parameter records; in the second the
   channel doubles from 6 to 12 bytes and the signal's address moves into the union. The data
   record is checked by offsets, with its samples tied to the header constant KV_WAVE_DATA_HEAD. */
_Static_assert(sizeof(kv_wave_channel) == 6, "kv_wave_channel");
_Static_assert(offsetof(kv_wave_channel, u) == 2, "kv_wave_channel.u");
/* The union starts at 2 and its signal view puts the byte one further, behind the letter. */
_Static_assert(offsetof(kv_wave_channel, u.signal.byte) == 3, "kv_wave_channel.u.signal.byte");
_Static_assert(offsetof(kv_wave_channel, address) == 4, "kv_wave_channel.address");

/* Eight channels of six bytes fit after the head: 10 + 8 * 6 = 58. */
_Static_assert(sizeof(kv_wave_param) == 58, "kv_wave_param");
_Static_assert(offsetof(kv_wave_param, trigger_letter) == 2, "kv_wave_param.trigger_letter");
_Static_assert(offsetof(kv_wave_param, trigger_byte) == 3, "kv_wave_param.trigger_byte");
_Static_assert(offsetof(kv_wave_param, trigger_address) == 4, "kv_wave_param.trigger_address");
_Static_assert(offsetof(kv_wave_param, parameter) == 6, "kv_wave_param.parameter");
_Static_assert(offsetof(kv_wave_param, setup_word) == 8, "kv_wave_param.setup_word");
_Static_assert(offsetof(kv_wave_param, channels) == 10, "kv_wave_param.channels");
/* Channel 6 starts at 10 + 6 * 6 = 46, and its letter lies two bytes in, at 48 = 0x30. */
_Static_assert(offsetof(kv_wave_param, channels[6].u.signal.letter) == 0x30,
               "kv_wave_param.channels[6] letter");

_Static_assert(sizeof(kv_wave_channel2) == 12, "kv_wave_channel2");
_Static_assert(offsetof(kv_wave_channel2, u) == 4, "kv_wave_channel2.u");
_Static_assert(offsetof(kv_wave_channel2, u.signal.byte) == 5, "kv_wave_channel2.u.signal.byte");
/* The address is two bytes into the union here, whereas kv_wave_channel keeps it outside, behind
   the union. */
_Static_assert(offsetof(kv_wave_channel2, u.signal.address) == 6,
               "kv_wave_channel2.u.signal.address");
_Static_assert(offsetof(kv_wave_channel2, reserved) == 8, "kv_wave_channel2.reserved");

_Static_assert(sizeof(kv_wave_param2) == 160, "kv_wave_param2");
_Static_assert(offsetof(kv_wave_param2, trigger_address) == 4, "kv_wave_param2.trigger_address");
/* The spare bytes fill 6 and 7, so the parameter starts at 8, on a multiple of four. */
_Static_assert(offsetof(kv_wave_param2, spare) == 6, "kv_wave_param2.spare");
_Static_assert(offsetof(kv_wave_param2, parameter) == 8, "kv_wave_param2.parameter");
_Static_assert(offsetof(kv_wave_param2, setup_word) == 12, "kv_wave_param2.setup_word");
/* The 144 bytes left up to 160 hold twelve channels of 12 bytes. */
_Static_assert(offsetof(kv_wave_param2, channels) == 16, "kv_wave_param2.channels");

_Static_assert(offsetof(kv_wave_data, kind) == 2, "kv_wave_data.kind");
_Static_assert(offsetof(kv_wave_data, u) == 4, "kv_wave_data.u");
_Static_assert(offsetof(kv_wave_data, address) == 6, "kv_wave_data.address");
_Static_assert(offsetof(kv_wave_data, year) == 8, "kv_wave_data.year");
/* The year at 8 and the second at 13 span six bytes, so the date and time parts cannot all be two
   bytes wide. */
_Static_assert(offsetof(kv_wave_data, second) == 13, "kv_wave_data.second");
_Static_assert(offsetof(kv_wave_data, layout_items) == 14, "kv_wave_data.layout_items");
_Static_assert(offsetof(kv_wave_data, samples) == KV_WAVE_DATA_HEAD, "kv_wave_data.samples");
