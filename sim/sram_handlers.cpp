#include "sim/sram_handlers.h"

#include <utility>

#include "sim/cnc_layout.h"

namespace kelvo::sim {

namespace sl = sram_layout;

Answer sram_status_answer(const std::vector<SramStatusText>& texts, const ReceivedRequest& r) {
  if (r.length != 0 || r.arguments[1] != 0 || r.arguments[2] != 1)
    return Answer::fail(sl::refused_status);
  const uint16_t number = r.arguments[0];
  std::vector<uint8_t> bytes(sl::reply_text, 0);
  bytes[sl::reply_number] = static_cast<uint8_t>(number);
  bytes[sl::reply_number + 1] = static_cast<uint8_t>(number >> 8);
  uint16_t length = 0;
  for (const SramStatusText& t : texts) {
    if (t.number != number) continue;
    bytes[sl::reply_present] = 1;
    bytes.insert(bytes.end(), t.text.begin(), t.text.end());
    length = static_cast<uint16_t>(t.text.size());
    break;
  }
  Answer a = Answer::ok(std::move(bytes));
  a.length = length;
  return a;
}

void install_sram_handlers(CncServer& server, std::vector<SramStatusText> texts) {
  server.on(sl::status_request, [texts = std::move(texts)](const ReceivedRequest& r) {
    return sram_status_answer(texts, r);
  });
}

}  // namespace kelvo::sim
