#include "sim/shared_simulator.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::sim {
namespace {

namespace shared_board = platform::shared_board;

static_assert(PageStore::page_size == shared_board::page_size);
static_assert(node_count == shared_board::node_count);

// A node's pages in the shared-memory board.
class SharedPageStore : public PageStore {
 public:
  SharedPageStore(shared_board::SharedBoard& shared, uint8_t node) : shared_(shared), node_(node) {}
  uint8_t* page(uint8_t space, uint32_t page_number, bool create) override {
    return shared_.page(node_, space, page_number, create);
  }
  void hooks_changed(const std::vector<Range>& hooks) override {
    std::vector<shared_board::SharedBoard::range> ranges;
    for (const Range& h : hooks) ranges.push_back({h.space, h.addr, h.len});
    shared_.set_watched(node_, ranges.data(), static_cast<uint32_t>(ranges.size()));
  }

 private:
  shared_board::SharedBoard& shared_;
  uint8_t node_;
};

constexpr uint32_t notice_batch = 256;
constexpr uint32_t board_error_word = 0x620;  // bit 0: the first board type's board error
// A sleep without notices ends after this long anyway, so that a stop is never missed.
constexpr uint32_t idle_wait_ms = 1000;

}  // namespace

std::unique_ptr<SharedSimulator> SharedSimulator::create(std::string& error) {
  std::unique_ptr<shared_board::SharedBoard> shared = shared_board::SharedBoard::create(error);
  if (shared == nullptr) return nullptr;
  return std::unique_ptr<SharedSimulator>(new SharedSimulator(std::move(shared)));
}

SharedSimulator::SharedSimulator(std::unique_ptr<shared_board::SharedBoard> shared)
    : shared_(std::move(shared)) {
  shared_board::SharedBoard* arena = shared_.get();
  board_ = std::make_shared<SimBoard>(
      [arena](uint8_t node) { return std::make_unique<SharedPageStore>(*arena, node); });
  set_board_type(board_->board_type);
  set_driver_status(board_->driver_status);
}

SharedSimulator::~SharedSimulator() {
  // Links down first: an application that is still attached gets -9 from its next call instead
  // of data that no longer changes.
  for (uint8_t node = 0; node < node_count; ++node) board_->set_link_up(node, false);
  shared_->publish_writes();
  shared_->set_serving(false);
  for (auto& server : servers_) server.reset();  // before the board they hook into
}

CncServer& SharedSimulator::add_cnc(uint8_t node, const CncImage& image) {
  BusMemory& mem = board_->node(node);  // range check
  servers_[node].reset();
  image.write_to(mem);
  servers_[node] = std::make_unique<CncServer>(*board_, image, node);
  return *servers_[node];
}

CncServer* SharedSimulator::server(uint8_t node) {
  return node < node_count ? servers_[node].get() : nullptr;
}

void SharedSimulator::set_board_type(uint16_t type) {
  board_->board_type = type;
  std::atomic_ref<uint32_t>(shared_->head().board_type).store(type);
}

void SharedSimulator::set_driver_status(int32_t status) {
  board_->driver_status = status;
  std::atomic_ref<int32_t>(shared_->head().driver_status).store(status);
}

void SharedSimulator::start_serving() { shared_->set_serving(true); }

void SharedSimulator::stop() {
  stopping_.store(true);
  shared_->wake();
}

void SharedSimulator::run() {
  while (!stopping_.load()) run_once(idle_wait_ms);
}

uint32_t SharedSimulator::run_once(uint32_t wait_ms) {
  for (auto& server : servers_) {
    if (server == nullptr) continue;
    if (const std::optional<uint32_t> due = server->next_due_ms())
      wait_ms = std::min(wait_ms, *due);
  }
  if (!shared_->wait_notices(wait_ms)) {
    std::lock_guard lock(serving_mutex_);
    serve_due();
    return 0;
  }
  std::lock_guard lock(serving_mutex_);
  shared_board::write_notice notices[notice_batch];
  uint32_t handled = 0;
  while (uint32_t n = shared_->take_notices(notices, notice_batch)) {
    for (uint32_t i = 0; i < n; ++i) {
      const shared_board::write_notice& w = notices[i];
      if (w.node < node_count) board_->node(w.node).notify_write(w.space, w.addr, w.size);
    }
    handled += n;
    shared_->publish_writes();  // the responses the hooks wrote
    hand_on_requests();
    if (stopping_.load()) break;
  }
  serve_due();  // a node's due responses wait for no other node's notices
  notices_handled_ += handled;
  return handled;
}

void SharedSimulator::serve_due() {
  bool served = false;
  for (auto& server : servers_) {
    if (server == nullptr) continue;
    if (const std::optional<uint32_t> due = server->next_due_ms(); due && *due == 0) {
      server->serve();
      served = true;
    }
  }
  if (served) shared_->publish_writes();
}

namespace {

// The board state that the link check reports with each board error code, on boards of either
// type: -4 status word bit 0; -5 status word bit 1; -10 status word bit 0x100 with a board error
// pending (the second type looks at that bit only then); -11 a pending board error that no status
// bit explains (second type) and board word 0x620 bit 0 (first type).
void set_board_error_code(SimBoard& board, uint8_t node, int32_t code) {
  uint16_t status = 0;
  bool pending = false;
  bool word_bit = false;
  switch (code) {
    case -4:
      status = 0x1;
      break;
    case -5:
      status = 0x2;
      break;
    case -10:
      status = 0x100;
      pending = true;
      break;
    case -11:
      pending = true;
      word_bit = true;
      break;
    default:
      break;
  }
  board.set_status_word(node, status);
  board.set_board_error(node, pending);
  board.set_board_word(node, board_error_word, word_bit ? 1 : 0);
}

}  // namespace

std::string SharedSimulator::control(const control::Command& command) {
  using control::Action;
  const uint8_t node = command.node;
  CncServer* cnc = server(node);
  if (cnc == nullptr) return "error: node " + std::to_string(node) + " has no CNC";
  std::lock_guard lock(serving_mutex_);
  CncServer::RequestFaults faults = cnc->request_faults();
  switch (command.action) {
    case Action::link_down:
    case Action::link_up:
      board_->set_link_up(node, command.action == Action::link_up);
      break;
    case Action::restart:
      board_->restart_cnc(node);
      break;
    case Action::board_error:
      set_board_error_code(*board_, node, command.value);
      break;
    case Action::not_ready:
    case Action::ready:
      board_->set_cnc_ready(node, command.action == Action::ready);
      break;
    case Action::hold_requests:
      faults.held = true;
      break;
    case Action::release_requests:
      faults = {};
      break;
    case Action::delay_requests:
      faults.delay_ms = static_cast<uint32_t>(command.value);
      break;
    case Action::fail_requests:
      faults.fail_status = static_cast<uint16_t>(command.value);
      break;
  }
  cnc->set_request_faults(faults);  // a release serves what waits, here
  shared_->publish_writes();
  hand_on_requests();
  // The serving loop works out its sleep again: a released request may have a delayed answer.
  shared_->wake();
  return "ok";
}

void SharedSimulator::hand_on_requests() {
  for (uint8_t node = 0; node < node_count; ++node) {
    CncServer* server = servers_[node].get();
    if (server == nullptr || server->received() == 0) continue;
    std::vector<ReceivedRequest> received = server->log();
    server->clear_log();
    if (listener_) {
      for (const ReceivedRequest& r : received) listener_(node, r);
    }
  }
}

}  // namespace kelvo::sim
