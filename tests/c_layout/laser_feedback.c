/* The records of the laser feedback data calls: exact sizes and field offsets, as C compilers
 * lay them out. */
#include <stddef.h>

#include "kelvo32.h"

_Static_assert(sizeof(kv_feedback_selection) == 12, "kv_feedback_selection size");
_Static_assert(offsetof(kv_feedback_selection, parts) == 0x02, "kv_feedback_selection.parts");
_Static_assert(offsetof(kv_feedback_selection, first_column) == 0x04,
               "kv_feedback_selection.first_column");
_Static_assert(offsetof(kv_feedback_selection, last_column) == 0x06,
               "kv_feedback_selection.last_column");
_Static_assert(offsetof(kv_feedback_selection, first_row) == 0x08,
               "kv_feedback_selection.first_row");
_Static_assert(offsetof(kv_feedback_selection, last_row) == 0x0a, "kv_feedback_selection.last_row");

_Static_assert(sizeof(kv_feedback_data) == 244, "kv_feedback_data size");
_Static_assert(offsetof(kv_feedback_data, row) == 0x04, "kv_feedback_data.row");
_Static_assert(offsetof(kv_feedback_data, column) == 0x18, "kv_feedback_data.column");
_Static_assert(offsetof(kv_feedback_data, matrix) == 0x2c, "kv_feedback_data.matrix");
_Static_assert(offsetof(kv_feedback_data, matrix[1][2]) == 0x2c + 20 + 4,
               "kv_feedback_data.matrix is row-major");
