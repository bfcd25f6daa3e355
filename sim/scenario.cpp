// Reading scenario files (sim/scenario.h): the file, its nodes and their paths, and the kinds of
// the board, the parameters, diagnosis data, PMC bytes, table bytes, programs and canned answers;
// the families' kinds are read beside their data (sim/scenario_kinds.h). The TOML parser is used
// by the simulator only: kelvo_sim and kelvo-sim link it, the library never does.
#include "sim/scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "sim/scenario_kinds.h"

namespace kelvo::sim {
namespace scenario {

// Checks each item against the bounds and keeps the order of the file; an empty list gives an
// empty vector. Here and in the other readers the code after a `fail` relies on it not returning:
// the null list would be dereferenced next.
std::vector<int64_t> Checker::integers(const toml::node& n, std::string_view what, int64_t low,
                                       int64_t high) const {
  const toml::array* a = n.as_array();
  if (a == nullptr) fail(n, std::string(what) + " must be a list of integers");
  std::vector<int64_t> out;
  for (const toml::node& e : *a) out.push_back(integer(e, what, low, high));
  return out;
}

// Gathers the tables of a [[key]] list; a missing key is an empty list, while a single [key] table
// is refused. The pointers lead into the parsed document, so they hold only as long as its root
// does.
std::vector<const toml::table*> Checker::tables(const toml::table& t, std::string_view key) const {
  std::vector<const toml::table*> out;
  const toml::node* n = t.get(key);
  if (n == nullptr) return out;
  const toml::array* a = n->as_array();
  if (a == nullptr) fail(*n, "'" + std::string(key) + "' must be written [[...]]");
  for (const toml::node& e : *a) {
    const toml::table* et = e.as_table();
    if (et == nullptr) fail(e, "'" + std::string(key) + "' must be written [[...]]");
    out.push_back(et);
  }
  return out;
}

// A missing key and an empty list both give an empty vector, and a shorter list is returned as it
// is, without padding. A caller that needs exactly n values has to look at the size.
std::vector<int64_t> Checker::up_to(const toml::table& t, const char* key, size_t n, int64_t low,
                                    int64_t high) const {
  const toml::node* node = t.get(key);
  if (node == nullptr) return {};
  std::vector<int64_t> v = integers(*node, key, low, high);
  if (v.size() > n)
    fail(*node, std::string(key) + " holds at most " + std::to_string(n) + " values");
  return v;
}

std::optional<std::string> Checker::ascii(const toml::table& t, const char* key,
                                          size_t limit) const {
  std::optional<std::string> text = optional_string(t, key);
  if (!text) return text;
  if (text->size() > limit)
    fail(*t.get(key), std::string(key) + " holds at most " + std::to_string(limit) + " characters");
  // The bytes of a non-ASCII character fail whether char is signed or not: as negative numbers
  // they lie below the space, as positive ones above the tilde.
  for (char c : *text)
    if (c < ' ' || c > '~')
      fail(*t.get(key), std::string(key) + " holds a character other than ASCII");
  return text;
}

std::string Checker::program_text(const toml::table& t) const {
  std::optional<std::string> text = optional_string(t, "text");
  if (!text || text->empty()) fail(t, "text missing");
  // One newline at the front is dropped, so the text may start on a line of its own; a second one
  // stays and must have a code like any other character.
  if (text->front() == '\n') text->erase(0, 1);
  for (char c : *text) {
    if (std::find(default_code_table.begin(), default_code_table.end(), c) ==
        default_code_table.end())
      fail(t, std::string("the text holds '") + c + "', which has no code");
  }
  return *text;
}

// The readers call this before they touch `m.path`: the range alone does not tell whether this
// machine has the path, so a path 2 on a machine with only path 1 is refused here with the line of
// its table.
uint16_t Checker::path_of(Machine& m, const toml::table& t) const {
  const auto p = static_cast<uint16_t>(optional_integer(t, "path", 1, 8).value_or(1));
  if (m.paths.count(p) == 0)
    fail(t, "the " + std::string(preset_name(m.kind)) + " has no path " + std::to_string(p));
  return p;
}

bool has_table(Machine& m, uint16_t path, uint16_t n, uint32_t size) {
  PathRef p = m.image.path(path);
  // The index is compared with the directory's length first, so that entry_of is not asked for an
  // entry beyond it.
  return n < p.directory_count() && p.entry_of(n).size >= size;
}

namespace {

struct TypeName {
  const char* name;
  uint8_t type;
};
// "real" shares the type of "long", so the type alone no longer tells them apart; read_param looks
// at the name again to know whether to scale the value.
constexpr TypeName type_names[] = {{"bit", type_bit},
                                   {"byte", type_byte},
                                   {"word", type_word},
                                   {"long", type_long},
                                   {"real", type_long}};

// The range of a value of a type.
void value_range(uint8_t type, int64_t& low, int64_t& high) {
  // Bytes and words take signed and unsigned spellings alike: -1 and 255 are the same byte. A bit
  // type without a bit number is given as its whole byte, 0 to 0xff. Longs are signed only, since
  // the values are held as int32_t.
  switch (type) {
    case type_bit:
      low = 0, high = 0xff;
      break;
    case type_byte:
      low = -0x80, high = 0xff;
      break;
    case type_word:
      low = -0x8000, high = 0xffff;
      break;
    default:
      low = INT32_MIN, high = INT32_MAX;
  }
}

// What a parameter or diagnosis entry of a scenario states, checked against its path.
struct ValueEntry {
  uint16_t path;
  uint16_t number;
  // Type and kind stay empty when the entry does not state them, which lets an existing
  // declaration keep its own.
  std::optional<uint8_t> type;
  std::optional<ValueKind> kind;
  // Counted from 1, with 0 for no axis given; for a value per spindle it holds the spindle's
  // number.
  int axis = 0;
  int bit = -1;
  std::vector<int32_t> values;  // one value (for the axis), or every value
  bool all = false;             // `values` was given
};

// The keys parameters and diagnosis data share.
ValueEntry read_values(const Checker& check, Machine& m, const toml::table& t, bool parameter) {
  ValueEntry e;
  e.path = check.path_of(m, t);
  e.number = static_cast<uint16_t>(check.integer(t, "number", 0, parameter ? 29999 : 0xffff));
  if (auto name = check.optional_string(t, "type")) {
    // For diagnosis data "real" is passed over and the type stays empty, so it ends in the same
    // error as a misspelt name. The kind "spindle" is treated likewise below.
    for (const TypeName& tn : type_names)
      if (*name == tn.name && (parameter || std::string_view(tn.name) != "real")) e.type = tn.type;
    if (!e.type) check.fail(*t.get("type"), "unknown type '" + *name + "'");
  }
  if (auto kind = check.optional_string(t, "kind")) {
    if (*kind == "one") e.kind = ValueKind::one;
    if (*kind == "axis") e.kind = ValueKind::per_axis;
    if (*kind == "spindle" && parameter) e.kind = ValueKind::per_spindle;
    if (!e.kind) check.fail(*t.get("kind"), "unknown kind '" + *kind + "'");
  }
  e.axis = static_cast<int>(check.optional_integer(t, "axis", 0, 32).value_or(0));
  e.bit = static_cast<int>(check.optional_integer(t, "bit", 0, 7).value_or(-1));
  return e;
}

// The value or values of `t` as `type` holds them (a real is scaled by its decimals).
void read_numbers(const Checker& check, const toml::table& t, uint8_t type, bool real,
                  ValueEntry& e) {
  int64_t low = 0, high = 0;
  value_range(type, low, high);
  // A single bit is 0 or 1, whatever range its type has; lay_values then shifts it into place.
  if (e.bit >= 0) low = 0, high = 1;
  const toml::node* value = t.get("value");
  const toml::node* values = t.get("values");
  // The two tests are equal both when neither key is there and when both are, so this one
  // comparison refuses both cases.
  if ((value == nullptr) == (values == nullptr)) check.fail(t, "give either value or values");
  if (values != nullptr && (e.axis != 0 || e.bit >= 0))
    check.fail(*values, "values sets every value: no axis or bit with it");
  std::vector<const toml::node*> items;
  if (value != nullptr) {
    items.push_back(value);
  } else {
    const toml::array* a = values->as_array();
    if (a == nullptr || a->empty()) check.fail(*values, "values must be a list of numbers");
    for (const toml::node& n : *a) items.push_back(&n);
    e.all = true;
  }
  const int decimals = real ? static_cast<int>(check.integer(t, "decimals", 0, 9)) : 0;
  if (!real && t.get("decimals") != nullptr)
    check.fail(*t.get("decimals"), "decimals belongs to a real value");
  for (const toml::node* n : items) {
    if (!real) {
      e.values.push_back(static_cast<int32_t>(check.integer(*n, "value", low, high)));
      continue;
    }
    const std::optional<double> d = n->value<double>();
    if (!d) check.fail(*n, "a real value must be a number");
    // The value is stored as an integer in units of its last decimal: 12.345 with 3 decimals
    // becomes 12345. Rounding is needed because the product may come out just below the whole
    // number, and the cast would then cut it to 12344.
    const double scaled = std::round(*d * std::pow(10.0, decimals));
    // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
    // The test must come before the cast, which is undefined for a double outside the int32_t
    // range.
    if (!(scaled >= low && scaled <= high))
      check.fail(*n, "real value out of range for " + std::to_string(decimals) + " decimals");
    e.values.push_back(static_cast<int32_t>(scaled));
  }
}

// How many values a declaration of this kind has on the path.
static size_t value_count(Machine& m, uint16_t path, ValueKind kind) {
  // A value per spindle has at least two places, even on a path with one spindle or none, so axis
  // 2 is accepted there.
  const SystemInfo& info = m.image.path(path).info();
  if (kind == ValueKind::per_axis) return info.controlled_axes;
  if (kind == ValueKind::per_spindle) return std::max<size_t>(2, info.spindles);
  return 1;
}

// Lays the entry's values over `values` (the declaration's, laid out for `kind`).
void lay_values(const Checker& check, Machine& m, const toml::table& t, const ValueEntry& e,
                ValueKind kind, std::vector<int32_t>& values) {
  // Values are only added, as zeros, up to the number the path needs; what the declaration already
  // held stays. That is what lets several entries for one number build on each other, each setting
  // its own axis or bit.
  const size_t count = value_count(m, e.path, kind);
  if (values.size() < count) values.resize(count, 0);
  // A shorter list sets the leading values and leaves the rest: 5, 6 over 1, 2, 3 gives 5, 6, 3.
  if (e.all) {
    if (e.values.size() > count)
      check.fail(t, std::to_string(e.values.size()) + " values for " + std::to_string(count));
    std::copy(e.values.begin(), e.values.end(), values.begin());
    return;
  }
  if (kind == ValueKind::one && e.axis != 0)
    check.fail(t, "number " + std::to_string(e.number) + " has one value: no axis");
  if (kind != ValueKind::one && e.axis == 0)
    check.fail(t, "number " + std::to_string(e.number) + " has a value per " +
                      (kind == ValueKind::per_axis ? "axis" : "spindle") + ": give its axis");
  if (static_cast<size_t>(e.axis) > count)
    check.fail(t, "axis " + std::to_string(e.axis) + " beyond the path's " + std::to_string(count) +
                      (kind == ValueKind::per_spindle ? " spindle values" : " axes"));
  // The checks above leave axis 0 only for a number with one value, and any other axis between 1
  // and the count, so the index stays inside the vector. Axis 3 is values[2].
  int32_t& v = values[e.axis == 0 ? 0 : e.axis - 1];
  if (e.bit >= 0) {
    // The bit is cleared and then set from the value, and the other seven stay: with 5 in place,
    // bit 1 set to 1 gives 7, and bit 2 set to 0 gives 1.
    v = (v & ~(1 << e.bit)) | (e.values[0] << e.bit);
  } else {
    v = e.values[0];
  }
}

void read_param(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "type", "kind", "axis", "bit", "value", "values", "decimals"});
  ValueEntry e = read_values(check, m, t, true);
  PathData& d = m.path(e.path);
  ParamSpec decl;
  // The change is made on a copy of the declaration and handed back by set_param at the end, so a
  // preset's or an earlier entry's values are the ground the new ones are laid on. Only a new
  // number needs its type and has its area checked.
  if (const ParamSpec* old = d.param(e.number)) {
    decl = *old;
  } else {
    if (!e.type) check.fail(t, "parameter " + std::to_string(e.number) + " is new: give its type");
    decl.number = e.number;
    // Without a stated kind, giving an axis makes a new parameter one with a value per axis; a new
    // spindle parameter therefore has to state its kind.
    decl.kind = e.kind.value_or(e.axis != 0 ? ValueKind::per_axis : ValueKind::one);
    if (!ParamBuilder(m.image, e.path).has_area(e.number))
      check.fail(t, "parameter " + std::to_string(e.number) + " has no area on this CNC");
  }
  if (e.type) decl.type = *e.type;
  if (e.kind) decl.kind = *e.kind;
  // Tested after the entry's own type has replaced the old one, so an entry that turns a byte into
  // a bit type may name a bit at once.
  if (e.bit >= 0 && decl.type != type_bit) check.fail(t, "bit belongs to a bit-type parameter");
  // The name is looked at in this entry only. An entry that leaves the type out is read as whole
  // numbers, even when an earlier one for the same parameter said "real".
  const std::optional<std::string> name = check.optional_string(t, "type");
  read_numbers(check, t, decl.type, name == "real", e);
  lay_values(check, m, t, e, decl.kind, decl.values);
  d.set_param(std::move(decl));
}

// Follows read_param step by step, with two differences: there are no reals, so no decimals, and
// the kind shrinks to a flag, because a diagnosis number has either one value or one per axis.
void read_diag(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "type", "kind", "axis", "bit", "value", "values"});
  ValueEntry e = read_values(check, m, t, false);
  PathData& d = m.path(e.path);
  DiagSpec decl;
  if (const DiagSpec* old = d.diag(e.number)) {
    decl = *old;
  } else {
    if (!e.type) check.fail(t, "diagnosis " + std::to_string(e.number) + " is new: give its type");
    decl.number = e.number;
    // A stated kind decides; without one, a given axis means a value per axis.
    decl.per_axis = e.kind == ValueKind::per_axis || (!e.kind && e.axis != 0);
    if (!DiagBuilder(m.image, e.path).has_area(e.number))
      check.fail(t, "diagnosis " + std::to_string(e.number) + " has no area on this CNC");
  }
  if (e.type) decl.type = *e.type;
  if (e.kind) decl.per_axis = *e.kind == ValueKind::per_axis;
  if (e.bit >= 0 && decl.type != type_bit) check.fail(t, "bit belongs to a bit-type datum");
  read_numbers(check, t, decl.type, false, e);
  lay_values(check, m, t, e, decl.per_axis ? ValueKind::per_axis : ValueKind::one, decl.values);
  d.set_diag(std::move(decl));
}

