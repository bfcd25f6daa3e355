// The scenario kinds of the byte channels: what the servo data transfer sends and takes, the
// graphics command streams, and the blocks remote diagnosis hands over.
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/graphics_handlers.h"
#include "sim/remote_diagnosis_handlers.h"
#include "sim/scenario_kinds.h"
#include "sim/servo_transfer_handlers.h"

namespace kelvo::sim::scenario {
namespace {

constexpr size_t longest_stream = 0x10000;  // bytes a scenario entry gives at most

std::vector<uint8_t> bytes_of(const Checker& check, const toml::table& t, size_t limit) {
  std::vector<uint8_t> out;
  if (t.get("text") != nullptr) {
    if (t.get("bytes") != nullptr) check.fail(t, "give either text or bytes");
    const std::optional<std::string> text = check.ascii(t, "text", limit);
    if (text) out.assign(text->begin(), text->end());
    return out;
  }
  for (int64_t b : check.up_to(t, "bytes", limit, 0, 0xff)) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// [[node.servo_transfer]]: `channel` 0 or 1; what a read sends (`bytes`, or `count` bytes of
// the presets' pattern), what a write takes before the CNC is done (`taken`), an `end_code`
// that ends the channel, and the bytes a step moves (`rate`, for every channel).
void read_servo_transfer(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"channel", "bytes", "count", "taken", "end_code", "rate"});
  const auto ch = static_cast<int>(check.integer(t, "channel", 0, 1));
  ServoTransferChannelPlan& p = m.servo_transfer.channels[static_cast<size_t>(ch)];
  if (t.get("count") != nullptr) {
    if (t.get("bytes") != nullptr) check.fail(t, "give either bytes or count");
    p.produced = servo_transfer_bytes(
        ch, static_cast<size_t>(check.integer(t, "count", 0, int64_t{64} << 20)));
  } else if (t.get("bytes") != nullptr) {
    p.produced = bytes_of(check, t, longest_stream);
  }
  if (auto v = check.optional_integer(t, "taken", 0, INT64_MAX))
    p.taken = static_cast<uint64_t>(*v);
  if (auto v = check.optional_integer(t, "end_code", 0, 0xffff))
    p.end_code = static_cast<uint16_t>(*v);
  if (auto v = check.optional_integer(t, "rate", 0, 0x10000))
    m.servo_transfer.rate = static_cast<uint32_t>(*v);
}

// [[node.graphics_stream]]: `stream` "drawpos" or "dyngrph", its command `bytes` (or `text`),
// and the CNC's `cancel_flag`.
void read_graphics_stream(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"stream", "bytes", "text", "cancel_flag"});
  const std::optional<std::string> stream = check.optional_string(t, "stream");
  if (!stream || (*stream != "drawpos" && *stream != "dyngrph"))
    check.fail(t, "'stream' must be \"drawpos\" or \"dyngrph\"");
  (*stream == "drawpos" ? m.graphics.drawpos : m.graphics.dyngrph) =
      bytes_of(check, t, longest_stream);
  if (auto v = check.optional_integer(t, "cancel_flag", 0, 0xffff))
    m.graphics.cancel_flag = static_cast<uint16_t>(*v);
}

// [[node.remote_block]]: a block remote diagnosis hands over, `bytes` or `text` (at most the
// area's 2028), with a `status` (negative: to be refused) and a `length` word that differs from
// the bytes' count; the first entry replaces the preset's blocks, the entries queue in order.
void read_remote_block(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"bytes", "text", "status", "length"});
  if (check.first_given("remote_block", 1)) m.remote_blocks.clear();
  RemoteBlock block{.data = bytes_of(check, t, remote_diagnosis::block_room),
                    .status = 0,
                    .length = std::nullopt};
  if (auto v = check.optional_integer(t, "status", INT16_MIN, INT16_MAX))
    block.status = static_cast<int16_t>(*v);
  if (auto v = check.optional_integer(t, "length", INT16_MIN, INT16_MAX))
    block.length = static_cast<int16_t>(*v);
  m.remote_blocks.push_back(std::move(block));
}

}  // namespace

std::span<const Kind> byte_channels_kinds() {
  static constexpr Kind kinds[] = {{"servo_transfer", read_servo_transfer},
                                   {"graphics_stream", read_graphics_stream},
                                   {"remote_block", read_remote_block}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
