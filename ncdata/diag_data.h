// Diagnosis data: the reader behind cnc_diagnoss, which the sampling set-up of another family
// calls too.
#pragma once

#include <cstdint>

namespace kelvo::ncdata {

// One diagnosis record (number, axis, values) of `length` bytes: 0, 2, 3, 4 or a link code. On
// 0 the record's axis byte is sign-extended over its type byte.
int16_t read_diag_record(uint16_t handle, int16_t number, int16_t axis, int16_t length,
                         void* record);

}  // namespace kelvo::ncdata