void read_pmc(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "address", "number", "value", "bytes"});
  const uint16_t path = check.path_of(m, t);
  PathData& d = m.path(path);
  const std::optional<std::string> address = check.optional_string(t, "address");
  if (!address || address->size() != 1) check.fail(t, "address must be one letter, as \"X\"");
  const char letter = (*address)[0];
  const auto number = static_cast<uint16_t>(check.integer(t, "number", 0, 0xffff));
  std::vector<uint8_t> bytes;
  if (const toml::node* v = t.get("value")) {
    bytes.push_back(static_cast<uint8_t>(check.integer(*v, "value", 0, 0xff)));
  } else if (const toml::node* b = t.get("bytes")) {
    for (int64_t x : check.integers(*b, "bytes", 0, 0xff)) bytes.push_back(uint8_t(x));
  }
  if (bytes.empty()) check.fail(t, "give value or bytes");
  if (d.pmc_areas.empty())
    check.fail(t, "path " + std::to_string(path) + " has no PMC of its own (path 1's serves it)");
  // The whole run has to lie in one area, not just its first byte: 4 bytes from number 10 need 10
  // to 13 in the same area.
  if (d.pmc_area(letter, number, static_cast<uint32_t>(bytes.size())) == nullptr)
    check.fail(t, std::string(1, letter) + std::to_string(number) + " to " +
                      std::string(1, letter) + std::to_string(number + bytes.size() - 1) +
                      " is not in one PMC area");
  d.pmc_bytes.push_back({letter, number, std::move(bytes)});
}

