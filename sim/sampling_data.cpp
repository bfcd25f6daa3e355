/*
 * Builds the memory image that a path's sampling starts from: the ring's storage, the directory
 * entry that points to it and the small tables around it. The laying step has to come first, since
 * the block writer finds the ring, offsets and flags through the directory entries it left. For a
 * preset nothing is laid at once: a builder is queued on each path and lays the tables when it is
 * run.
 */
#include "sim/sampling_data.h"

#include <algorithm>
#include <stdexcept>

#include "sim/cnc_layout.h"

namespace kelvo::sim {

void lay_sampling_tables(CncImage& cnc, uint16_t path, const SamplingTables& t) {
  PathRef p = cnc.path(path);
  // The size field is read as signed, so 0xffff counts as -1 KB and becomes 0 here, while the
  // entry below still gets the raw field. At least 8 bytes are allocated, so that a ring with a
  // faulty size still has storage behind its address.
  const uint32_t ring_bytes =
      uint32_t{static_cast<uint16_t>(std::max<int16_t>(static_cast<int16_t>(t.ring_kb), 0))} * 1024;
  const uint32_t ring = cnc.alloc(std::max<uint32_t>(ring_bytes, 8));
  p.entry(sampling::ring_table, t.ring_kb, CncImage::table_space, ring);
  std::vector<uint8_t> offsets(8);
  for (int i = 0; i < 4; ++i) {
    offsets[i] = static_cast<uint8_t>(t.write_offset >> (8 * i));
    offsets[4 + i] = static_cast<uint8_t>(t.read_offset >> (8 * i));
  }
  p.table(sampling::offsets_table, offsets);
  p.table(sampling::flags_table,
          {static_cast<uint8_t>(t.flags), static_cast<uint8_t>(t.flags >> 8)});
  const uint32_t entries = std::max<uint32_t>(t.beta_room, static_cast<uint32_t>(t.beta.size()));
  std::vector<uint8_t> beta(sampling::beta_first + sampling::beta_entry * entries);
  // A stated count goes in as it is, even when it disagrees with the entries laid, so a table with
  // a wrong count can be built.
  beta[sampling::beta_count] = t.beta_count.value_or(static_cast<uint8_t>(t.beta.size()));
  for (size_t i = 0; i < t.beta.size(); ++i)
    std::copy(t.beta[i].begin(), t.beta[i].end(),
              beta.begin() + sampling::beta_first + sampling::beta_entry * i);
  p.table(sampling::beta_table, beta);
  if (t.base_code)
    cnc.poke8(CncImage::table_space, cnc.system_area() + sampling::base_byte, *t.base_code);
}

void put_sample_blocks(CncImage& cnc, uint16_t path,
                       const std::vector<std::vector<uint16_t>>& blocks, bool event,
                       const std::vector<uint16_t>& events) {
  PathRef p = cnc.path(path);
  const DirectoryEntry ring = p.entry_of(sampling::ring_table);
  const uint32_t size = uint32_t{ring.size} * 1024;
  uint32_t at = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const std::vector<uint16_t>& block = blocks[b];
    if (block.empty()) throw std::invalid_argument("a sample block without its header");
    std::vector<uint16_t> words = {block[0]};
    if (event) words.push_back(b < events.size() ? events[b] : 0);
    // With events the order becomes header, event word, data: {2, 10, 11} with event 5 is laid as
    // 2, 5, 10, 11, and the write offset moves by 8 bytes.
    words.insert(words.end(), block.begin() + 1, block.end());
    if (at + 2 * words.size() > size) throw std::out_of_range("sample blocks beyond the ring");
    for (uint16_t w : words) {
      cnc.poke16(static_cast<uint8_t>(ring.space), ring.address + at, w);
      at += 2;
    }
  }
  const DirectoryEntry offsets = p.entry_of(sampling::offsets_table);
  cnc.poke32(static_cast<uint8_t>(offsets.space), offsets.address + sampling::write_offset, at);
  const DirectoryEntry flags = p.entry_of(sampling::flags_table);
  const uint16_t f = cnc.peek16(static_cast<uint8_t>(flags.space), flags.address);
  cnc.poke16(static_cast<uint8_t>(flags.space), flags.address, f | sampling::flag_data);
}

void add_sampling_data(Machine& m) {
  for (auto& [p, d] : m.paths) {
    // The servo data kind of each axis: the even ones sample the negated kind.
    std::vector<int32_t> kinds(m.image.path(p).info().controlled_axes, 1);
    for (size_t i = 1; i < kinds.size(); i += 2) kinds[i] = 2;
    d.default_param({.number = 1023, .type = 1, .kind = ValueKind::per_axis, .values = kinds});
    d.builders.push_back([](CncImage& cnc, uint16_t path, const PathData&) {
      SamplingTables t;
      t.ring_kb = sampling::preset_ring_kb;
      t.beta = {{{0x01, 0x10, 0x20, 0x03, 0x04, 0x30, 0x40, 0x50}},
                {{0x02, 0x11, 0x21, 0x05, 0x06, 0x31, 0x41, 0x51}},
                {{0x03, 0x12, 0x22, 0x07, 0x08, 0x32, 0x42, 0x52}}};
      lay_sampling_tables(cnc, path, t);
    });
  }
}

}  // namespace kelvo::sim
