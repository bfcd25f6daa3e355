/*
 * Answers alarm and message requests 656, 629, 630 and 759 from one node's memory and records what
 * the application sent. The handlers and the caller share one CncMessages through a shared_ptr,
 * and its mutex guards the per-path records. The handlers hold the BusMemory by reference, so it
 * must outlive them. Request 759 copies the option text out of the path's window; the answer goes
 * back through answer_option_message, called by the handler or by the user.
 */
#include "sim/alarm_handlers.h"

#include <algorithm>

#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

constexpr uint32_t option_flag = 0xc3140;
constexpr uint32_t option_answer = 0xc3142;
constexpr uint32_t option_length = 0xc3144;
constexpr uint32_t option_text = 0xc3146;
constexpr uint16_t option_text_limit = 480;

uint32_t window_of(uint16_t path) { return uint32_t(path - 1) << 16; }

// Directory entry n of the path as the node's memory holds it; size 0 beyond the directory.
DirectoryEntry entry_in(const BusMemory& mem, uint16_t path, uint16_t n) {
  return table_entry_in(mem, path, n);
}

}  // namespace

std::vector<std::string> CncMessages::buffer(uint16_t path) const {
  std::lock_guard lock(mutex_);
  return paths_[index(path)].buffer;
}
std::vector<std::string> CncMessages::shown(uint16_t path) const {
  std::lock_guard lock(mutex_);
  return paths_[index(path)].shown;
}
std::vector<uint16_t> CncMessages::cleared_kinds(uint16_t path) const {
  std::lock_guard lock(mutex_);
  return paths_[index(path)].cleared;
}

std::shared_ptr<CncMessages> install_alarm_handlers(CncServer& server, BusMemory& mem,
                                                    std::optional<int16_t> auto_answer) {
  auto messages = std::make_shared<CncMessages>();
  // The reference points into the shared records, so a handler takes the mutex before calling
  // this. A path outside 1 to 8 lands in entry 0.
  auto slot = [messages](uint16_t path) -> CncMessages::PathMessages& {
    return messages->paths_[CncMessages::index(path)];
  };
  server.on(656, [&mem](const ReceivedRequest& r) {
    const uint16_t path = r.ring_path;
    for (uint16_t table : {uint16_t{11}, uint16_t{263}}) {
      const DirectoryEntry e = entry_in(mem, path, table);
      // A table the directory does not hold is skipped, and the request still answers ok.
      if (e.size == 0 || e.address == 0) continue;
      if (table == 11 && e.size >= 2) mem.poke16(entry_bus_space(e), entry_bus_address(e, 0), 0);
      if (table == 263) mem.poke8(entry_bus_space(e), entry_bus_address(e, 0), 0);
    }
    return Answer::ok();
  });
  server.on(629, [messages, slot](const ReceivedRequest& r) {
    std::lock_guard lock(messages->mutex_);
    slot(r.ring_path).buffer.emplace_back(r.data.begin(), r.data.end());
    return Answer::ok();
  });
  server.on(630, [messages, slot](const ReceivedRequest& r) {
    std::lock_guard lock(messages->mutex_);
    slot(r.ring_path).buffer.clear();
    // The kind is only recorded; the whole buffer of the path is emptied whichever kind is asked
    // for.
    slot(r.ring_path).cleared.push_back(r.arguments[2]);
    return Answer::ok();
  });
  server.on(759, [messages, slot, &mem, auto_answer](const ReceivedRequest& r) {
    const uint32_t w = window_of(r.ring_path);
    // The length word comes from node memory, so it is capped: 600 there reads 480 bytes.
    const uint16_t length = std::min(mem.window16(w + option_length), option_text_limit);
    std::string text(length, '\0');
    for (uint16_t i = 0; i < length; ++i)
      text[i] = static_cast<char>(mem.window8(w + option_text + i));
    {
      std::lock_guard lock(messages->mutex_);
      slot(r.ring_path).shown.push_back(text);
    }
    if (auto_answer) answer_option_message(mem, r.ring_path, *auto_answer);
    return Answer::ok();
  });
  return messages;
}

void answer_option_message(BusMemory& mem, uint16_t path, int16_t answer) {
  const uint32_t w = window_of(path);
  mem.set_window16(w + option_answer, static_cast<uint16_t>(answer));
  // The flag goes last, so whoever waits for it to drop finds the answer already in place.
  mem.set_window16(w + option_flag, 0);
}

}  // namespace kelvo::sim