void read_table(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "offset", "bytes", "words", "longs", "size"});
  const uint16_t path = check.path_of(m, t);
  TableBytes tb;
  tb.table =
      static_cast<uint16_t>(check.integer(t, "number", 0, CncImage::max_directory_entries - 1));
  tb.offset = static_cast<uint32_t>(check.integer(t, "offset", 0, 0xffff));
  tb.size = static_cast<uint32_t>(check.optional_integer(t, "size", 1, 0xffff).value_or(0));
  int given = 0;
  // Appends each value low byte first, `width` bytes of it, so the word -2 becomes fe ff and the
  // long 1 becomes 01 00 00 00. A key counts as given even when its list is empty, which is why
  // the test below looks at the bytes too.
  auto add = [&](const char* key, int width, int64_t low, int64_t high) {
    const toml::node* n = t.get(key);
    if (n == nullptr) return;
    ++given;
    for (int64_t v : check.integers(*n, key, low, high))
      for (int i = 0; i < width; ++i) tb.bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  add("bytes", 1, -0x80, 0xff);
  add("words", 2, -0x8000, 0xffff);
  add("longs", 4, INT32_MIN, UINT32_MAX);
  if (given != 1 || tb.bytes.empty()) check.fail(t, "give one of bytes, words or longs");
  const uint64_t end = uint64_t{tb.offset} + tb.bytes.size();
  PathRef p = m.image.path(path);
  // A table that is already there keeps its size, and `size` then plays no part. A new one gets
  // the larger of `size` and the end of the bytes: offset 4 with two words ends at 8, so a size of
  // 16 gives 16 and no size gives 8.
  const bool exists = tb.table < p.directory_count() && p.entry_of(tb.table).size != 0;
  const uint64_t room = exists ? p.entry_of(tb.table).size : std::max<uint64_t>(tb.size, end);
  // The second test holds a new table to 0xffff bytes: an offset of 0xffff with two bytes would
  // end beyond that.
  if (end > room || room > 0xffff)
    check.fail(t, "bytes " + std::to_string(tb.offset) + " to " + std::to_string(end - 1) +
                      " beyond table " + std::to_string(tb.table) + " of " + std::to_string(room) +
                      " bytes");
  m.path(path).tables.push_back(std::move(tb));
}

