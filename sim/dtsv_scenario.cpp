// The scenario kind of the data server's cnc_dtsv* side: the settings texts, the two messages,
// how long an FTP command and the C-RAM save run, and a data server that refuses commands. It
// needs a machine with a data server (the machining centre or the loader machine).
#include <string>

#include "sim/dtsv_handlers.h"
#include "sim/presets.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

constexpr uint32_t run_limit_ms = 600000;

void read_dtsv_server(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"field1", "field2", "field3", "field4", "field5", "field6", "field7", "message0",
                 "message1", "ftp_ms", "cram_ms", "refusing"});
  if (!m.dtsv_server) check.fail(t, "the machine has no data server");
  DtsvDecl& d = *m.dtsv_server;
  static constexpr const char* fields[] = {"field1", "field2", "field3", "field4",
                                           "field5", "field6", "field7"};
  for (size_t i = 0; i < dtsv_setting_fields.size(); ++i)
    if (auto v = check.ascii(t, fields[i], dtsv_setting_fields[i].second - 1)) d.settings[i] = *v;
  if (auto v = check.ascii(t, "message0", dtsv::message_size - 1)) d.message0 = *v;
  if (auto v = check.ascii(t, "message1", dtsv::message_size - 1)) d.message1 = *v;
  if (auto n = check.optional_integer(t, "ftp_ms", 0, run_limit_ms))
    d.ftp_ms = static_cast<uint32_t>(*n);
  if (auto n = check.optional_integer(t, "cram_ms", 0, run_limit_ms))
    d.cram_ms = static_cast<uint32_t>(*n);
  if (auto b = check.optional_bool(t, "refusing")) d.refusing = *b;
}

}  // namespace

std::span<const Kind> dtsv_kinds() {
  static constexpr Kind kinds[] = {{"dtsv_server", read_dtsv_server, true}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
