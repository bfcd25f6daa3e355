// The program upload's steps, for the calls that read a program's text inside their own call
// (the data upload and the sequence-number search) as well as for the upload exports. Each runs
// on the calling thread's current connection and its current path.
#pragma once

#include <cstdint>

namespace kelvo::programs {

// The request that asks the CNC to send a program, and the most text one data step takes.
inline constexpr uint16_t upload_request = 640;
inline constexpr uint16_t upload_room_limit = 65531;

// Opens an upload of program `number` (0 to 99999999 in 8-digit mode, else 0 to 9999; 0 names
// the program the CNC keeps as 10000 or 100000000): 0; 6 without the option; -1 while an upload
// or a data upload is open, while alarms of types 1 or 2 are
// present or when this thread already holds the upload lock; 7 protected; 5 out of range or not in
// program memory; -6 when this thread holds the request lock; -3 when the request ring is full; 13
// when the CNC does not accept in time; else the CNC's status.
int16_t start_upload(int32_t number);

// The next piece of text into `text`, at most `length` bytes: 0 with `length` the bytes
// delivered (0 once the closing "%" has been); 1 without an open upload on this path (or not
// this thread's); 2 for a length of 0 or above upload_room_limit, or a CNC record longer than
// the room (it stays for the next step); 10 before the CNC has sent a record; -2 when the CNC's
// ring is damaged. `length` is unchanged on every code but 0.
int16_t read_upload_data(char* text, uint16_t& length);

// Closes the upload: 0; 1 without an open upload on this path (or, the CNC sending, when this
// thread does not hold the upload lock); else the CNC's final status, 13 when the CNC does not
// finish in time. The upload is closed whatever the result but 1 for no upload.
int16_t finish_upload();

// After the PC has set the upload ring's reset flag: waits until the CNC has cleared it, reading
// it every poll_ms, 0, or 13 when it has not within the CNC time-out.
int16_t wait_upload_ring_closed(uint32_t poll_ms = 1);

}  // namespace kelvo::programs