void read_program(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "text"});
  const uint16_t path = check.path_of(m, t);
  ProgramSpec decl;
  decl.number = static_cast<uint32_t>(check.integer(t, "number", 1, 99999999));
  decl.text = check.program_text(t);
  m.path(path).set_program(std::move(decl));
}

void read_answer(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"code", "status", "detail", "data", "delay_ms", "none"});
  const auto code = static_cast<uint16_t>(check.integer(t, "code", 0, 0xffff));
  if (check.optional_bool(t, "none").value_or(false)) {
    // The table holds `code` and `none` at this point, so more than two keys means that something
    // else was stated too.
    if (t.size() > 2) check.fail(t, "an answer that never comes has no other keys");
    m.answers[code] = Answer::none();
    return;
  }
  Answer a;
  a.status = static_cast<uint16_t>(check.optional_integer(t, "status", 0, 0xffff).value_or(0));
  // The detail words go in ahead of the data bytes, low byte first, whichever key the file gives
  // first: detail [1] with data [9] is laid as 01 00 09.
  if (const toml::node* d = t.get("detail")) {
    for (int64_t w : check.integers(*d, "detail", -0x8000, 0xffff)) {
      a.bytes.push_back(static_cast<uint8_t>(w));
      a.bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
  }
  if (const toml::node* d = t.get("data"))
    for (int64_t b : check.integers(*d, "data", 0, 0xff)) a.bytes.push_back(uint8_t(b));
  if (a.bytes.size() > CncImage::request_buffer - 6u)
    check.fail(t, "more bytes than a response holds");
  a.after_ms = static_cast<uint32_t>(check.optional_integer(t, "delay_ms", 0, 600000).value_or(0));
  // A later entry for the same code replaces the earlier one.
  m.answers[code] = std::move(a);
}

