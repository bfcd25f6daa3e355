/* The byte layouts of the sampling records, as a C compiler lays them out from the public
 * header. */
#include <stddef.h>

#include "kelvo32.h"

/* Holds the sampling records to fixed layouts while compiling, with no code to run. Several
   records come in similar forms whose shared field names lie at different offsets, so a pointer to
   one form must not be read as another. The numbers are plain byte counts except for
   kv_sample_buffer, which follows the pointer size of the target. */
_Static_assert(sizeof(kv_sampling_channel) == 12, "kv_sampling_channel");
_Static_assert(offsetof(kv_sampling_channel, axis) == 1, "kv_sampling_channel.axis");
/* The axis is at 1, so bytes 2 and 3 lie between it and the limit, which starts on a multiple of
   four. */
_Static_assert(offsetof(kv_sampling_channel, limit) == 4, "kv_sampling_channel.limit");
_Static_assert(offsetof(kv_sampling_channel, mode) == 8, "kv_sampling_channel.mode");
_Static_assert(offsetof(kv_sampling_channel, kind) == 10, "kv_sampling_channel.kind");

_Static_assert(sizeof(kv_sampling_signal) == 6, "kv_sampling_signal");
_Static_assert(offsetof(kv_sampling_signal, byte1) == 2, "kv_sampling_signal.byte1");
_Static_assert(offsetof(kv_sampling_signal, word2) == 4, "kv_sampling_signal.word2");

_Static_assert(sizeof(kv_sampling_channel2) == 108, "kv_sampling_channel2");
/* The axis is at 2 here and at 1 in kv_sampling_channel, while limit, mode and kind keep their
   offsets. */
_Static_assert(offsetof(kv_sampling_channel2, axis) == 2, "kv_sampling_channel2.axis");
_Static_assert(offsetof(kv_sampling_channel2, limit) == 4, "kv_sampling_channel2.limit");
_Static_assert(offsetof(kv_sampling_channel2, mode) == 8, "kv_sampling_channel2.mode");
_Static_assert(offsetof(kv_sampling_channel2, kind) == 10, "kv_sampling_channel2.kind");
/* The 96 bytes from 12 to the end at 108 equal sixteen records of six bytes, the size of
   kv_sampling_signal. */
_Static_assert(offsetof(kv_sampling_channel2, signals) == 12, "kv_sampling_channel2.signals");

_Static_assert(sizeof(kv_sampling_start) == 10, "kv_sampling_start");
_Static_assert(offsetof(kv_sampling_start, word) == 4, "kv_sampling_start.word");
_Static_assert(offsetof(kv_sampling_start, byte1) == 6, "kv_sampling_start.byte1");
/* The two bytes fill 6 and 7, so the last field starts at the even offset 8 without padding. */
_Static_assert(offsetof(kv_sampling_start, byte2) == 7, "kv_sampling_start.byte2");
_Static_assert(offsetof(kv_sampling_start, last) == 8, "kv_sampling_start.last");

_Static_assert(sizeof(kv_beta_info) == 14, "kv_beta_info");
_Static_assert(offsetof(kv_beta_info, byte3) == 6, "kv_beta_info.byte3");
_Static_assert(offsetof(kv_beta_info, byte4) == 7, "kv_beta_info.byte4");
_Static_assert(offsetof(kv_beta_info, byte5) == 8, "kv_beta_info.byte5");
_Static_assert(offsetof(kv_beta_info, byte7) == 12, "kv_beta_info.byte7");

/* Two pointer widths: 8 bytes on a 32-bit target and 16 on a 64-bit one. The count starts after
   the first width, and any padding behind it belongs to the size. */
_Static_assert(sizeof(kv_sample_buffer) == 2 * sizeof(void*), "kv_sample_buffer");
_Static_assert(offsetof(kv_sample_buffer, count) == sizeof(void*), "kv_sample_buffer.count");

_Static_assert(sizeof(kv_sfb_channel) == 4, "kv_sfb_channel");
_Static_assert(offsetof(kv_sfb_channel, axis) == 1, "kv_sfb_channel.axis");
_Static_assert(offsetof(kv_sfb_channel, mode) == 2, "kv_sfb_channel.mode");

_Static_assert(sizeof(kv_sdt_channel) == 6, "kv_sdt_channel");
/* The tag pushes the axis from 1 to 3 and the mode from 2 to 4, compared with kv_sfb_channel. */
_Static_assert(offsetof(kv_sdt_channel, tag) == 2, "kv_sdt_channel.tag");
_Static_assert(offsetof(kv_sdt_channel, axis) == 3, "kv_sdt_channel.axis");
_Static_assert(offsetof(kv_sdt_channel, mode) == 4, "kv_sdt_channel.mode");
