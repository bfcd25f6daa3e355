/*
 * Plays the CNC's end of a block exchange in which one incoming block at a time waits in the
 * window for the library's answer. A start request opens the exchange and places the first queued
 * block; each answer written to the state word records that block and places the next. Requests,
 * memory callbacks and callers share the queue and flags under one mutex. The outgoing ring is
 * held whenever the exchange is stopped.
 */
#include "sim/remote_diagnosis_handlers.h"

#include <algorithm>
#include <utility>

#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace rd = remote_diagnosis;

}  // namespace

// The blocks given here only wait in the queue, since nothing is placed before a start request.
RemoteDiagnosisCnc::RemoteDiagnosisCnc(BusMemory& mem, std::vector<RemoteBlock> blocks)
    : mem_(&mem), blocks_(blocks.begin(), blocks.end()) {
  const ByteRingLayout layout{.data = window_place(rd::ring_data),
                              .size = rd::ring_bytes,
                              .reader = window_place(rd::ring_reader),
                              .writer = window_place(rd::ring_writer),
                              .reserve = rd::ring_reserve};
  outgoing_ = std::make_shared<ByteRingEnd>(mem, layout, ByteRingEnd::Role::consumer);
  outgoing_->hold(true);
}

bool RemoteDiagnosisCnc::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

// Returns a copy made under the lock, so the caller can walk it while further answers come in.
std::vector<RemoteDiagnosisCnc::Handover> RemoteDiagnosisCnc::handed() const {
  std::lock_guard lock(mutex_);
  return handed_;
}

void RemoteDiagnosisCnc::queue(const RemoteBlock& block) {
  std::lock_guard lock(mutex_);
  blocks_.push_back(block);
  place_next_locked();
}

// The caller must hold the mutex, which cannot be locked twice by one thread. Does nothing while
// stopped, while a block still awaits its answer or when the queue is empty.
void RemoteDiagnosisCnc::place_next_locked() {
  if (!started_ || placed_ || blocks_.empty()) return;
  placed_ = blocks_.front();
  blocks_.pop_front();
  const size_t n = std::min<size_t>(placed_->data.size(), rd::block_room);
  mem_->poke_bytes(window_space, window_base + rd::block_data, placed_->data.data(), n);
  // The length word counts the bytes placed, so data cut to the area's room gives the cut length,
  // unless the block brings its own.
  mem_->set_window16(rd::block_length,
                     static_cast<uint16_t>(placed_->length.value_or(static_cast<int16_t>(n))));
  mem_->set_window16(rd::block_status, static_cast<uint16_t>(placed_->status));
  // The state goes in last, so a reader that waits for ready finds data, length and status
  // complete.
  mem_->set_window16(rd::block_state, rd::ready);
}

void RemoteDiagnosisCnc::state_written() {
  std::lock_guard lock(mutex_);
  const uint16_t state = mem_->window16(rd::block_state);
  if (!placed_ || (state != rd::taken && state != rd::refused)) return;
  // Records the data as queued, including bytes beyond the area's room that were never placed.
  handed_.push_back({placed_->data, state});
  placed_.reset();
  place_next_locked();
}

// Serves both codes: whatever is not a start stops the exchange. A block still unanswered at a
// stop stays in the area and can be answered later, but the next one waits for a start.
Answer RemoteDiagnosisCnc::answer(const ReceivedRequest& request) {
  std::lock_guard lock(mutex_);
  started_ = request.code == rd::start;
  outgoing_->hold(!started_);
  if (started_) {
    // Without a waiting block the state word may still hold an earlier answer, so it is cleared;
    // with one, its state must stay.
    if (!placed_) mem_->set_window16(rd::block_state, 0);
    place_next_locked();
  }
  return Answer::ok();
}

std::shared_ptr<RemoteDiagnosisCnc> install_remote_diagnosis_handlers(
    CncServer& server, BusMemory& mem, std::vector<RemoteBlock> blocks) {
  auto cnc = std::make_shared<RemoteDiagnosisCnc>(mem, std::move(blocks));
  for (uint16_t code : {rd::start, rd::stop})
    server.on(code, [cnc](const ReceivedRequest& r) { return cnc->answer(r); });
  cnc->outgoing()->step_on_library_writes();
  // The server's handlers own the object, while the memory callback only watches it and does
  // nothing once the last owner is gone.
  std::weak_ptr<RemoteDiagnosisCnc> weak = cnc;
  mem.on_write(window_space, window_base + rd::block_state, 2, [weak](uint8_t, uint32_t, uint32_t) {
    if (const auto c = weak.lock()) c->state_written();
  });
  return cnc;
}

void set_remote_diagnosis_option(CncImage& image, uint16_t path) {
  const DirectoryEntry own = image.path(path).entry_of(297);  // the path's own system area
  uint8_t space = CncImage::table_space;
  uint32_t at = image.system_area() + rd::option_byte;
  // The size must exceed the offset for the byte to lie inside the table; a shorter table 297
  // falls back to the system area.
  if (own.present() && own.size > rd::option_byte) {
    space = static_cast<uint8_t>(own.space);
    at = own.address + rd::option_byte;
  }
  image.poke8(space, at, image.peek8(space, at) | 0x80);
}

void add_remote_diagnosis_data(Machine& machine) {
  // Once the path's tables are laid (table 297 may come with them).
  if (machine.kind != Preset::punch)
    machine.path(1).builders.push_back(
        [](CncImage& cnc, uint16_t p, const PathData&) { set_remote_diagnosis_option(cnc, p); });
  // The letters run from A to Z and round again, ending in L at byte 63. The second block fills
  // the area's 2028 bytes exactly.
  std::vector<uint8_t> first(64);
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>('A' + i % 26);
  machine.remote_blocks = {
      {.data = first, .status = 0, .length = std::nullopt},
      {.data = std::vector<uint8_t>(2028, 0x5a), .status = 0, .length = std::nullopt}};
}

}  // namespace kelvo::sim
