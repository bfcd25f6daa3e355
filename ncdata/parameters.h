// Parameters and settings: the readers and writers behind cnc_rdparam, cnc_rdparar, cnc_wrparam
// and cnc_wrparas, which other families call too (zones, cutting conditions, laser, program and
// sampling code).
#pragma once

#include <cstdint>

namespace kelvo::ncdata {

// Request codes of the parameter writes.
inline constexpr uint16_t write_param_request = 18;
inline constexpr uint16_t write_setting_request = 20;
inline constexpr uint16_t write_params_request = 66;
inline constexpr uint16_t write_settings_request = 68;

// One parameter record (number, axis, values) of `length` bytes: 0, 2, 3, 4, 7, or a link code.
// On 0 the record's axis byte is sign-extended over its type byte.
int16_t read_param_record(uint16_t handle, int16_t number, int16_t axis, int16_t length,
                          void* record);
// The aligned records of first..last into `buffer` of *length bytes; *first, *last and *length
// are written back on every return (first and last read, -1 when none; bytes used).
int16_t read_param_range_records(uint16_t handle, int16_t* first, int16_t axis, int16_t* last,
                                 int16_t* length, void* buffer);
// One write record of `length` bytes sent to the CNC as request 18, unchanged.
int16_t write_param_records(uint16_t handle, int16_t length, const void* record);
// Padded write records of `length` bytes in all, packed into requests 66 (the current handle's).
int16_t write_params_multi(int16_t length, const void* records);

// The setting forms.
int16_t read_setting_record(int16_t number, int16_t axis, int16_t length, void* record);
int16_t read_setting_range_records(int16_t* first, int16_t axis, int16_t* last, int16_t* length,
                                   void* buffer);
int16_t write_setting_records(int16_t length, const void* record);
int16_t write_settings_multi(int16_t length, const void* records);

// The CNC's language code: the byte at offset 3674 of its system area (table 169 or the CNC
// type's fixed area), zero-extended. The same byte tells the character set of CNC texts.
inline constexpr uint32_t language_offset = 3674;
uint16_t read_cnc_language();

// Sign-extends the axis byte of a read record (offset 2) over its type byte.
void widen_record_axis(void* record);

}  // namespace kelvo::ncdata
