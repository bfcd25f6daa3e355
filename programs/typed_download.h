// The typed download: CNC data of a given type through the current path's download ring
// (channel 0x107), in the three steps of the typed download calls, which the program copy runs
// too. Type 0 is an NC program, -32768 and -32767 verify and the MDI program, 18 fixture offsets
// read from the text by the library itself; other types go to the CNC as they are. The download
// lock is held by the calling thread from the start to the end.
#pragma once

#include <cstdint>

namespace kelvo::programs {

inline constexpr uint16_t typed_download_request = 650;

// The start: 0 with the download open; -1 when a typed download is open or this thread holds
// the download lock; -6 when it holds the request lock; 4 or 6 for fixture offsets on a CNC
// that does not take them; else the CNC's status (25 stays 25). Nothing is held after a failure.
int16_t start_typed_download(int16_t type);
// One data step: *length bytes in records of at most the ring's slot size; *length becomes the
// bytes taken (left unchanged for fixture offsets). 0; 1 without a typed download on this path;
// 2 for a length that is not positive; 10 when the ring was full for the first record; -2 when
// the CNC reset the ring or answered early with 0; the status of an early answer; the codes of
// the offset text.
int16_t put_typed_download_data(int32_t* length, const char* data);
// The end: 1 without a typed download on this path; else the CNC's final status with its
// detail words, or 13 when it does not finish in time. The download is closed from there on.
int16_t end_typed_download();

}  // namespace kelvo::programs
