/* The reserved channel's records as a C11 application sees them. */
#include <stddef.h>

#include "kelvo32.h"

/* Fixes at compile time where the fields of the three reserved-channel records lie; a mismatch
   ends the build with the record or field named in the message. */
_Static_assert(sizeof(kv_srcs_id_info) == 116, "kv_srcs_id_info");
_Static_assert(offsetof(kv_srcs_id_info, param_b) == 4, "param_b");
_Static_assert(offsetof(kv_srcs_id_info, selection) == 6, "selection");
_Static_assert(offsetof(kv_srcs_id_info, head) == 8, "head");
/* 22 is not a multiple of four, so a naturally aligned four-byte integer could not stand here;
   four bytes remain before the text. */
_Static_assert(offsetof(kv_srcs_id_info, part1) == 22, "part1");
_Static_assert(offsetof(kv_srcs_id_info, part1_text) == 26, "part1_text");
_Static_assert(offsetof(kv_srcs_id_info, part2) == 88, "part2");
_Static_assert(offsetof(kv_srcs_id_info, part3) == 92, "part3");
_Static_assert(offsetof(kv_srcs_id_info, part3_text) == 96, "part3_text");
_Static_assert(offsetof(kv_srcs_id_info, part4) == 108, "part4");
_Static_assert(offsetof(kv_srcs_id_info, part5) == 112, "part5");
_Static_assert(sizeof(kv_srcs_exec_status) == 10, "kv_srcs_exec_status");
_Static_assert(offsetof(kv_srcs_exec_status, exec_status) == 8, "exec_status");
_Static_assert(sizeof(kv_srcs_layout) == 32, "kv_srcs_layout");
_Static_assert(offsetof(kv_srcs_layout, param5922) == 2, "param5922");
_Static_assert(offsetof(kv_srcs_layout, axis_words) == 8, "axis_words");
/* The words take 16 bytes from 8 and the bytes take the last 8, enough for eight of each at two
   bytes and one byte. */
_Static_assert(offsetof(kv_srcs_layout, axis_bytes) == 24, "axis_bytes");
