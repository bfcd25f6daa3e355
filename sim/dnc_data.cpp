/*
 * Lays the DNC name and program tables, the DNC2 control block and a byte ring into a path's
 * simulated memory. The byte builders check the name's length and fill the rest with zeros, the
 * lay functions store what they return, and add_dnc_data gives every path of a machine the two
 * tables. Sizes out of range throw before anything is laid.
 */
#include "sim/dnc_data.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "sim/presets.h"

namespace kelvo::sim {

uint32_t lay_dnc_byte_ring(PathRef path, uint16_t size, uint16_t read, uint16_t write) {
  if (size == 0 || size > dnc::byte_ring_limit) throw std::out_of_range("byte ring size");
  // Indexes run from 0 to size - 1: in a ring of 16, 15 is accepted and 16 throws.
  if (read >= size || write >= size) throw std::out_of_range("byte ring index");
  path.ring(channel::dnc, 1, 0);
  const RingLayout& ring = path.ring_layout(channel::dnc);
  const uint32_t base = dnc::byte_ring_segments + path.window_offset();
  // The header gets base, with the path's window offset added in; the window calls below take the
  // offset without it.
  path.window_long(ring.header + ring_header::slot_array, base)
      .window_word(ring.header + ring_header::buffer_size, size);
  // The segment lies outside the path's window: its bytes go in by absolute window offsets.
  const uint32_t at = base - path.window_offset();
  path.window_word(at + dnc::byte_read_index, read)
      .window_word(at + dnc::byte_write_index, write)
      .window_bytes(at + dnc::byte_data, std::vector<uint8_t>(size));
  return base;
}

uint32_t lay_dnc2_block(PathRef path, const Dnc2Block& block) {
  if (block.name.size() > dnc::name_length) throw std::length_error("DNC2 name");
  // Two bytes more than the block are allocated; the auxiliary entry gives only block_length.
  const uint32_t at = path.alloc_window(dnc::block_length + 2, 4);
  // Starts zeroed, so a name shorter than its field is followed by zeros; one of exactly
  // name_length bytes fills it.
  std::vector<uint8_t> bytes(dnc::block_length);
  std::memcpy(bytes.data() + dnc::request, &block.request, 2);
  std::memcpy(bytes.data() + dnc::state, &block.state, 2);
  std::memcpy(bytes.data() + dnc::name, block.name.data(), block.name.size());
  std::memcpy(bytes.data() + dnc::empty_count, &block.empty_count, 2);
  std::memcpy(bytes.data() + dnc::bytes_sent, &block.bytes_sent, 4);
  path.window_bytes(at, bytes).aux_entry(dnc::control_entry, dnc::block_length, at);
  return at;
}

std::vector<uint8_t> dnc_file_name_bytes(const std::string& name) {
  if (name.size() > dnc::file_name_limit) throw std::length_error("DNC file name");
  std::vector<uint8_t> bytes(dnc::file_name_room);
  std::copy(name.begin(), name.end(), bytes.begin());
  return bytes;
}

std::vector<uint8_t> dnc_program_bytes(int32_t number, const std::string& name) {
  if (name.size() > dnc::program_name_length) throw std::length_error("DNC program name");
  std::vector<uint8_t> bytes(dnc::program_length);
  std::memcpy(bytes.data() + dnc::program_number, &number, 4);
  std::copy(name.begin(), name.end(), bytes.begin() + dnc::program_name);
  return bytes;
}

void lay_dnc_file_name(PathRef path, const std::string& name) {
  path.table(dnc::file_name_table, dnc_file_name_bytes(name));
}

void lay_dnc_program(PathRef path, int32_t number, const std::string& name) {
  path.table(dnc::program_table, dnc_program_bytes(number, name));
}

void add_dnc_data(Machine& m) {
  // Laid into the bare image: a scenario's table bytes, written after it, win.
  for (const auto& entry : m.paths) {
    const uint16_t p = entry.first;
    lay_dnc_file_name(m.image.path(p), "PART-" + std::to_string(p) + ".NC");
    lay_dnc_program(m.image.path(p), 7, "PART-" + std::to_string(p));
  }
  // Auxiliary entry 0 is there on every path; only the lathe's names a DNC2 block.
  for (const auto& entry : m.paths) m.image.path(entry.first).aux_entry(dnc::control_entry, 0, 0);
  // Has to follow the loop above, which lays the same entry of path 1 with length 0 and address 0.
  if (m.kind == Preset::lathe) lay_dnc2_block(m.image.path(1), {.name = "O0100"});
}

}  // namespace kelvo::sim
