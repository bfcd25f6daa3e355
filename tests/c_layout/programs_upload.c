/* The record of the upload data steps: exact size and field offsets, as C compilers lay them
 * out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_upload) == 4 + KV_UPLOAD_TEXT, "kv_upload size");
_Static_assert(offsetof(kv_upload, unused) == 0, "kv_upload.unused");
_Static_assert(offsetof(kv_upload, data) == 4, "kv_upload.data");
_Static_assert(KV_UPLOAD_TEXT == 256, "kv_upload text area");
