// What the dynamic-data and feed readers take from the modal and executing-program readers.
#pragma once

#include <cstdint>

namespace kelvo::state {

// The running and main program numbers: 0, or -3 when the CNC's number tables are too short.
int16_t read_program_numbers(int32_t& running, int32_t& main);

// The first data byte of modal item 4 (G-code group 4) of modal block 0: 0 with the byte, 6
// without the option.
int16_t read_feed_modal_byte(uint16_t handle, uint8_t& byte);

}  // namespace kelvo::state
