/* The machine-state records: exact sizes and field offsets, as C compilers lay them out. */
#include <stddef.h>

#include "kelvo32.h"

/* Checks the machine-state records against fixed byte positions while compiling, from system
   information and status to configuration, software lists and axis data. Some records build on
   others: kv_syssoft2 begins with a whole kv_syssoft, and kv_syssoft repeats the opening fields of
   kv_sysconfig. A size change in one can therefore break checks further down. The axis records
   depend on the limits tested near the end. */
_Static_assert(sizeof(kv_sysinfo) == 18, "kv_sysinfo size");
_Static_assert(offsetof(kv_sysinfo, option_flags) == 0, "kv_sysinfo.option_flags");
_Static_assert(offsetof(kv_sysinfo, max_axes) == 2, "kv_sysinfo.max_axes");
_Static_assert(offsetof(kv_sysinfo, cnc_type) == 4, "kv_sysinfo.cnc_type");
_Static_assert(offsetof(kv_sysinfo, machine_type) == 6, "kv_sysinfo.machine_type");
/* Four bytes for the series, four for the version and two for the axes: 8 + 4 + 4 + 2 = 18. */
_Static_assert(offsetof(kv_sysinfo, series) == 8, "kv_sysinfo.series");
_Static_assert(offsetof(kv_sysinfo, version) == 12, "kv_sysinfo.version");
_Static_assert(offsetof(kv_sysinfo, axes) == 16, "kv_sysinfo.axes");

_Static_assert(sizeof(kv_statinfo) == 18, "kv_statinfo size");
_Static_assert(offsetof(kv_statinfo, reserved) == 0, "kv_statinfo.reserved");
_Static_assert(offsetof(kv_statinfo, flag) == 2, "kv_statinfo.flag");
/* The status part has 14 bytes, from 4 to the end at 18. */
_Static_assert(offsetof(kv_statinfo, status) == 4, "kv_statinfo.status");

/* The first three fields start where they do in kv_statinfo, and the added fields begin at 18, the
   size of that shorter record. */
_Static_assert(sizeof(kv_statinfo2) == 26, "kv_statinfo2 size");
_Static_assert(offsetof(kv_statinfo2, reserved) == 0, "kv_statinfo2.reserved");
_Static_assert(offsetof(kv_statinfo2, flag) == 2, "kv_statinfo2.flag");
_Static_assert(offsetof(kv_statinfo2, status) == 4, "kv_statinfo2.status");
_Static_assert(offsetof(kv_statinfo2, zero_a) == 18, "kv_statinfo2.zero_a");
_Static_assert(offsetof(kv_statinfo2, code) == 22, "kv_statinfo2.code");
_Static_assert(offsetof(kv_statinfo2, zero_b) == 24, "kv_statinfo2.zero_b");

_Static_assert(sizeof(kv_sysconfig) == 402, "kv_sysconfig size");
_Static_assert(offsetof(kv_sysconfig, slot_codes) == 0, "kv_sysconfig.slot_codes");
_Static_assert(offsetof(kv_sysconfig, module_positions) == 16, "kv_sysconfig.module_positions");
_Static_assert(offsetof(kv_sysconfig, first_ids) == 32, "kv_sysconfig.first_ids");
_Static_assert(offsetof(kv_sysconfig, second_ids) == 64, "kv_sysconfig.second_ids");
/* The series and version areas are 80 bytes each: 96 + 80 = 176 and 176 + 80 = 256. */
_Static_assert(offsetof(kv_sysconfig, series) == 96, "kv_sysconfig.series");
_Static_assert(offsetof(kv_sysconfig, version) == 176, "kv_sysconfig.version");
_Static_assert(offsetof(kv_sysconfig, reserved) == 256, "kv_sysconfig.reserved");
/* The tables do not follow the order of their numbers: 146, 147, 150, 143, 144, 151, 148, 149.
   Code that walks the record must use the field names, not count upwards. */
