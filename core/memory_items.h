// Raw CNC memory by (memory space, address) in bytes, words or longs: the workers of
// cnc_rdfbusmem and cnc_wrfbusmem, which the PMC memory calls also use (with space 1).
#pragma once

#include <cstdint>

namespace kelvo::core {

// Item sizes by data type: 0 byte, 1 word, 2 long.
constexpr int16_t bus_byte = 0;
constexpr int16_t bus_word = 1;
constexpr int16_t bus_long = 2;

// Check the handle (-8), then read or write `count` items at (space, address) with the space
// services, item i at byte i x item size of the buffer. 0, or: a link code; 4 for a data type
// other than 0 to 2; 3 for a start address above the last item of the space (0xfffff, 0xffffe,
// 0xffffc in the CNC's own space, 0x2ffffff, 0x2fffffe, 0x2fffffc in the others); 2 for a count
// below 1, above 0x10000 >> data type or reaching beyond the end of the space.
int16_t read_bus_memory(uint16_t handle, int16_t type, uint16_t space, uint32_t address,
                        int32_t count, void* buffer);
int16_t write_bus_memory(uint16_t handle, int16_t type, uint16_t space, uint32_t address,
                         int32_t count, const void* buffer);

// The same for the thread's current connection, without the handle check.
int16_t read_bus_memory_items(int16_t type, uint16_t space, uint32_t address, int32_t count,
                              void* buffer);
int16_t write_bus_memory_items(int16_t type, uint16_t space, uint32_t address, int32_t count,
                               const void* buffer);

}  // namespace kelvo::core
