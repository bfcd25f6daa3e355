// The scenario kind of DNC operation: the DNC2 control block, the DNC file name (table 209), the
// DNC program record (table 503) and the DNC ring's layout of a path.
#include "sim/dnc_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// Each group of keys acts on its own, and an absent group leaves the path's data as it is. dnc2
// has three cases, absent, true and false, so request, state or name alone is enough to lay a
// block.
void read_dnc(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "dnc2", "request", "state", "name", "file_name", "program_number",
                 "program_name", "byte_ring"});
  const uint16_t path = check.path_of(m, t);
  PathRef p = m.image.path(path);
  const std::optional<bool> dnc2 = check.optional_bool(t, "dnc2");
  const std::optional<int64_t> request = check.optional_integer(t, "request", 0, 0xffff);
  const std::optional<int64_t> state = check.optional_integer(t, "state", INT16_MIN, INT16_MAX);
  const std::optional<std::string> name = check.ascii(t, "name", dnc::name_length);
  const bool block_given = request || state || name;
  if (dnc2 == false && block_given) check.fail(t, "request, state and name need dnc2 = true");
  if (dnc2 == false) p.aux_entry(dnc::control_entry, 0, 0);  // a CNC of plain DNC
  if (dnc2 == true || block_given) {
    // dnc2 = true on its own gives request 1, state 0 and an empty name.
    lay_dnc2_block(p, {.request = static_cast<uint16_t>(request.value_or(1)),
                       .state = static_cast<int16_t>(state.value_or(0)),
                       .name = name.value_or("")});
  }
  if (const std::optional<std::string> file = check.ascii(t, "file_name", dnc::file_name_limit))
    m.path(path).tables.push_back(
        {.table = dnc::file_name_table, .offset = 0, .bytes = dnc_file_name_bytes(*file)});
  const std::optional<int64_t> number =
      check.optional_integer(t, "program_number", INT32_MIN, INT32_MAX);
  const std::optional<std::string> program =
      check.ascii(t, "program_name", dnc::program_name_length);
  // Either key writes the whole record: program_number = 7 alone gives number 7 with an empty
  // name.
  if (number || program)
    m.path(path).tables.push_back(
        {.table = dnc::program_table,
         .offset = 0,
         .bytes =
             dnc_program_bytes(static_cast<int32_t>(number.value_or(0)), program.value_or(""))});
  // The least size is 2 because equal indexes mean an empty ring: a ring of one byte could never
  // hold any.
  if (const std::optional<int64_t> size =
          check.optional_integer(t, "byte_ring", 2, dnc::byte_ring_limit))
    lay_dnc_byte_ring(p, static_cast<uint16_t>(*size));
}

}  // namespace

std::span<const Kind> dnc_kinds() {
  // Static, since the returned span only points at the array.
  static constexpr Kind kinds[] = {{"dnc", read_dnc}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