// The kinds every machine has.
constexpr Kind common_kinds[] = {{"parameter", read_param}, {"diagnosis", read_diag},
                                 {"pmc", read_pmc},         {"table", read_table},
                                 {"program", read_program}, {"answer", read_answer}};

// The kinds of a node, in the order they are read.
const std::vector<Kind>& node_kinds() {
  // Built once, at the first call, and kept for the run. The order of this list, not that of the
  // file, is the order in which a node's kinds are read, so a kind that relies on what another has
  // laid must stand after it. read_node also takes the permitted keys from here: a family left out
  // would have its key refused as unknown.
  static const std::vector<Kind> kinds = [] {
    // The configuration words first: they choose the layouts the other kinds lay values in.
    std::vector<Kind> all(configuration_kinds().begin(), configuration_kinds().end());
    all.insert(all.end(), std::begin(common_kinds), std::end(common_kinds));
    for (std::span<const Kind> family : {program_state_kinds(), tool_life_kinds(),
                                         macro_kinds(),         offset_kinds(),
                                         history_kinds(),       dynamic_kinds(),
                                         punch_kinds(),         tool_mgmt_kinds(),
                                         interference_kinds(),  pm_kinds(),
                                         alarm_kinds(),         download_kinds(),
                                         upload_kinds(),        data_upload_kinds(),
                                         dnc_kinds(),           transfer_ring_kinds(),
                                         program_lock_kinds(),  program_lines_kinds(),
                                         directory_kinds(),     ethernet_board_kinds()})
      all.insert(all.end(), family.begin(), family.end());
    for (const Kind& k : data_server_files_kinds()) all.push_back(k);
    for (const Kind& k : option_sram_kinds()) all.push_back(k);
    for (const Kind& k : sram_kinds()) all.push_back(k);
    for (const Kind& k : option_board_kinds()) all.push_back(k);
    for (const Kind& k : from_kinds()) all.push_back(k);
    for (const Kind& k : dtsv_kinds()) all.push_back(k);
    for (const Kind& k : ds_requests_kinds()) all.push_back(k);
    for (const Kind& k : pmc_memory_kinds()) all.push_back(k);
    for (const Kind& k : pmc_groups_kinds()) all.push_back(k);
    for (const Kind& k : pmc_messages_kinds()) all.push_back(k);
    for (const Kind& k : pmc_profibus_kinds()) all.push_back(k);
    for (const Kind& k : pmc_alarm_kinds()) all.push_back(k);
    for (const Kind& k : pmc_params_kinds()) all.push_back(k);
    for (const Kind& k : sampling_kinds()) all.push_back(k);
    for (const Kind& k : waveform_kinds()) all.push_back(k);
    for (const Kind& k : byte_channels_kinds()) all.push_back(k);
    for (const Kind& k : operator_panel_kinds()) all.push_back(k);
    for (const Kind& k : screens_kinds()) all.push_back(k);
    for (const Kind& k : laser_kinds()) all.push_back(k);
    for (const Kind& k : laser_feedback_kinds()) all.push_back(k);
    for (const Kind& k : laser_values_kinds()) all.push_back(k);
    for (const Kind& k : laser_settings_kinds()) all.push_back(k);
    return all;
  }();
  return kinds;
}

