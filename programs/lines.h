// Program text by lines: the line readers, the line write and delete, the word search and its
// result, condense and merge. Each runs on the calling thread's current connection and its
// current path; the workers are shared with the program-folder calls, which name programs by
// number.
#pragma once

#include <cstdint>

namespace kelvo::programs {

// Requests of the line calls.
inline constexpr uint16_t read_lines_request = 674;
inline constexpr uint16_t read_lines2_request = 708;
inline constexpr uint16_t write_line_request = 675;
inline constexpr uint16_t delete_lines_request = 676;
inline constexpr uint16_t search_request = 699;
inline constexpr uint16_t search_short_request = 677;
inline constexpr uint16_t search2_request = 709;
inline constexpr uint16_t condense_request = 756;
inline constexpr uint16_t merge_request = 345;
// The search result block.
inline constexpr uint16_t search_result_table = 384;
// The longest text a line write takes, and the longest word a search takes.
inline constexpr uint32_t line_text_limit = 200;
inline constexpr uint32_t search_word_limit = 34;

// Reads lines of program `number` from line `first` (counted from 0) through the upload ring
// with request `code` (674 or 708): `lines` in: wanted, out: read ("%" counts as a line end);
// `length` in: the buffer's size, out: characters read. 0; -1 when this thread holds the upload
// lock; -6 when it holds the request lock; 13 when the CNC stops sending or answering for the
// CNC time-out; else the CNC's status. Both locks are free again on every result.
int16_t read_program_lines(uint16_t handle, uint16_t code, int32_t number, int32_t first,
                           char* buffer, uint32_t* lines, uint32_t* length);
// As read_program_lines with 708; program -1 reads the MDI program from program memory: 5
// (detail 3 for no lines wanted, detail 2 for a first line beyond the text), 12 while the CNC
// runs it, -6 when it cannot be read.
int16_t read_program_data(uint16_t handle, int32_t number, int32_t first, char* buffer,
                          uint32_t* lines, uint32_t* length);
// Writes `length` characters of text as line `line` of program `number`: 5 with a detail (3 for
// a length of 0 or above line_text_limit or a text the CNC refuses, 5 and the text error); -6;
// else the CNC's status.
int16_t write_program_line(uint16_t handle, int32_t number, int32_t line, const char* text,
                           uint32_t length);
// Deletes `count` lines from line `first`: -6; else the CNC's status.
int16_t delete_program_lines(uint16_t handle, int32_t number, int32_t first, int32_t count);
// Starts the CNC's search of `word` (NUL-terminated, 1 to search_word_limit characters, else
// 5 with detail 6) with request 699 (then 677 when the CNC answers 1) or, with `second`, 709
// only: -6; 5 with detail 6 when the CNC answers 2; else the CNC's status.
int16_t search_word(uint16_t handle, bool second, int32_t number, int32_t line, int16_t option1,
                    int16_t option2, int32_t option3, const char* word);
// The result of the last search, once: 0 and the line of the hit; -7 without the result block;
// 1 when no result is ready; -1 while the CNC searches; else the CNC's result status.
int16_t read_search_result(uint16_t handle, int32_t* line);
int16_t condense_program(uint16_t handle, int16_t kind, int32_t number);
// 4 for a mode other than 0 or 1; -6; 13 when the CNC answers 15; else the CNC's status.
int16_t merge_programs(uint16_t handle, int16_t mode, int32_t value1, int32_t value2,
                       int32_t value3);

}  // namespace kelvo::programs
