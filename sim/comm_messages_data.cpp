#include "sim/comm_messages_data.h"

#include <algorithm>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace cm = comm_messages;

std::vector<uint8_t> text_bytes(const std::string& text) {
  std::vector<uint8_t> out(cm::text_length, ' ');
  std::copy_n(text.begin(), std::min<size_t>(text.size(), cm::text_length), out.begin());
  return out;
}

}  // namespace

CommMessagesLayout add_comm_message_tables(CncImage& cnc, uint16_t path,
                                           const CommMessagesDecl& d) {
  PathRef p = cnc.path(path);
  std::vector<uint8_t> block(cm::block_size, 0);
  for (uint32_t i = 0; i < cm::messages; ++i) {
    const std::string& text = d.operation[i];
    std::copy_n(text.begin(), std::min<size_t>(text.size(), cm::message_room),
                block.begin() + cm::texts + cm::message_room * i);
    block[cm::lengths + i] =
        d.operation_lengths[i] != 0 ? d.operation_lengths[i] : static_cast<uint8_t>(text.size());
  }
  CommMessagesLayout layout{};
  if (d.far_block) {
    // Table 227 starts a 64 KB page; its word places the block 0x40 + 0x100 into it.
    const uint32_t page = (cnc.alloc(0x20000, 8) + 0xffff) & 0xffff0000u;
    cnc.poke_bytes(CncImage::table_space, page, {0x40, 0, 0, 0});
    p.entry(cm::message_offset, 4, CncImage::table_space, page);
    layout.message_block = page + 0x40 + cm::far_bias;
    cnc.poke_bytes(CncImage::table_space, layout.message_block, block);
    p.table(cm::message_block, std::vector<uint8_t>(cm::block_size, '!'));  // not used
  } else {
    p.table(cm::message_offset, {0, 0, 0, 0}).table(cm::message_block, block);
    layout.message_block = p.table_address(cm::message_block);
  }
  p.table(cm::log_first,
          {static_cast<uint8_t>(d.log_first), static_cast<uint8_t>(d.log_first >> 8)})
      .table(cm::log_end, {static_cast<uint8_t>(d.log_end), static_cast<uint8_t>(d.log_end >> 8)})
      .table(cm::log_ring, d.log)
      .table(cm::sent_line, {d.sent_line, 0})
      .table(cm::received_line, {d.received_line, 0})
      .table(cm::received_state,
             {static_cast<uint8_t>(d.received_waiting ? cm::received_present : 0), 0});
  layout.area_block = cnc.alloc(cm::area_block_size);
  std::vector<uint8_t> area(cm::area_block_size, 0);
  const std::vector<uint8_t> sent = text_bytes(d.sent), received = text_bytes(d.received);
  std::copy(sent.begin(), sent.end(), area.begin() + cm::sent_text);
  std::copy(received.begin(), received.end(), area.begin() + cm::received_text);
  cnc.poke_bytes(CncImage::table_space, layout.area_block, area);
  const uint32_t a = layout.area_block;
  p.table(cm::area, {static_cast<uint8_t>(d.area_state), static_cast<uint8_t>(d.area_state >> 8),
                     static_cast<uint8_t>(a), static_cast<uint8_t>(a >> 8),
                     static_cast<uint8_t>(a >> 16), 0, 0, 0});
  return layout;
}

void add_comm_message_data(Machine& m) {
  const SystemInfo& info = m.image.path(1).info();
  if (info.machine_type != two_chars(" M") && info.machine_type != two_chars(" T")) return;
  CommMessagesDecl d;
  const std::string log = "09:12 LINK UP HOST1\n09:40 RECV O1200\n10:02 SEND REPORT\n";
  // The ring has wrapped: the log starts near its end and goes on from byte 0.
  d.log_first = 220;
  for (size_t i = 0; i < log.size(); ++i)
    d.log[(d.log_first + i) % d.log.size()] = static_cast<uint8_t>(log[i]);
  d.log_end = static_cast<uint16_t>((d.log_first + log.size()) % d.log.size());
  d.operation = {"HOST CONNECTED", "WAITING FOR PROGRAM", "", "TRANSFER COMPLETE", ""};
  d.sent = "REPORT PART COUNT 42";
  d.received = "LOAD O1200 NEXT SHIFT";
  d.received_waiting = true;
  m.path(1).builders.push_back(
      [d](CncImage& cnc, uint16_t p, const PathData&) { add_comm_message_tables(cnc, p, d); });
}

}  // namespace kelvo::sim
