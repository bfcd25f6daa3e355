// The scenario kinds of positions, operator messages, the running program and modal data.
#include <algorithm>

#include "sim/program_state_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// The positions of the axes of a path by kind, one value per axis from the first.
void read_position(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "kind", "values"});
  const uint16_t path = check.path_of(m, t);
  struct Kind {
    const char* name;
    std::vector<uint16_t> tables;  // the tables that hold the kind (both forms)
  };
  // Some kinds are kept in two tables, and a value is written to both so that they can't disagree.
  static const Kind kinds[] = {
      {"absolute", {16, 331}}, {"machine", {17}}, {"relative", {21, 332}}, {"distance", {22}}};
  const std::optional<std::string> name = check.optional_string(t, "kind");
  const Kind* kind = nullptr;
  for (const Kind& k : kinds)
    if (name && *name == k.name) kind = &k;
  // The code below uses the kind and the values node without testing them again, so it depends on
  // check.fail not returning.
  if (kind == nullptr) check.fail(t, "kind must be absolute, machine, relative or distance");
  const toml::node* v = t.get("values");
  if (v == nullptr) check.fail(t, "values missing");
  const std::vector<int64_t> values = check.integers(*v, "values", INT32_MIN, INT32_MAX);
  // The path's own count of controlled axes bounds the list. Fewer values are allowed and leave
  // the remaining axes untouched, as only the bytes given are written.
  const uint16_t axes = m.image.path(path).info().controlled_axes;
  if (values.empty() || values.size() > axes)
    check.fail(*v, "give 1 to " + std::to_string(axes) + " values, one per axis");
  std::vector<uint8_t> bytes;
  // Each value becomes four bytes, lowest first: 1000 gives e8 03 00 00 and -2 gives fe ff ff ff.
  for (int64_t x : values)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(x >> (8 * i)));
  PathRef p = m.image.path(path);
  for (uint16_t table : kind->tables) {
    // Every table of the kind must exist and have room for all the bytes. An absolute position
    // thus needs both 16 and 331.
    if (table >= p.directory_count() || p.entry_of(table).size < bytes.size())
      check.fail(t, "this CNC keeps no " + *name + " positions for " +
                        std::to_string(values.size()) + " axes");
    // The bytes are queued as table content from offset 0, the first axis, rather than written
    // into the image here.
    m.path(path).tables.push_back({table, 0, bytes});
  }
}

// An operator message of a kind; the first one given for a path replaces the preset's.
void read_operator_message(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "kind", "number", "text"});
  const uint16_t path = check.path_of(m, t);
  OperatorMessage message;
  message.kind = static_cast<uint16_t>(check.integer(t, "kind", 0, 3));
  message.number = static_cast<uint16_t>(check.integer(t, "number", 0, 9999));
  const std::optional<std::string> text = check.optional_string(t, "text");
  if (!text || text->empty() || text->size() > 255) check.fail(t, "text of 1 to 255 characters");
  // The two comparisons reject bytes above 0x7f whether char is signed (they are negative, below
  // the space) or unsigned (they are above the tilde). Control characters, newlines included, are
  // rejected too.
  for (char c : *text)
    if (c < ' ' || c > '~') check.fail(t, "the text holds a character other than ASCII");
  message.text = *text;
  PathData& d = m.path(path);
  // Clearing has to come before the duplicate test below; otherwise a preset message of the same
  // kind would be reported as given twice. Later messages for the path are added to the first.
  if (check.first_given("operator_message", path)) d.operator_messages.clear();
  for (const OperatorMessage& o : d.operator_messages)
    if (o.kind == message.kind) check.fail(t, "kind " + std::to_string(o.kind) + " given twice");
  d.operator_messages.push_back(std::move(message));
}

// The program a path runs, put into program memory, and its current block.
void read_running_program(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "text", "block"});
  const uint16_t path = check.path_of(m, t);
  const auto number = static_cast<uint32_t>(check.integer(t, "number", 1, 9999));
  const std::string text = check.program_text(t);
  // Blocks are counted by newlines, so a last line without one is not counted.
  const uint32_t blocks = static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n'));
  const auto block =
      static_cast<uint32_t>(check.optional_integer(t, "block", 0, 0xffff).value_or(0));
  // With n newlines the blocks 0 to n - 2 are accepted. A text with two newlines has only block 0,
  // since block 1 gives 1 + 2 > 2; one with three newlines has blocks 0 and 1.
  if (blocks < 2 || block + 2 > blocks)
    check.fail(t, "block " + std::to_string(block) + " is not a block of the program");
  declare_running_program(m, path, number, text, block);
}

// The code of a G-code group (or the one-shot code) in a modal block.
void read_modal(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "block", "group", "one_shot", "code", "commanded"});
  const uint16_t path = check.path_of(m, t);
  const auto block = static_cast<uint16_t>(check.optional_integer(t, "block", 0, 2).value_or(0));
  const std::optional<int64_t> group = check.optional_integer(t, "group", 0, 23);
  const bool one_shot = check.optional_bool(t, "one_shot").value_or(false);
  // Equal means both were given or neither was. A group together with one_shot = false passes,
  // while one_shot = false alone is refused.
  if (group.has_value() == one_shot) check.fail(t, "give one of group or one_shot = true");
  const auto code = static_cast<uint8_t>(check.integer(t, "code", 0, 0x7f));
  const bool commanded = check.optional_bool(t, "commanded").value_or(true);
  // The write is queued as a builder that runs later with the image and path it is handed. It
  // captures by value because the locals here are gone by then.
  m.path(path).builders.push_back([=](CncImage& cnc, uint16_t p, const PathData&) {
    ModalArea modal(cnc, p, block);
    // The group is dereferenced only when one_shot is false, and the test above has made sure that
    // it then holds a value.
    if (one_shot)
      modal.one_shot(code, commanded);
    else
      modal.group(static_cast<uint16_t>(*group), code, commanded);
  });
}

}  // namespace

std::span<const Kind> program_state_kinds() {
  // The array is static because the returned span only points at it. Each entry ties the name of a
  // scenario table to the function that reads it.
  static constexpr Kind kinds[] = {
      {"position", read_position},
      {"operator_message", read_operator_message},
      {"running_program", read_running_program},
      {"modal", read_modal},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
