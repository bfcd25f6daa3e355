// The scenario kinds of the FROM modules: a module (its identifier, slot and identification
// text), and files in it. The loader preset carries modules 1 and 2; every preset offers the
// backup functions.
#include <algorithm>

#include "sim/from_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

constexpr size_t text_limit = 8;

FromModule* module_named(Machine& m, int64_t id) {
  for (FromModule& module : m.from_modules)
    if (module.id == id) return &module;
  return nullptr;
}

// A module: `id` (0 to 255) in `slot` (0 to 15, default the first slot after the others'),
// `ident` (8 characters), `empty = true` drops the files it had, `count` the file count its
// directory page states (a damaged CNC).
void read_from_module(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"id", "slot", "ident", "empty", "count"});
  const auto id = static_cast<uint8_t>(check.integer(t, "id", 0, 255));
  FromModule module;
  if (const FromModule* had = module_named(m, id)) module = *had;
  module.id = id;
  if (auto slot = check.optional_integer(t, "slot", 0, 15)) {
    module.slot = static_cast<uint8_t>(*slot);
  } else if (module_named(m, id) == nullptr) {
    check.fail(t, "a new module needs a slot");
  }
  for (const FromModule& other : m.from_modules)
    if (other.id != id && other.slot == module.slot) check.fail(t, "the slot holds a module");
  if (auto ident = check.ascii(t, "ident", text_limit)) module.ident = *ident;
  if (check.optional_bool(t, "empty").value_or(false)) module.files.clear();
  if (auto count = check.optional_integer(t, "count", -32768, 32767))
    module.reported_count = static_cast<int16_t>(*count);
  add_from_module(m.image, m.from_modules, std::move(module));
}

// A file of a module stated before: `name` (1 to 8 characters), `pages` (0 to 127, default 1),
// `form` (0 or 1), `attribute` and `file_word` (0 to 65535). It replaces a file of that name.
void read_from_file(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"module", "name", "pages", "form", "attribute", "file_word"});
  FromModule* module = module_named(m, check.integer(t, "module", 0, 255));
  if (module == nullptr) check.fail(t, "no such FROM module");
  const std::optional<std::string> name = check.ascii(t, "name", text_limit);
  if (!name || name->empty()) check.fail(t, "a file needs a name");
  FromFile file{
      .name = *name,
      .form1 = check.optional_integer(t, "form", 0, 1).value_or(0) == 1,
      .pages = static_cast<int8_t>(check.optional_integer(t, "pages", 0, 127).value_or(1)),
      .attribute =
          static_cast<uint16_t>(check.optional_integer(t, "attribute", 0, 65535).value_or(0)),
      .file_word =
          static_cast<uint16_t>(check.optional_integer(t, "file_word", 0, 65535).value_or(0))};
  std::erase_if(module->files, [&](const FromFile& f) { return f.name == file.name; });
  module->files.push_back(std::move(file));
}

}  // namespace

std::span<const Kind> from_kinds() {
  static constexpr Kind kinds[] = {{"from_module", read_from_module},
                                   {"from_file", read_from_file}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
