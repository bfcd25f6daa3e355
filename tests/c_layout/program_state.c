/* The records of the modal, program, restart and timer calls: exact sizes and field offsets,
 * as C compilers lay them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_modal_aux) == 8, "kv_modal_aux size");
_Static_assert(offsetof(kv_modal_aux, value) == 0, "kv_modal_aux.value");
_Static_assert(offsetof(kv_modal_aux, flag) == 4, "kv_modal_aux.flag");
_Static_assert(offsetof(kv_modal_aux, extra) == 5, "kv_modal_aux.extra");
_Static_assert(offsetof(kv_modal_aux, unused) == 6, "kv_modal_aux.unused");

_Static_assert(sizeof(kv_modal) == 220, "kv_modal size");
_Static_assert(offsetof(kv_modal, type) == 0, "kv_modal.type");
_Static_assert(offsetof(kv_modal, block) == 2, "kv_modal.block");
_Static_assert(offsetof(kv_modal, data) == 4, "kv_modal.data");
_Static_assert(offsetof(kv_modal, data.codes[31]) == 35, "kv_modal.data.codes");
_Static_assert(offsetof(kv_modal, data.aux_list[26]) == 4 + 26 * 8, "kv_modal.data.aux_list");

_Static_assert(sizeof(kv_gcode) == 12, "kv_gcode size");
_Static_assert(offsetof(kv_gcode, group) == 0, "kv_gcode.group");
_Static_assert(offsetof(kv_gcode, flag) == 2, "kv_gcode.flag");
_Static_assert(offsetof(kv_gcode, name) == 4, "kv_gcode.name");

_Static_assert(sizeof(kv_command) == 12, "kv_command size");
_Static_assert(offsetof(kv_command, letter) == 0, "kv_command.letter");
_Static_assert(offsetof(kv_command, index) == 1, "kv_command.index");
_Static_assert(offsetof(kv_command, flags) == 2, "kv_command.flags");
_Static_assert(offsetof(kv_command, value) == 4, "kv_command.value");
_Static_assert(offsetof(kv_command, places) == 8, "kv_command.places");

_Static_assert(sizeof(kv_program_numbers) == 8, "kv_program_numbers size");
_Static_assert(offsetof(kv_program_numbers, running) == 4, "kv_program_numbers.running");
_Static_assert(offsetof(kv_program_numbers, main) == 6, "kv_program_numbers.main");

_Static_assert(sizeof(kv_program_numbers_o8) == 12, "kv_program_numbers_o8 size");
_Static_assert(offsetof(kv_program_numbers_o8, running) == 4, "kv_program_numbers_o8.running");
_Static_assert(offsetof(kv_program_numbers_o8, main) == 8, "kv_program_numbers_o8.main");

_Static_assert(sizeof(kv_exec_program_name) == 40, "kv_exec_program_name size");
_Static_assert(offsetof(kv_exec_program_name, name) == 0, "kv_exec_program_name.name");
_Static_assert(offsetof(kv_exec_program_name, number) == 36, "kv_exec_program_name.number");

_Static_assert(sizeof(kv_exec_pointer) == 8, "kv_exec_pointer size");
_Static_assert(offsetof(kv_exec_pointer, program) == 0, "kv_exec_pointer.program");
_Static_assert(offsetof(kv_exec_pointer, block) == 4, "kv_exec_pointer.block");

_Static_assert(sizeof(kv_mdi_pointer) == 16, "kv_mdi_pointer size");
_Static_assert(offsetof(kv_mdi_pointer, program_a) == 0, "kv_mdi_pointer.program_a");
_Static_assert(offsetof(kv_mdi_pointer, block_a) == 4, "kv_mdi_pointer.block_a");
_Static_assert(offsetof(kv_mdi_pointer, program_b) == 8, "kv_mdi_pointer.program_b");
_Static_assert(offsetof(kv_mdi_pointer, block_b) == 12, "kv_mdi_pointer.block_b");

_Static_assert(sizeof(kv_mdi_pointer_o8) == 16, "kv_mdi_pointer_o8 size");
_Static_assert(offsetof(kv_mdi_pointer_o8, block_a) == 4, "kv_mdi_pointer_o8.block_a");
_Static_assert(offsetof(kv_mdi_pointer_o8, program_b) == 8, "kv_mdi_pointer_o8.program_b");
_Static_assert(offsetof(kv_mdi_pointer_o8, block_b) == 12, "kv_mdi_pointer_o8.block_b");

_Static_assert(sizeof(kv_restart_info) == 240, "kv_restart_info size");
_Static_assert(offsetof(kv_restart_info, one) == 4, "kv_restart_info.one");
_Static_assert(offsetof(kv_restart_info, counts) == 6, "kv_restart_info.counts");
_Static_assert(offsetof(kv_restart_info, value) == 16, "kv_restart_info.value");
_Static_assert(offsetof(kv_restart_info, first) == 20, "kv_restart_info.first");
_Static_assert(offsetof(kv_restart_info, second) == 160, "kv_restart_info.second");
_Static_assert(offsetof(kv_restart_info, third) == 168, "kv_restart_info.third");
_Static_assert(offsetof(kv_restart_info, fourth) == 172, "kv_restart_info.fourth");
_Static_assert(offsetof(kv_restart_info, axes) == 176, "kv_restart_info.axes");

_Static_assert(sizeof(kv_restart_info_m) == 432, "kv_restart_info_m size");
_Static_assert(offsetof(kv_restart_info_m, value) == 16, "kv_restart_info_m.value");
_Static_assert(offsetof(kv_restart_info_m, fourth) == 172, "kv_restart_info_m.fourth");
_Static_assert(offsetof(kv_restart_info_m, positions) == 176, "kv_restart_info_m.positions");
_Static_assert(offsetof(kv_restart_info_m, second_positions) == 304,
               "kv_restart_info_m.second_positions");

_Static_assert(sizeof(kv_timer) == 10, "kv_timer size");
_Static_assert(offsetof(kv_timer, type) == 0, "kv_timer.type");
_Static_assert(offsetof(kv_timer, first) == 4, "kv_timer.first");
_Static_assert(offsetof(kv_timer, second) == 6, "kv_timer.second");
_Static_assert(offsetof(kv_timer, third) == 8, "kv_timer.third");
