// A/D conversion data: cnc_adcnv reads one input channel's word directly from the table of its
// type (no request is sent).
#include "core/directory.h"
#include "core/frame.h"
#include "core/memory.h"
#include "kelvo32.h"

namespace kelvo::ncdata {
namespace {

constexpr uint16_t channel_table_0 = 24;  // type 0: channels 0 to 3, one word each
constexpr uint16_t channel_table_2 = 25;  // type 2: channels 1 to 8, the configuration stride apart

int16_t read_ad_value(int16_t type, int16_t channel, kv_ad_value* record) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const uint16_t n = static_cast<uint16_t>(channel);
  core::table_directory_entry e{};
  uint32_t address = 0;
  if (type == 0) {
    core::get_table_entry(channel_table_0, e);
    if (e.size == 0) return core::check_link_exit(6);
    if (n > 3) return core::check_link_exit(4);
    address = e.address + 2u * n;
  } else if (type == 2) {
    if (n == 0 || n > 8) return core::check_link_exit(4);
    core::get_table_entry(channel_table_2, e);
    address = e.address + (n - 1u) * core::read_config_word(0);
  } else {
    return core::check_link_exit(3);
  }
  const uint16_t value = core::read_space_word(e.space, address);
  const int16_t result = core::check_link_exit(0);
  if (result == 0) *record = {type, channel, static_cast<int16_t>(value)};
  return result;
}

}  // namespace
}  // namespace kelvo::ncdata

#define KELVO_EXPORTS_HERE_ad_conversion KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
