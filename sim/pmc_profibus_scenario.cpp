// The scenario kind of the PROFIBUS-DP board (sim/pmc_profibus_data.h), replacing the preset's.
#include <string>
#include <vector>

#include "sim/pmc_profibus_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

std::vector<std::vector<int64_t>> rows_of(const Checker& check, const toml::table& t,
                                          const char* key, size_t width, int64_t high,
                                          const char* form) {
  std::vector<std::vector<int64_t>> out;
  const toml::node* n = t.get(key);
  if (n == nullptr) return out;
  const toml::array* a = n->as_array();
  if (a == nullptr) check.fail(*n, std::string(key) + " must be a list of " + form);
  // The cap is the same for all three lists and agrees with the slot and index numbers, which run
  // from 0 to 47.
  if (a->size() > 48) check.fail(*n, std::string(key) + " holds at most 48 entries");
  for (const toml::node& e : *a) {
    // One upper bound serves the whole row here; the callers then apply the tighter limit of each
    // column.
    std::vector<int64_t> v = check.integers(e, key, 0, high);
    if (v.size() != width) check.fail(e, std::string("each entry is ") + form);
    out.push_back(std::move(v));
  }
  return out;
}

// Both casts drop the high bits without notice (256 would become 0), so a value must have passed
// its range check before it gets here.
uint8_t byte_of(int64_t v) { return static_cast<uint8_t>(v); }
uint16_t word_of(int64_t v) { return static_cast<uint16_t>(v); }

// [[node.pmc_profibus]]: path, kind (0 or 1), series (4 characters; default the kind's first),
// mark (the byte at + 0xfff0), version (2 characters), master and slave (the functions), mode
// (the mode byte), slaves (kind 0: [slave, ident, X input number, input size, Y output number,
// output size]), slots (kind 1: [slot, station, modules, R number, size, data bytes]) and dido
// (kind 1: [station, index, X input number, input size, Y output number, output size, length]).
void read_pmc_profibus(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "kind", "series", "mark", "version", "master", "slave", "mode", "slaves",
                 "slots", "dido"});
  const uint16_t path = check.path_of(m, t);
  // The kind's preset board is the starting point; a key left out keeps the preset's value, except
  // master and slave, which then become true.
  ProfibusBoard b = preset_profibus_board(static_cast<uint8_t>(check.integer(t, "kind", 0, 1)));
  if (auto s = check.ascii(t, "series", 4)) b.series = *s;
  if (auto v = check.optional_integer(t, "mark", 0, 255)) b.kind_mark = byte_of(*v);
  if (auto v = check.ascii(t, "version", 2)) b.version = *v;
  b.master = check.optional_bool(t, "master").value_or(true);
  b.slave = check.optional_bool(t, "slave").value_or(true);
  if (auto v = check.optional_integer(t, "mode", 0, 255)) b.mode = byte_of(*v);
  // A list that is given replaces the preset's slaves as a whole, so an empty list leaves the
  // board with none.
  if (t.get("slaves")) {
    b.slaves.clear();
    for (const auto& v : rows_of(check, t, "slaves", 6, 0xffff,
                                 "[slave, ident, input X, input size, output Y, output size]")) {
      if (v[0] > 125 || v[3] > 255 || v[5] > 255) check.fail(t, "slave 0 to 125, sizes bytes");
      // The row has the number before the size, the address has the size first: [3, 16, 100, 8,
      // 200, 4] becomes input {8, 'X', 100} and output {4, 'Y', 200}.
      b.slaves.push_back({.slave = word_of(v[0]),
                          .ident = word_of(v[1]),
                          .config = {0x11},
                          .input = {byte_of(v[3]), 'X', word_of(v[2])},
                          .output = {byte_of(v[5]), 'Y', word_of(v[4])}});
    }
  }
  if (t.get("slots")) {
    b.slots.clear();
    for (const auto& v : rows_of(check, t, "slots", 6, 0xffff,
                                 "[slot, station, modules, R number, size, data bytes]")) {
      if (v[0] > 47 || v[1] > 125 || v[2] > 24 || v[4] > 242 || v[5] > 128)
        check.fail(t,
                   "slot 0 to 47, station 0 to 125, modules 0 to 24, size 0 to 242, data 0 to 128");
      // The last column is just a length: 16 gives the slot sixteen zero data bytes.
      b.slots.push_back({.slot = word_of(v[0]),
                         .station = byte_of(v[1]),
                         .modules = byte_of(v[2]),
                         .pmc = {byte_of(v[4]), 'R', word_of(v[3])},
                         .data = std::vector<uint8_t>(static_cast<size_t>(v[5]), 0)});
    }
  }
  if (t.get("dido")) {
    b.dido.clear();
    for (const auto& v :
         rows_of(check, t, "dido", 7, 0xffff,
                 "[station, index, input X, input size, output Y, output size, length]")) {
      if (v[0] > 125 || v[1] > 47 || v[3] > 244 || v[5] > 244 || v[6] > 128)
        check.fail(t, "station 0 to 125, index 0 to 47, sizes 0 to 244, length 0 to 128");
      b.dido.push_back({.station = byte_of(v[0]),
                        .index = byte_of(v[1]),
                        .input = {byte_of(v[3]), 'X', word_of(v[2])},
                        .output = {byte_of(v[5]), 'Y', word_of(v[4])},
                        .length = byte_of(v[6])});
    }
  }
  // The lambda holds its own copy of b, because it runs later, when Machine::build goes through
  // this path's builders in the order they were added.
  m.path(path).builders.push_back(
      [b](CncImage& cnc, uint16_t p, const PathData&) { lay_profibus_board(cnc, p, b); });
}

}  // namespace

std::span<const Kind> pmc_profibus_kinds() {
  // Static storage keeps the returned span valid after the function ends.
  static constexpr Kind kinds[] = {{"pmc_profibus", read_pmc_profibus}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
