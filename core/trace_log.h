// The trace log: a ring file of 256-byte records shared by every process using the library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo::core {

// The process-wide trace level (1 until the log is set up; 0 traces nothing).
uint16_t trace_level();
void set_trace_level(uint16_t level);  // tests

// Sets the trace up at process attach: folder, level, and the file when it is new.
void open_trace_log();
// The full name of the trace file chosen by open_trace_log; empty when none is used.
const std::string& trace_file_path();

// A call line: "MM/DD/YY HH:MM:SS %08XH %08XH      " then the text. 0 written, 1 not.
int log_call_line(std::string_view text);
// An error line of a failing call with the node, the result and, for results 3, 5, 8, 13 and
// 14, the connection's two detail words. 0 written, 1 not.
int log_error_line(std::string_view text, int16_t result);

}  // namespace kelvo::core