// Walks a parsed document node by node and lays it over the setup it was given by reference.
// Errors leave it half done, so the caller hands it a copy. The entries of a kind are read in file
// order, but kinds follow node_kinds.
class Reader {
 public:
  Reader(const std::string& file, SimulatorSetup& setup, Preset default_preset)
      : check_(file), setup_(setup), default_preset_(default_preset) {}

  void read(const toml::table& root) {
    check_.only(root, {"board_type", "node"});
    if (auto t = check_.optional_integer(root, "board_type", 0, 0xffff))
      setup_.board_type = static_cast<uint16_t>(*t);
    // Keeps the nodes of this document only, so a node may be stated again in a later scenario but
    // not twice in one.
    std::map<uint8_t, const toml::table*> seen;
    for (const toml::table* node : check_.tables(root, "node")) {
      const auto n = static_cast<uint8_t>(check_.integer(*node, "number", 0, node_count - 1));
      if (seen.count(n) != 0) check_.fail(*node, "node " + std::to_string(n) + " given twice");
      seen[n] = node;
      read_node(n, *node);
    }
  }

 private:
  void read_node(uint8_t n, const toml::table& t) {
    // The node's own keys and its kinds.
    for (const auto& [key, value] : t) {
      const std::string_view k = key.str();
      bool ok = k == "number" || k == "preset" || k == "board";
      // Every key is checked before a machine is made or changed, so a misspelt kind is reported
      // instead of being passed over in silence.
      for (const Kind& kind : node_kinds()) ok = ok || k == kind.name;
      if (!ok) check_.fail(value, "unknown key '" + std::string(k) + "'");
    }
    if (auto name = check_.optional_string(t, "preset")) {
      const std::optional<Preset> p = preset_named(*name);
      if (!p) check_.fail(*t.get("preset"), "unknown preset '" + *name + "'");
      // Naming a preset puts a fresh machine in place of the one the setup had, with everything
      // laid on it. Without the key an existing machine is built upon, and only a node that has
      // none gets the default preset.
      setup_.machines[n] = make_machine(*p);
    } else if (setup_.machines.count(n) == 0) {
      setup_.machines[n] = make_machine(default_preset_);
    }
    Machine& m = setup_.machines[n];
    if (const toml::node* b = t.get("board")) read_board(n, *b);
    check_.next_node();
    for (const Kind& kind : node_kinds()) {
      // Most kinds are lists of tables, read one by one, and a missing list is simply empty. The
      // others are a single table, which is read once or not at all.
      if (!kind.one_table) {
        for (const toml::table* e : check_.tables(t, kind.name)) kind.read(check_, m, *e);
        continue;
      }
      const toml::node* node = t.get(kind.name);
      if (node == nullptr) continue;
      const toml::table* table = node->as_table();
      if (table == nullptr) check_.fail(*node, "'" + std::string(kind.name) + "' must be a table");
      kind.read(check_, m, *table);
    }
  }

