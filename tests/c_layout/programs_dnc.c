/* The records of the DNC calls: exact sizes and field offsets, as C compilers lay them out. */
#include <stddef.h>

#include "kelvo32.h"

/* A change to the header that moves a DNC field, resizes a record or alters one of the two name
   buffer sizes stops the build here with the quoted text, and nothing has to run. */
_Static_assert(sizeof(kv_dnc2_diagnosis) == 32, "kv_dnc2_diagnosis size");
_Static_assert(offsetof(kv_dnc2_diagnosis, request) == 0, "kv_dnc2_diagnosis.request");
_Static_assert(offsetof(kv_dnc2_diagnosis, state) == 2, "kv_dnc2_diagnosis.state");
_Static_assert(offsetof(kv_dnc2_diagnosis, name) == 4, "kv_dnc2_diagnosis.name");
/* The name starts at 4 and has 16 bytes up to here, since 4 + 16 = 20 = 0x14. */
_Static_assert(offsetof(kv_dnc2_diagnosis, cnc_index) == 0x14, "kv_dnc2_diagnosis.cnc_index");
_Static_assert(offsetof(kv_dnc2_diagnosis, pc_index) == 0x16, "kv_dnc2_diagnosis.pc_index");
_Static_assert(offsetof(kv_dnc2_diagnosis, empty_count) == 0x18, "kv_dnc2_diagnosis.empty_count");
_Static_assert(offsetof(kv_dnc2_diagnosis, bytes_sent) == 0x1c, "kv_dnc2_diagnosis.bytes_sent");

_Static_assert(sizeof(kv_dnc_program) == 40, "kv_dnc_program size");
_Static_assert(offsetof(kv_dnc_program, name) == 0, "kv_dnc_program.name");
/* With the size of 40, this leaves the last four bytes to the number and 36 to what precedes it. */
_Static_assert(offsetof(kv_dnc_program, number) == 36, "kv_dnc_program.number");

_Static_assert(KV_DNC2_NAME == 16, "cnc_dncstart2 name buffer");
_Static_assert(KV_DNC_FILE_NAME == 65, "cnc_rddncfname name buffer");
