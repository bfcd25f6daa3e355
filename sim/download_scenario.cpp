// The scenario kind of the download ring: how the CNC takes the text of downloads and verifies.
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

// `held = true` (the CNC takes nothing: the ring fills and the library gives up after its
// time-out) or `early_status` (every download and verify is answered with it at its start).
void read_download(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"held", "early_status"});
  DownloadOptions& d = m.download;
  d.held = check.optional_bool(t, "held").value_or(false);
  if (const auto status = check.optional_integer(t, "early_status", 1, 0xffff))
    d.early_status = static_cast<uint16_t>(*status);
  if (d.held && d.early_status) check.fail(t, "a held CNC gives no early answer");
}

}  // namespace

std::span<const Kind> download_kinds() {
  static constexpr Kind kinds[] = {{"download", read_download, true}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
