/*
 * Plays the CNC's part in two requests of the Ethernet board: a word search, which runs for a set
 * time and reports through a result table, and the storing of a settings group in the board table.
 * search checks the request, decides the result and marks the table busy; finish_locked publishes
 * the result at once, from serve or when the next search arrives. The mutex guards the search
 * state these share with the setters.
 */
#include "sim/ethernet_board_handlers.h"

#include <algorithm>

#include "platform/platform.h"
#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace eb = ethernet_board;

// The entry of table n of `path`, when it is present and holds `bytes` from `offset`.
bool table_room(const BusMemory& mem, uint16_t path, uint16_t n, uint32_t offset, uint32_t bytes,
                DirectoryEntry& out) {
  // The offset is checked first so that the subtraction cannot wrap. With a size of 64 and an
  // offset of 60, 4 bytes fit and 8 do not.
  out = table_entry_in(mem, path, n);
  return out.present() && offset <= out.size && bytes <= out.size - offset;
}

}  // namespace

void add_word_search(CncImage& cnc, const std::vector<uint16_t>& paths) {
  for (const uint16_t p : paths)
    if (cnc.has_path(p)) cnc.path(p).empty_table(eb::result_table, eb::result_size);
}

void add_word_search_data(Machine& m) {
  if (m.kind != Preset::mill && m.kind != Preset::loader) return;
  std::vector<uint16_t> paths;
  for (const auto& [p, data] : m.paths) paths.push_back(p);
  // One builder on path 1 serves all the paths listed. It holds its own copy of the list because
  // it outlives this call, so paths added to the machine later are not covered.
  m.path(1).builders.push_back(
      [paths](CncImage& cnc, uint16_t, const PathData&) { add_word_search(cnc, paths); });
}

// Affects searches that start afterwards; a running one already has its result.
void EthernetBoardCnc::set_words(std::vector<std::string> words) {
  std::lock_guard lock(mutex_);
  words_ = std::move(words);
}

void EthernetBoardCnc::set_search_time(uint32_t ms) {
  std::lock_guard lock(mutex_);
  search_ms_ = ms;
}

std::vector<std::string> EthernetBoardCnc::searches() const {
  std::lock_guard lock(mutex_);
  return searches_;
}

bool EthernetBoardCnc::searching() const {
  std::lock_guard lock(mutex_);
  return running_;
}

// Has to be called repeatedly while a timed search runs: apart from it, only another search
// request would end one that is due.
void EthernetBoardCnc::serve() {
  std::lock_guard lock(mutex_);
  if (running_ && platform::tick_ms() - started_ >= search_ms_) finish_locked();
}

// The caller must hold the mutex. The table is looked up afresh, and if it has gone the search
// ends without a result being written.
void EthernetBoardCnc::finish_locked() {
  running_ = false;
  DirectoryEntry e{};
  if (!table_room(mem_, path_, eb::result_table, 0, eb::result_size, e)) return;
  const auto space = static_cast<uint8_t>(e.space);
  // The result is written before the done flag, so a reader that sees the flag finds the right
  // word.
  mem_.poke16(space, e.address + eb::result_word, result_);
  mem_.poke8(space, e.address + eb::result_done, 1);
  mem_.poke8(space, e.address + eb::result_busy, 0);
}

Answer EthernetBoardCnc::search(const ReceivedRequest& r) {
  std::lock_guard lock(mutex_);
  // A search whose time is up is finished first, so that it does not turn the new one away as
  // busy.
  if (running_ && platform::tick_ms() - started_ >= search_ms_) finish_locked();
  if (running_) return Answer::fail(eb::busy_status);
  const uint16_t n = r.length;
  // The length includes the closing NUL: "AB" comes as 3 bytes. The length tests must precede the
  // look at the last byte; a length of 1 is accepted as an empty word.
  if (n < 1 || n > eb::word_room || r.data.size() < n || r.data[n - 1] != 0)
    return Answer::fail(eb::refused_status);
  DirectoryEntry e{};
  if (!table_room(mem_, r.ring_path, eb::result_table, 0, eb::result_size, e))
    return Answer::fail(eb::refused_status);
  const std::string word(r.data.begin(), r.data.begin() + (n - 1));
  if (word.find('\0') != std::string::npos) return Answer::fail(eb::refused_status);
  // Refused requests never get here, so the list holds accepted words, repeats included.
  searches_.push_back(word);
  const bool hit = std::find(words_.begin(), words_.end(), word) != words_.end();
  result_ = hit ? eb::found : eb::not_found;
  // Kept for finish_locked, which may run long after this request is gone.
  path_ = r.ring_path;
  started_ = platform::tick_ms();
  running_ = true;
  const auto space = static_cast<uint8_t>(e.space);
  // The done flag is cleared before busy is set, so an earlier result is not taken for this
  // search's.
  mem_.poke8(space, e.address + eb::result_done, 0);
  mem_.poke8(space, e.address + eb::result_busy, 1);
  // With no search time the result is in the table before the request is answered.
  if (search_ms_ == 0) finish_locked();
  return Answer::ok();
}

// The type argument picks both the size and the place of the group. A size of 0 marks a type
// without a group, and the length must match exactly, so a group is never stored in part.
Answer EthernetBoardCnc::store_group(const ReceivedRequest& r) {
  const uint16_t type = r.arguments[eb::type_argument];
  const uint16_t n = eb::group_bytes(type);
  if (n == 0 || r.length != n || r.data.size() < n) return Answer::fail(eb::refused_status);
  DirectoryEntry e{};
  if (!table_room(mem_, r.path, data_server::board_table, eb::group_offset(type), n, e))
    return Answer::fail(eb::refused_status);
  mem_.poke_bytes(static_cast<uint8_t>(e.space), e.address + eb::group_offset(type), r.data.data(),
                  n);
  return Answer::ok();
}

std::shared_ptr<EthernetBoardCnc> install_ethernet_board_handlers(CncServer& server,
                                                                  BusMemory& mem) {
  // Both handlers share ownership, so the object lives on while they do, even if the caller drops
  // the returned pointer. It works on the given memory, which must outlast it.
  auto cnc = std::make_shared<EthernetBoardCnc>(mem);
  server.on(eb::search_request, [cnc](const ReceivedRequest& r) { return cnc->search(r); });
  server.on(eb::write_request, [cnc](const ReceivedRequest& r) { return cnc->store_group(r); });
  return cnc;
}

}  // namespace kelvo::sim
