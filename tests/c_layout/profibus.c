/* The records of the PROFIBUS calls: exact sizes and field offsets, as C compilers lay them
 * out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_prf_info) == 8, "kv_prf_info size");
_Static_assert(offsetof(kv_prf_info, functions) == 6, "kv_prf_info.functions");

_Static_assert(sizeof(kv_prf_software) == 8, "kv_prf_software size");
_Static_assert(offsetof(kv_prf_software, version) == 5, "kv_prf_software.version");
_Static_assert(sizeof(kv_prf_config) == 24, "kv_prf_config size");
_Static_assert(offsetof(kv_prf_config, board) == 16, "kv_prf_config.board");

_Static_assert(sizeof(kv_prf_bus_params) == 224, "kv_prf_bus_params size");
_Static_assert(offsetof(kv_prf_bus_params, value9) == 9, "kv_prf_bus_params.value9");
_Static_assert(offsetof(kv_prf_bus_params, rotation_time) == 12, "kv_prf_bus_params.rotation_time");
_Static_assert(offsetof(kv_prf_bus_params, time20) == 20, "kv_prf_bus_params.time20");
_Static_assert(offsetof(kv_prf_bus_params, bytes26) == 26, "kv_prf_bus_params.bytes26");
_Static_assert(offsetof(kv_prf_bus_params, extra_length) == 64, "kv_prf_bus_params.extra_length");
_Static_assert(offsetof(kv_prf_bus_params, bytes128) == 128, "kv_prf_bus_params.bytes128");

_Static_assert(sizeof(kv_prf_slave_params) == 226, "kv_prf_slave_params size");
_Static_assert(offsetof(kv_prf_slave_params, byte18) == 0x12, "kv_prf_slave_params.byte18");
_Static_assert(offsetof(kv_prf_slave_params, user_length) == 0x18, "kv_prf_slave_params.user");
_Static_assert(offsetof(kv_prf_slave_params, config_length) == 0x3a, "kv_prf_slave_params.config");
_Static_assert(offsetof(kv_prf_slave_params, extra_length) == 0xba, "kv_prf_slave_params.extra");
_Static_assert(offsetof(kv_prf_slave_params, bytes218) == 0xda, "kv_prf_slave_params.bytes218");
_Static_assert(sizeof(kv_prf_slave_params_long) == 400, "kv_prf_slave_params_long size");
_Static_assert(offsetof(kv_prf_slave_params_long, config_length) == 0xe8,
               "kv_prf_slave_params_long.config");
_Static_assert(offsetof(kv_prf_slave_params_long, extra_length) == 0x168,
               "kv_prf_slave_params_long.extra");
_Static_assert(offsetof(kv_prf_slave_params_long, bytes392) == 0x188,
               "kv_prf_slave_params_long.bytes392");

_Static_assert(sizeof(kv_prf_config_address) == 16, "kv_prf_config_address size");
_Static_assert(offsetof(kv_prf_config_address, output_size) == 6, "kv_prf_config_address.output");
_Static_assert(offsetof(kv_prf_config_address, third_number) == 14, "kv_prf_config_address.third");

_Static_assert(sizeof(kv_prf_slave_address) == 17, "kv_prf_slave_address size");
_Static_assert(offsetof(kv_prf_slave_address, input_number) == 4, "kv_prf_slave_address.input");
_Static_assert(offsetof(kv_prf_slave_address, output_number) == 8, "kv_prf_slave_address.output");
_Static_assert(offsetof(kv_prf_slave_address, bytes10) == 10, "kv_prf_slave_address.bytes10");

_Static_assert(sizeof(kv_prf_dido) == 143, "kv_prf_dido size");
_Static_assert(offsetof(kv_prf_dido, input_number) == 6, "kv_prf_dido.input_number");
_Static_assert(offsetof(kv_prf_dido, output_number) == 0xa, "kv_prf_dido.output_number");
_Static_assert(offsetof(kv_prf_dido, flag) == 0xc, "kv_prf_dido.flag");
_Static_assert(offsetof(kv_prf_dido, length) == 0xe, "kv_prf_dido.length");
_Static_assert(offsetof(kv_prf_dido, data) == 0xf, "kv_prf_dido.data");

_Static_assert(sizeof(kv_prf_slave_status) == 6, "kv_prf_slave_status size");
_Static_assert(offsetof(kv_prf_slave_status, word) == 4, "kv_prf_slave_status.word");

_Static_assert(sizeof(kv_prf_slave_id) == 10, "kv_prf_slave_id size");
_Static_assert(offsetof(kv_prf_slave_id, size) == 6, "kv_prf_slave_id.size");
_Static_assert(offsetof(kv_prf_slave_id, number) == 8, "kv_prf_slave_id.number");

_Static_assert(sizeof(kv_prf_slave_params2) == 262, "kv_prf_slave_params2 size");
_Static_assert(offsetof(kv_prf_slave_params2, zero) == 0x14, "kv_prf_slave_params2.zero");
_Static_assert(offsetof(kv_prf_slave_params2, user_length) == 0x16, "kv_prf_slave_params2.user");
_Static_assert(offsetof(kv_prf_slave_params2, user_data) == 0x18, "kv_prf_slave_params2.data");
_Static_assert(offsetof(kv_prf_slave_params2, extra_length) == 0xe6, "kv_prf_slave_params2.extra");
_Static_assert(offsetof(kv_prf_slave_params2, extra_data) == 0xe8,
               "kv_prf_slave_params2.extra_data");

_Static_assert(sizeof(kv_prf_indication) == 4, "kv_prf_indication size");
_Static_assert(offsetof(kv_prf_indication, number) == 2, "kv_prf_indication.number");
