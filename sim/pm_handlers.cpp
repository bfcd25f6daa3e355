#include "sim/pm_handlers.h"

#include "sim/cnc_layout.h"
#include "sim/machine_state_handlers.h"
#include "sim/pm_data.h"

namespace kelvo::sim {
namespace {

void put_byte(BusMemory& mem, const DirectoryEntry& e, uint32_t offset, uint8_t v) {
  if (e.space == default_window_space_code)
    mem.poke8(window_space, window_base + e.address + offset, v);
  else
    mem.poke8(static_cast<uint8_t>(e.space), e.address + offset, v);
}

// Codes and their text length into a record: codes at `at`, the length byte at `length_at`.
void put_name(BusMemory& mem, const DirectoryEntry& e, uint32_t base, const ReceivedRequest& r,
              uint32_t at, uint32_t length_at) {
  uint8_t codes[50] = {};
  const uint32_t n = r.data.empty() ? 0 : std::min<uint32_t>(r.data[0], 50);
  for (uint32_t i = 0; i < 50 && i + 1 < r.data.size(); ++i) codes[i] = r.data[1 + i];
  for (uint32_t i = 0; i < 50; ++i) put_byte(mem, e, base + at + i, i < n ? codes[i] : 0);
  put_byte(mem, e, base + length_at, pm_text_length(codes, n));
}

}  // namespace

void install_pm_handlers(CncServer& server, BusMemory& mem) {
  BusMemory* m = &mem;
  server.on(770, [m](const ReceivedRequest& r) {
    const uint16_t k = r.arguments[0];
    const DirectoryEntry e = table_entry_in(*m, r.ring_path, 482);
    if (k < 1 || k > 10 || e.size < 530 || r.data.size() < 51) return Answer::fail(2);
    put_name(*m, e, 53u * (k - 1), r, 1, 52);
    return Answer::ok();
  });
  server.on(769, [m](const ReceivedRequest& r) {
    const uint16_t k = r.arguments[0], fields = r.arguments[1];
    const DirectoryEntry e = table_entry_in(*m, r.ring_path, 481);
    if (k < 1 || k > 10 || e.size < 620 || r.data.size() < 56) return Answer::fail(2);
    if ((fields & 8) != 0 && r.data[55] > 4)
      return Answer::fail(5, {4, 0, static_cast<uint8_t>(k), 0});
    const uint32_t base = 62u * (k - 1);
    if ((fields & 1) != 0) put_name(*m, e, base, r, 2, 53);
    if ((fields & 2) != 0) {
      put_byte(*m, e, base + 54, r.data[51]);
      put_byte(*m, e, base + 55, r.data[52]);
    }
    if ((fields & 4) != 0) {
      put_byte(*m, e, base + 56, r.data[53]);
      put_byte(*m, e, base + 57, r.data[54]);
    }
    if ((fields & 8) != 0) put_byte(*m, e, base + 1, r.data[55]);
    return Answer::ok();
  });
}

}  // namespace kelvo::sim
