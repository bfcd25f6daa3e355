// The scenario kind of the sampling tables: the sample ring, its offsets and flags, blocks
// already in it, the beta information table and the words-per-sample base.
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/sampling_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// [[node.sampling]]: `ring_kb` (-32768 to 32767; 0 or less as a fault), `flags`, `write_offset`,
// `read_offset`, `beta` (entries of 8 bytes), `beta_count` (the count byte, default the entries
// given), `beta_room` (the entries the table has room for), `base` (system area byte 1210) and
// `blocks` (sample blocks from ring offset 0, each its header and data words: the write offset
// moves past them); replaces the preset's tables of the path.
void read_sampling(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "ring_kb", "flags", "write_offset", "read_offset", "beta", "beta_count",
                 "beta_room", "base", "blocks"});
  const uint16_t path = check.path_of(m, t);
  SamplingTables s;
  s.ring_kb = static_cast<uint16_t>(
      check.optional_integer(t, "ring_kb", -32768, 32767).value_or(sampling::preset_ring_kb));
  if (static_cast<int16_t>(s.ring_kb) > 64) check.fail(t, "ring_kb above 64");
  s.flags = static_cast<uint16_t>(check.optional_integer(t, "flags", 0, 0xffff).value_or(1));
  s.write_offset =
      static_cast<uint32_t>(check.optional_integer(t, "write_offset", 0, 0xffffffff).value_or(0));
  s.read_offset =
      static_cast<uint32_t>(check.optional_integer(t, "read_offset", 0, 0xffffffff).value_or(0));
  if (const toml::node* beta = t.get("beta")) {
    const toml::array* a = beta->as_array();
    if (a == nullptr) check.fail(*beta, "'beta' must be a list of 8-byte lists");
    for (const toml::node& e : *a) {
      const std::vector<int64_t> bytes = check.integers(e, "beta", 0, 0xff);
      if (bytes.size() != 8) check.fail(e, "a beta entry holds 8 bytes");
      std::array<uint8_t, 8> entry{};
      for (size_t i = 0; i < 8; ++i) entry[i] = static_cast<uint8_t>(bytes[i]);
      s.beta.push_back(entry);
    }
    if (s.beta.size() > 255) check.fail(*beta, "at most 255 beta entries");
  }
  if (const auto n = check.optional_integer(t, "beta_count", 0, 0xff))
    s.beta_count = static_cast<uint8_t>(*n);
  s.beta_room = static_cast<uint32_t>(check.optional_integer(t, "beta_room", 0, 255).value_or(0));
  if (const auto b = check.optional_integer(t, "base", 0, 0xff))
    s.base_code = static_cast<uint8_t>(*b);
  std::vector<std::vector<uint16_t>> blocks;
  if (const toml::node* list = t.get("blocks")) {
    const toml::array* a = list->as_array();
    if (a == nullptr) check.fail(*list, "'blocks' must be a list of word lists");
    uint32_t bytes = 0;
    for (const toml::node& e : *a) {
      const std::vector<int64_t> words = check.integers(e, "blocks", 0, 0xffff);
      if (words.empty()) check.fail(e, "a block starts with its header");
      bytes += 2 * static_cast<uint32_t>(words.size());
      const int16_t kb = static_cast<int16_t>(s.ring_kb);
      if (kb <= 0 || bytes > uint32_t(kb) * 1024) check.fail(e, "blocks beyond the ring");
      blocks.emplace_back(words.begin(), words.end());
    }
  }
  m.path(path).builders.push_back([s, blocks](CncImage& cnc, uint16_t p, const PathData&) {
    lay_sampling_tables(cnc, p, s);
    if (!blocks.empty()) put_sample_blocks(cnc, p, blocks);
  });
}

}  // namespace

std::span<const Kind> sampling_kinds() {
  static constexpr Kind kinds[] = {{"sampling", read_sampling}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
