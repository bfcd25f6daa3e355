// Download, verify and MDI-program transfers: the three steps that move NC program text into the
// CNC through the current path's download ring (channel 0x107), shared by the download calls,
// the verify calls and the MDI-program write.
//
// A transfer is a start, data steps and an end on one connection, one path and one thread. The
// start asks the CNC to open the job (request `code`) and keeps the download lock 0x107 held by
// the calling thread until the end; each data step puts one ring record; the end closes the text
// with an end record, waits until the CNC has finished with the ring and returns its final
// answer. Every wait on the CNC gives up with 13 after engine_config().response_timeout_ms
// without progress.
#pragma once

#include <cstdint>

namespace kelvo::programs {

// Request codes of the jobs (the start request's code and the CNC's answers).
constexpr uint16_t download_request = 1;
constexpr uint16_t verify_request = 4;
constexpr uint16_t mdi_program_request = 619;

// End records: type 1 is "%" LF "%"; type 2 is the caller's text (a null or empty text sends
// blank LF "%" blank LF "%").
constexpr int end_percent = 1;
constexpr int end_text = 2;

// 0 with the transfer open; -1 when one is open on the connection or this thread holds the
// download lock; -6 when this thread holds the request lock; else the CNC's status (25 as -1),
// or 13 when it does not answer. Nothing is held after a failure.
int16_t start_download_transfer(uint16_t code);
// One record of `count` bytes (1 to the ring's buffer size, else 2): 0; 1 without a transfer or
// on another path; the status of an answer the CNC gave early (-2 for status 0, 25 as -1); -2
// when the CNC reset the ring; 10 when the ring is full (nothing put).
int16_t put_download_data(uint16_t code, const void* bytes, uint32_t count);
// Closes the transfer: 1 without a transfer or on another path (the transfer stays); 2 when the
// end text does not fit a slot (the transfer stays); else the CNC's final status (25 as -1), or
// 13 when the CNC does not finish in time. From there on the transfer is closed and the ring
// reset, whatever the answer.
int16_t end_download_transfer(uint16_t code, int end_type, const char* text);

}  // namespace kelvo::programs
