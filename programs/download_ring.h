// The PC's side of the current path's download ring (channel 0x107), shared by the download,
// verify and MDI-program transfers and by the typed download: records into the ring, the marks
// their waits read, and the close of the ring at a transfer's end.
#pragma once

#include <cstdint>

namespace kelvo::programs {

// The CNC's index of the download ring, the mark of a wait's progress; all ones when the ring
// is damaged.
uint32_t download_cnc_index();
// The download ring's reset flag; a damaged ring counts as reset.
bool download_ring_reset();
// A record of n bytes (at most the ring's buffer size) into the next slot, byte by byte: 0; 10
// when the ring is full; -2 when the CNC has reset it (or it is damaged).
int16_t put_download_record(const uint8_t* bytes, uint32_t n);
// The end of a transfer's text on the ring: puts the end record (again while the ring is full)
// unless the CNC has reset the ring, waits until the CNC sets the reset flag, then resets the
// ring. The waits poll every poll_ms and give up after the CNC time-out without progress: 0, or
// 13 when they gave up (the ring is reset all the same). An end record longer than the ring's
// slots is not put; the CNC that never sees the end then makes the wait give up.
int16_t close_download_ring(const uint8_t* end, uint32_t n, uint32_t poll_ms);
// The start request of download, verify and the MDI program in its short form: code, current
// path and length only (slot length 6).
void write_short_start_request(uint16_t code, uint32_t slot);

}  // namespace kelvo::programs
