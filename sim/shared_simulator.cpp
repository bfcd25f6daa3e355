#include "sim/shared_simulator.h"

#include <algorithm>
#include <optional>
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
    serve_due();
    return 0;
  }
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
