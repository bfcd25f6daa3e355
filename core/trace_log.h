// The trace log: a ring file of 256-byte records shared by every process using the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo::core {

// Layout of the trace file: record 0 holds the u16 (least significant byte first) number of the
// record to write next, 1 to trace_last_record; records 1 to trace_last_record hold the lines.
constexpr uint32_t trace_record_size = 256;
constexpr uint32_t trace_last_record = 2000;
constexpr uint64_t trace_file_size = uint64_t{trace_last_record + 1} * trace_record_size;
constexpr std::string_view trace_file_name = "KelvoQ7D.log";
// The longest line kept; a longer one is cut.
constexpr std::size_t trace_line_max = 255;

// The process-wide trace level (1 until the log is set up; 0 traces nothing).
uint16_t trace_level();
void set_trace_level(uint16_t level);  // tests

// Sets the trace up at process attach: folder, level, and the file when it is new. Starts afresh
// each time it runs (level 1, no file) so that it can be run again with other settings.
void open_trace_log();
// The full name of the trace file chosen by open_trace_log; empty when none is used.
const std::string& trace_file_path();

// The level from the registry; 1 when the value is missing.
uint16_t read_log_level();
// The common application-data folder (true), or the Windows folder when the system is too old
// for the former or it is not known (false; `folder` is empty when neither is known).
bool common_data_folder(std::string& folder);

// One attempt to put one line into the ring under the header lock. 0 written, 1 not.
int write_log_record(std::string_view line);

// A call line: "MM/DD/YY HH:MM:SS %08XH %08XH      " then the text. 0 written, 1 not (also
// when the line cannot be built for want of memory: neither throws).
int log_call_line(std::string_view text) noexcept;
// An error line of a failing call with the node, the result and, for results 3, 5, 8, 13 and
// 14, the connection's two detail words. 0 written, 1 not.
int log_error_line(std::string_view text, int16_t result) noexcept;

}  // namespace kelvo::core
