// The scenario kind of the protected program range, whose programs the CNC sends itself.
#include "sim/scenario_kinds.h"
#include "sim/upload_handlers.h"

namespace kelvo::sim::scenario {
namespace {

// The range of a path: its bounds, the protection value (0 switches it off) and whether the
// unlock value equals it.
void read_upload_range(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "low", "high", "value", "unlocked"});
  const uint16_t path = check.path_of(m, t);
  UploadRange range;
  range.low = static_cast<int32_t>(check.integer(t, "low", 0, 99999999));
  range.high = static_cast<int32_t>(check.integer(t, "high", range.low, 99999999));
  range.value = static_cast<int32_t>(check.integer(t, "value", 0, INT32_MAX - 1));
  range.unlocked = check.optional_bool(t, "unlocked").value_or(true);
  PathData& d = m.path(path);
  std::erase_if(d.tables, [](const TableBytes& b) {
    return b.table == upload::lower_table || b.table == upload::upper_table;
  });
  set_upload_range(d, range);
}

}  // namespace

std::span<const Kind> upload_kinds() {
  static constexpr Kind kinds[] = {
      {"upload_range", read_upload_range},
  };
  return kinds;
}

}  // namespace kelvo::sim::scenario
