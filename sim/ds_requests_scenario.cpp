// The scenario kind of what the CNC keeps for its own transfers with the data server: the DNC
// program's name (table 244) and the data server's mode byte (table 239). It needs a machine
// with a data server (the machining centre or the loader machine).
#include <algorithm>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/data_server_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

namespace dr = ds_requests;

void read_ds_programs(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"dnc_program", "mode"});
  if (!preset_data_server(m)) check.fail(t, "the machine has no data server");
  const std::optional<std::string> name = check.ascii(t, "dnc_program", dr::dnc_program_size_o8);
  const std::optional<int64_t> mode = check.optional_integer(t, "mode", 0, 255);
  m.path(1).builders.push_back([name, mode](CncImage& image, uint16_t, const PathData&) {
    // Both tables are laid by then (the data server's and the DNC program's builders run first);
    // the bytes go to their entries' places.
    const PathRef path = image.path(1);
    const DirectoryEntry program = path.entry_of(dr::dnc_program_table);
    const DirectoryEntry mode_byte = path.entry_of(data_server::mode_table);
    if (name && program.present()) {
      std::vector<uint8_t> bytes(std::min<uint32_t>(program.size, dr::dnc_program_size_o8), 0);
      std::copy_n(name->begin(), std::min(name->size(), bytes.size()), bytes.begin());
      image.poke_bytes(static_cast<uint8_t>(program.space), program.address, bytes);
    }
    if (mode && mode_byte.present())
      image.poke8(static_cast<uint8_t>(mode_byte.space), mode_byte.address,
                  static_cast<uint8_t>(*mode));
  });
}

}  // namespace

std::span<const Kind> ds_requests_kinds() {
  static constexpr Kind kinds[] = {{"ds_programs", read_ds_programs, true}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