  void read_board(uint8_t n, const toml::node& node) {
    const toml::table* t = node.as_table();
    if (t == nullptr) check_.fail(node, "'board' must be a table");
    check_.only(*t, {"link", "cnc_ready", "board_error", "status_word"});
    // Keys that are not given leave their fields as they were, so the board state from an earlier
    // scenario lasts until another one states it.
    NodeBoard& b = setup_.boards[n];
    if (auto link = check_.optional_string(*t, "link")) {
      if (*link != "up" && *link != "down") check_.fail(*t->get("link"), "link must be up or down");
      b.link_up = *link == "up";
    }
    if (auto v = check_.optional_bool(*t, "cnc_ready")) b.cnc_ready = v;
    if (auto v = check_.optional_bool(*t, "board_error")) b.board_error = v;
    if (auto v = check_.optional_integer(*t, "status_word", 0, 0xffff))
      b.status_word = static_cast<uint16_t>(*v);
  }

  Checker check_;
  SimulatorSetup& setup_;
  Preset default_preset_;
};

}  // namespace
}  // namespace scenario

ScenarioError::ScenarioError(const std::string& file_, uint32_t line_, const std::string& reason_)
    : std::runtime_error(file_ + (line_ != 0 ? ":" + std::to_string(line_) : "") + ": " + reason_),
      file(file_),
      line(line_),
      reason(reason_) {}