_Static_assert(offsetof(kv_sysconfig, table146) == 272, "kv_sysconfig.table146");
_Static_assert(offsetof(kv_sysconfig, table147) == 274, "kv_sysconfig.table147");
_Static_assert(offsetof(kv_sysconfig, table150) == 276, "kv_sysconfig.table150");
_Static_assert(offsetof(kv_sysconfig, table143) == 284, "kv_sysconfig.table143");
_Static_assert(offsetof(kv_sysconfig, table144) == 290, "kv_sysconfig.table144");
_Static_assert(offsetof(kv_sysconfig, table151) == 296, "kv_sysconfig.table151");
/* The preceding table takes 7 bytes from 296, and this single byte at 303 brings the next table to
   the even offset 304. */
_Static_assert(offsetof(kv_sysconfig, reserved2) == 303, "kv_sysconfig.reserved2");
_Static_assert(offsetof(kv_sysconfig, table148) == 304, "kv_sysconfig.table148");
_Static_assert(offsetof(kv_sysconfig, table149) == 310, "kv_sysconfig.table149");
/* The module configuration has the last 402 - 316 = 86 bytes. */
_Static_assert(offsetof(kv_sysconfig, module_config) == 316, "kv_sysconfig.module_config");

/* Up to 256 the offsets equal those of kv_sysconfig; from there on the two records differ, so only
   the fields from slot_codes to version line up. */
_Static_assert(sizeof(kv_syssoft) == 548, "kv_syssoft size");
_Static_assert(offsetof(kv_syssoft, slot_codes) == 0, "kv_syssoft.slot_codes");
_Static_assert(offsetof(kv_syssoft, module_positions) == 16, "kv_syssoft.module_positions");
_Static_assert(offsetof(kv_syssoft, first_ids) == 32, "kv_syssoft.first_ids");
_Static_assert(offsetof(kv_syssoft, second_ids) == 64, "kv_syssoft.second_ids");
_Static_assert(offsetof(kv_syssoft, series) == 96, "kv_syssoft.series");
_Static_assert(offsetof(kv_syssoft, version) == 176, "kv_syssoft.version");
_Static_assert(offsetof(kv_syssoft, system_code) == 256, "kv_syssoft.system_code");
/* Four text areas of 10 bytes each follow from 258, which brings the software area to 298. */
_Static_assert(offsetof(kv_syssoft, system_texts) == 258, "kv_syssoft.system_texts");
_Static_assert(offsetof(kv_syssoft, table150_texts) == 268, "kv_syssoft.table150_texts");
_Static_assert(offsetof(kv_syssoft, table143_texts) == 278, "kv_syssoft.table143_texts");
_Static_assert(offsetof(kv_syssoft, table144_texts) == 288, "kv_syssoft.table144_texts");
_Static_assert(offsetof(kv_syssoft, software) == 298, "kv_syssoft.software");
/* The pairs start after 90 bytes of software texts and run for 150, so the path texts begin at 538
   and take the last 10 bytes. */
_Static_assert(offsetof(kv_syssoft, software_pairs) == 388, "kv_syssoft.software_pairs");
_Static_assert(offsetof(kv_syssoft, path_texts) == 538, "kv_syssoft.path_texts");

/* The embedded record comes first, so the address of the whole is also the address of a
   kv_syssoft. The first list starts at 548, the size of that record, and both lists have 100
   bytes: 548 + 100 + 100 = 748. */
_Static_assert(sizeof(kv_syssoft2) == 748, "kv_syssoft2 size");
_Static_assert(offsetof(kv_syssoft2, soft) == 0, "kv_syssoft2.soft");
_Static_assert(offsetof(kv_syssoft2, first_list) == 548, "kv_syssoft2.first_list");
_Static_assert(offsetof(kv_syssoft2, second_list) == 648, "kv_syssoft2.second_list");

