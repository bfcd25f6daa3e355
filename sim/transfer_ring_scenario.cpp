// The scenario kind of the program transfer ring: the transfer area's buffer size, an area the
// CNC does not have, and the CNC's error word in the area's header. What an upload sends is
// path 1's first program (the `program` kind).
#include "sim/cnc_layout.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

void read_transfer_ring(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"buffer_size", "error", "absent"});
  if (check.optional_bool(t, "absent").value_or(false)) {
    if (t.contains("buffer_size") || t.contains("error"))
      check.fail(t, "an absent transfer area has no buffer size or error word");
    m.image.path(1).entry(transfer_area_fields::table, 0, 0, 0);
    return;
  }
  const auto size = check.optional_integer(t, "buffer_size", 16, 0x100000);
  const TransferLayout area =
      m.image.transfer_area(5, static_cast<uint32_t>(size.value_or(0x4000)));
  if (const auto error = check.optional_integer(t, "error", 0, 0xffff))
    m.image.poke16(area.segment, window_base + area.header + transfer_ring::error,
                   static_cast<uint16_t>(*error));
}

}  // namespace

std::span<const Kind> transfer_ring_kinds() {
  static constexpr Kind kinds[] = {{"transfer_ring", read_transfer_ring}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
