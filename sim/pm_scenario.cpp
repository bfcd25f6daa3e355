// The scenario kinds of pM items: records of tables 481 to 483, as table bytes.
#include "sim/pm_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// A path with the PM tables (ten records of `size` bytes in `table`).
uint16_t pm_path(const Checker& check, Machine& m, const toml::table& t, uint16_t table,
                 uint32_t size) {
  // The error messages name this path, so it is settled first, and the caller then uses the
  // returned number to reach the path's data.
  const uint16_t path = check.path_of(m, t);
  // The size asked for covers all ten records, so an item number from 1 to 10 accepted later gives
  // an offset inside the table.
  if (!has_table(m, path, table, 10 * size))
    check.fail(t, "path " + std::to_string(path) + " keeps no PM items");
  return path;
}

// The CNC's one-byte codes of `name` (required): at most 50, a code for each character.
std::vector<uint8_t> pm_name_codes(const Checker& check, const toml::table& t) {
  const std::optional<std::string> name = check.optional_string(t, "name");
  // The code below dereferences `name`, so it relies on fail not returning.
  if (!name) check.fail(t, "name missing");
  // Characters are tried one at a time so that the message can name the one without a code. The
  // conversion of the whole name after the loop is dereferenced unchecked because of this.
  for (char c : *name)
    if (!pm_codes(std::string_view(&c, 1)))
      check.fail(*t.get("name"), std::string("the name holds '") + c + "', which has no code");
  std::vector<uint8_t> codes = *pm_codes(*name);
  if (codes.size() > 50) check.fail(*t.get("name"), "a name holds at most 50 characters");
  return codes;
}

// Lays one record of table 481. Only the number and the name are required; a kind or value left
// out goes into the record as 0.
void read_pm_item(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "name", "kind", "signed", "value1", "value2"});
  const uint16_t path = pm_path(check, m, t, 481, pm_item_size);
  PmItemSpec item;
  item.number = static_cast<uint16_t>(check.integer(t, "number", 1, 10));
  item.codes = pm_name_codes(check, t);
  item.length = pm_text_length(item.codes.data(), static_cast<uint32_t>(item.codes.size()));
  item.kind = static_cast<uint8_t>(check.optional_integer(t, "kind", 0, 4).value_or(0));
  // The sign mark shares the byte with the kind as bit 7: kind 2 with `signed` gives 0x82.
  if (check.optional_bool(t, "signed").value_or(false)) item.kind |= 0x80;
  item.value1 = static_cast<uint16_t>(check.optional_integer(t, "value1", 0, 0xffff).value_or(0));
  item.value2 = static_cast<uint16_t>(check.optional_integer(t, "value2", 0, 0xffff).value_or(0));
  // Numbers count from 1 and records from 0, so item 3 starts at 2 * pm_item_size.
  m.path(path).tables.push_back({481, pm_item_size * (item.number - 1u), pm_item_record(item)});
}

void read_pm_machine_name(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "name"});
  const uint16_t path = pm_path(check, m, t, 482, pm_machine_name_size);
  PmNameSpec name;
  name.number = static_cast<uint16_t>(check.integer(t, "number", 1, 10));
  name.bytes = pm_name_codes(check, t);
  name.length = pm_text_length(name.bytes.data(), static_cast<uint32_t>(name.bytes.size()));
  m.path(path).tables.push_back(
      {482, pm_machine_name_size * (name.number - 1u), pm_machine_name_record(name)});
}

// A CNC item name: its characters as they are, '!' after them ('!' ends the name).
void read_pm_cnc_name(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "number", "name"});
  const uint16_t path = pm_path(check, m, t, 483, pm_cnc_name_size);
  PmNameSpec name;
  name.number = static_cast<uint16_t>(check.integer(t, "number", 1, 10));
  // These characters do not pass through pm_codes as the other names do, so the limit is the
  // record size and not 50 codes.
  const std::optional<std::string> text = check.ascii(t, "name", pm_cnc_name_size);
  if (!text) check.fail(t, "name missing");
  if (text->find('!') != std::string::npos)
    check.fail(*t.get("name"), "the name holds '!', which ends it");
  name.bytes.assign(text->begin(), text->end());
  m.path(path).tables.push_back(
      {483, pm_cnc_name_size * (name.number - 1u), pm_cnc_name_record(name)});
}

}  // namespace

std::span<const Kind> pm_kinds() {
  // The returned span points into this array, so it must be static; a plain local would be gone
  // when the caller reads it.
  static constexpr Kind kinds[] = {
      {"pm_item", read_pm_item},
      {"pm_machine_name", read_pm_machine_name},
      {"pm_cnc_name", read_pm_cnc_name},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