_Static_assert(sizeof(kv_mdlconfig) == 184, "kv_mdlconfig size");
_Static_assert(offsetof(kv_mdlconfig, words) == 0, "kv_mdlconfig.words");

/* After the four-byte head, 32 bytes remain, room for eight four-byte values, which matches
   KV_MAX_AXES. */
_Static_assert(sizeof(kv_axis_values) == 36, "kv_axis_values size");
_Static_assert(offsetof(kv_axis_values, reserved) == 0, "kv_axis_values.reserved");
_Static_assert(offsetof(kv_axis_values, axis) == 2, "kv_axis_values.axis");
_Static_assert(offsetof(kv_axis_values, values) == 4, "kv_axis_values.values");

/* The values take 64 bytes here, twice those of kv_axis_values, behind the same four-byte head. */
_Static_assert(sizeof(kv_move_overlap) == 68, "kv_move_overlap size");
_Static_assert(offsetof(kv_move_overlap, reserved) == 0, "kv_move_overlap.reserved");
_Static_assert(offsetof(kv_move_overlap, axis) == 2, "kv_move_overlap.axis");
_Static_assert(offsetof(kv_move_overlap, values) == 4, "kv_move_overlap.values");

_Static_assert(sizeof(kv_move_overlap_m) == 260, "kv_move_overlap_m size");
_Static_assert(offsetof(kv_move_overlap_m, reserved) == 0, "kv_move_overlap_m.reserved");
_Static_assert(offsetof(kv_move_overlap_m, axis) == 2, "kv_move_overlap_m.axis");
/* Each of the two blocks has 128 bytes: 4 + 128 = 132 and 132 + 128 = 260. */
_Static_assert(offsetof(kv_move_overlap_m, converted) == 4, "kv_move_overlap_m.converted");
_Static_assert(offsetof(kv_move_overlap_m, unconverted) == 132, "kv_move_overlap_m.unconverted");

_Static_assert(sizeof(kv_5ax_manual) == 56, "kv_5ax_manual size");
_Static_assert(offsetof(kv_5ax_manual, first) == 0, "kv_5ax_manual.first");
_Static_assert(offsetof(kv_5ax_manual, second) == 2, "kv_5ax_manual.second");
_Static_assert(offsetof(kv_5ax_manual, third) == 4, "kv_5ax_manual.third");
/* These two bytes carry the record from 6 to 8, so the first group starts on a multiple of four. */
_Static_assert(offsetof(kv_5ax_manual, unused) == 6, "kv_5ax_manual.unused");
_Static_assert(offsetof(kv_5ax_manual, first_group) == 8, "kv_5ax_manual.first_group");
_Static_assert(offsetof(kv_5ax_manual, zero) == 28, "kv_5ax_manual.zero");
/* The first group has 20 bytes from 8 and the second 24 from 32, with the four bytes of the zero
   field between them. */
_Static_assert(offsetof(kv_5ax_manual, second_group) == 32, "kv_5ax_manual.second_group");

_Static_assert(sizeof(kv_axis_name) == 2, "kv_axis_name size");
_Static_assert(offsetof(kv_axis_name, name) == 0, "kv_axis_name.name");
_Static_assert(offsetof(kv_axis_name, suffix) == 1, "kv_axis_name.suffix");

_Static_assert(sizeof(kv_name_entry) == 4, "kv_name_entry size");
_Static_assert(offsetof(kv_name_entry, text) == 0, "kv_name_entry.text");

/* sizeof does not evaluate its operand here, so the null pointer is never followed; it merely
   gives the compiler a way to name the member. */
_Static_assert(sizeof(((kv_syssoft*)0)->software_pairs) == 150, "software pairs");
/* Raising either limit must stop the build, because the record sizes above are written as plain
   numbers. */
_Static_assert(KV_MAX_AXES == 8 && KV_MAX_SPINDLES == 4, "held axes and spindles");

/* An object file needs something in it. */
int kelvo_state_layout_checked(void) { return KV_MDLCONFIG_MAX; }