void apply_scenario(std::string_view text, const std::string& file, SimulatorSetup& setup,
                    Preset default_preset) {
  toml::table root;
  try {
    root = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    // Parse errors are turned into the same exception as the checks' own, so that a caller has one
    // type to catch for a bad scenario.
    throw ScenarioError(file, e.source().begin.line, std::string(e.description()));
  }
  SimulatorSetup result = setup;  // laid over a copy: a bad scenario changes nothing
  scenario::Reader(file, result, default_preset).read(root);
  // The builders' own checks, before kelvo-sim starts serving.
  for (const auto& [node, machine] : result.machines) {
    try {
      (void)machine.build();
    } catch (const std::exception& e) {
      throw ScenarioError(file, 0, "node " + std::to_string(node) + ": " + e.what());
    }
  }
  setup = std::move(result);
}

// Only a regular file is read, and at most scenario_size_limit bytes of it: a directory, a
// device or a pipe given by mistake is refused at once instead of read without end.
void apply_scenario_file(const std::string& path, SimulatorSetup& setup, Preset default_preset) {
  // Non-blocking, so that opening a pipe without a writer does not wait.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw ScenarioError(path, 0, "cannot be read");
  std::string text;
  // A refusal is noted instead of thrown at once, so that the file is closed before the error
  // leaves the function.
  const char* refusal = nullptr;
  struct stat st {};
  // Asked of the open descriptor, not of the path, so the answer is about the very file that is
  // read, even if the name has come to mean another one.
  if (::fstat(fd, &st) != 0) {
    refusal = "cannot be read";
  } else if (!S_ISREG(st.st_mode)) {
    refusal = "is not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > scenario_size_limit) {
    refusal = "is larger than 16 MB";
  } else {
    // One byte beyond the limit tells a file that grew since.
    text.resize(static_cast<size_t>(st.st_size) + 1);
    size_t done = 0;
    for (;;) {
      // A full buffer means the file has grown. A file of 100 bytes starts with 101: the first
      // read gives 100, the next one 0, and the loop ends. If the last byte fills too, the buffer
      // doubles, up to one byte past the limit; when even that is full the file is too large and
      // reading stops.
      if (done == text.size()) {
        if (text.size() > scenario_size_limit) break;
        text.resize(std::min<size_t>(text.size() * 2, scenario_size_limit + 1));
      }
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) refusal = "cannot be read";
      // Ends the loop at the end of the file and after an error alike; only the error has set a
      // refusal.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done > scenario_size_limit) refusal = "is larger than 16 MB";
    // Cuts off the unused rest of the buffer, whose zero bytes would otherwise reach the parser.
    text.resize(done);
  }
  ::close(fd);
  if (refusal != nullptr) throw ScenarioError(path, 0, refusal);
  apply_scenario(text, path, setup, default_preset);
}

void apply_board(const NodeBoard& state, SimBoard& board, uint8_t node) {
  // The tests ask whether a state was given, not what it is: a link stated as down holds false and
  // is still passed on, while an unset one leaves the board as it stands.
  if (state.link_up) board.set_link_up(node, *state.link_up);
  if (state.cnc_ready) board.set_cnc_ready(node, *state.cnc_ready);
  if (state.board_error) board.set_board_error(node, *state.board_error);
  if (state.status_word) board.set_status_word(node, *state.status_word);
}

}  // namespace kelvo::sim
