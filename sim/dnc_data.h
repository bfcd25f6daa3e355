// The DNC side of a simulated CNC's memory: the DNC ring in its byte layout, the DNC2 control
// block, the DNC file name (table 209) and the DNC program record (table 503).
//
//   auto cnc = sim::CncImage::mill();                 // its DNC ring: 8 records of 256 bytes
//   sim::lay_dnc_byte_ring(cnc.path(1), 4096);        // or a byte ring of 4096 bytes
//   sim::lay_dnc2_block(cnc.path(1), {.name = "O0100"});  // a DNC2 CNC asking for O0100
//   sim::lay_dnc_file_name(cnc.path(1), "PART-7.NC");
//   sim::lay_dnc_program(cnc.path(1), 7, "PART-7");
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"

namespace kelvo::sim {

struct Machine;

// Remakes the path's DNC ring (channel 0x106) as a byte ring of `size` data bytes: slot count 1,
// slot array address and base the path's segment from dnc::byte_ring_segments on, the indexes
// given (each below `size`) and the data zero. Its index block (reset flag) and doorbell are the
// ring's own. Answers the base (an absolute window offset).
uint32_t lay_dnc_byte_ring(PathRef path, uint16_t size, uint16_t read = 0, uint16_t write = 0);

// The DNC2 control block as the CNC declares it.
struct Dnc2Block {
  uint16_t request = 1;  // 1: the CNC asks for the program `name`
  int16_t state = 0;
  std::string name;  // at most 16 characters; 16 leave no NUL
  uint16_t empty_count = 0;
  uint32_t bytes_sent = 0;
};
// Lays the block in the path's window and points auxiliary entry 0 at it; answers its
// path-relative window offset.
uint32_t lay_dnc2_block(PathRef path, const Dnc2Block& block);

// The bytes of table 209 for a name of at most 64 characters, and of table 503.
std::vector<uint8_t> dnc_file_name_bytes(const std::string& name);
std::vector<uint8_t> dnc_program_bytes(int32_t number, const std::string& name);
void lay_dnc_file_name(PathRef path, const std::string& name);
void lay_dnc_program(PathRef path, int32_t number, const std::string& name);

// What the presets carry: on every path the DNC file name, the DNC program record and auxiliary
// entry 0; the lathe's names a DNC2 block asking for O0100, the others take DNC (and answer
// the DNC2 calls with 9).
void add_dnc_data(Machine& m);

}  // namespace kelvo::sim
