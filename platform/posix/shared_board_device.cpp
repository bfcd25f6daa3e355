// The board's device of a library user when the simulated board runs in its own process: reads,
// writes, control calls and port cycles answered straight from the shared-memory board. A write
// that touches a range the simulator watches (the rings' doorbells) is followed by one write
// notice, through which the simulator runs the write's hooks in its own process.
//
// A simulator that is gone (stopped, or killed) is found out at the first write notice that
// cannot be delivered, and by any read, which looks at the simulator's life at most every
// life_check_ms on the platform clock (so a request engine polling a ring for an answer that a
// killed simulator will never give finds out too). From then on the board
// answers as one whose links are all down: the board registers read as zeros (no link), the CNC
// spaces as all ones, writes store nothing and the driver check fails, so that every call of
// the library answers -9 at once instead of waiting for a CNC that is not there.
//
// As the in-process simulated board does: a node's CNC spaces (all but the board area 0x10 and
// the board registers 0x30) read as all ones while its link register has no link-up bit; the
// control calls of both platform families are answered; the second family's driver locks are
// mutexes in the shared board, shared by every user of the board. The port cycles' latches
// are kept per process: one process's cycle never meets another's.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/posix/board_protocol.h"
#include "platform/posix/shared_board.h"

namespace kelvo::platform::shared_board {
namespace {

// Control codes, first platform family and second.
constexpr uint32_t nt_check_driver = 0x9c406004;
constexpr uint32_t nt_board_type = 0x9c406008;
constexpr uint32_t nt_port_base = 0x9c406010;
constexpr uint32_t nt_read_screen = 0x9c406020;
constexpr uint32_t nt_select_screen = 0x9c402024;
constexpr uint32_t w9x_check_driver = 1;
constexpr uint32_t w9x_board_type = 2;
constexpr uint32_t w9x_driver_level = 3;
constexpr uint32_t w9x_port_base = 4;
constexpr uint32_t w9x_read_screen = 8;
constexpr uint32_t w9x_select_screen = 9;
constexpr uint32_t w9x_lock = 13;
constexpr uint32_t w9x_unlock = 14;

// The ports of a board from its base.
constexpr uint16_t port_data = 0;
constexpr uint16_t port_address = 4;
constexpr uint16_t port_command = 8;
constexpr uint16_t port_status = 9;
constexpr uint16_t port_span = 16;

template <class T>
std::atomic_ref<T> atomic(T& field) {
  return std::atomic_ref<T>(field);
}

using board_protocol::first_word;

constexpr uint32_t life_check_ms = 200;

class SharedBoardDevice : public Device {
 public:
  explicit SharedBoardDevice(std::unique_ptr<SharedBoard> board)
      : board_(std::move(board)), pid_(static_cast<uint32_t>(::getpid())) {}

  bool read(uint64_t position, void* data, uint32_t size) override {
    const uint32_t node = static_cast<uint32_t>(position >> 32);
    if (node >= node_count || (data == nullptr && size != 0)) return false;
    const uint32_t bus = static_cast<uint32_t>(position);
    fetch(static_cast<uint8_t>(node), static_cast<uint8_t>(bus >> 24), bus & 0xffffff, data, size);
    return true;
  }

  bool write(uint64_t position, const void* data, uint32_t size) override {
    const uint32_t node = static_cast<uint32_t>(position >> 32);
    if (node >= node_count || (data == nullptr && size != 0)) return false;
    const uint32_t bus = static_cast<uint32_t>(position);
    store(static_cast<uint8_t>(node), static_cast<uint8_t>(bus >> 24), bus & 0xffffff, data, size);
    return true;
  }

  bool control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
               uint32_t* returned) override {
    if (returned != nullptr) *returned = 0;
    if (in == nullptr && in_size != 0) return false;
    header& h = board_->head();
    // Queries: a 4-byte node in, a 4-byte answer out.
    auto answer = [&](int32_t value) {
      if (in_size != 4 || out == nullptr || out_size < 4) return false;
      if (first_word(in, in_size) >= node_count) return false;
      std::memcpy(out, &value, 4);
      if (returned != nullptr) *returned = 4;
      return true;
    };
    const uint32_t query_node = std::min<uint32_t>(first_word(in, in_size), node_count - 1);
    switch (code) {
      case nt_check_driver:
      case w9x_check_driver:
        // A board whose simulator has stopped cannot be used.
        return answer(!gone() && board_->serving() ? atomic(h.driver_status).load() : -1);
      case nt_board_type:
      case w9x_board_type:
        return answer(static_cast<int32_t>(atomic(h.board_type).load()));
      case nt_port_base:
      case w9x_port_base:
        return answer(atomic(h.port_bases[query_node]).load());
      case w9x_driver_level:
        return answer(atomic(h.driver_level).load());
      case nt_read_screen:
      case w9x_read_screen:
        return answer(static_cast<int32_t>(atomic(h.screen).load()));
      case nt_select_screen:
      case w9x_select_screen:
        if (in_size != 4) return false;
        atomic(h.screen).store(first_word(in, in_size));
        return true;
      case w9x_lock:
      case w9x_unlock:
        return driver_lock_call(code, in, in_size);
      default:
        return false;
    }
  }

  uint32_t port_in(uint16_t port, int width) override {
    uint32_t value = 0xffffffffu;  // nothing answers: the bus floats high
    const int n = node_of_port(port);
    if (n >= 0) {
      const uint16_t reg = static_cast<uint16_t>(port - port_base(n));
      if (reg == port_status) {
        look_at_life();
        value = link_up(static_cast<uint8_t>(n)) ? 0x40u : 0u;  // never busy
      } else if (reg == port_data) {
        std::lock_guard lock(ports_mutex_);
        value = latches_[n].data;
      } else {
        value = 0;
      }
    }
    if (width < 4) value &= (1u << (8 * width)) - 1;
    return value;
  }

  void port_out(uint16_t port, int width, uint32_t value) override {
    if (width < 4) value &= (1u << (8 * width)) - 1;
    const int n = node_of_port(port);
    if (n < 0) return;
    const uint16_t reg = static_cast<uint16_t>(port - port_base(n));
    std::unique_lock lock(ports_mutex_);
    Latches& l = latches_[n];
    if (reg == port_data) {
      l.data = value;
    } else if (reg == port_address) {
      l.address = value;
    } else if (reg == port_command) {
      const uint32_t size = value & 0x07;
      if ((size != 1 && size != 2 && size != 4) || (value & 0x7f) != size) return;
      const uint8_t space = static_cast<uint8_t>(l.address >> 24);
      const uint32_t addr = l.address & 0xffffff;
      uint8_t bytes[4] = {};
      if (value & 0x80) {  // read: the data port answers it
        fetch(static_cast<uint8_t>(n), space, addr, bytes, size);
        l.data = 0;
        std::memcpy(&l.data, bytes, size);
      } else {
        std::memcpy(bytes, &l.data, size);
        lock.unlock();
        store(static_cast<uint8_t>(n), space, addr, bytes, size);
      }
    }
  }

 private:
  struct Latches {
    uint32_t address = 0;
    uint32_t data = 0;
  };

  bool link_up(uint8_t node) {
    if (gone()) return false;
    uint16_t link = 0;
    board_->read(node, board_registers, link_register_addr, &link, sizeof link);
    return (link & link_up_bit) != 0;
  }

  bool gone() const { return gone_.load(std::memory_order_acquire); }
  void mark_gone() { gone_.store(true, std::memory_order_release); }

  // At most every life_check_ms: whether the simulator still serves.
  void look_at_life() {
    if (gone()) return;
    const uint32_t now = tick_ms();
    uint32_t last = last_life_check_.load(std::memory_order_relaxed);
    if (now - last < life_check_ms) return;
    if (!last_life_check_.compare_exchange_strong(last, now, std::memory_order_relaxed)) return;
    if (!board_->serving() || !board_->simulator_alive()) mark_gone();
  }

  void fetch(uint8_t node, uint8_t space, uint32_t addr, void* data, uint32_t size) {
    look_at_life();
    if (gone()) {
      if (space == board_area) {
        board_->read(node, space, addr, data, size);  // the board's own words stay
      } else {
        std::memset(data, space == board_registers ? 0x00 : 0xff, size);
      }
      return;
    }
    board_->read(node, space, addr, data, size);
    if (space != board_area && space != board_registers && !link_up(node))
      std::memset(data, 0xff, size);
  }

  void store(uint8_t node, uint8_t space, uint32_t addr, const void* data, uint32_t size) {
    if (gone()) return;
    board_->write(node, space, addr, data, size);
    if (board_->watched(node, space, addr, size) &&
        !board_->post_notice(write_notice{node, space, 0, addr, size, pid_}))
      mark_gone();
  }

  uint16_t port_base(int node) { return atomic(board_->head().port_bases[node]).load(); }

  int node_of_port(uint16_t port) {
    for (int n = 0; n < static_cast<int>(node_count); ++n) {
      const uint32_t base = port_base(n);
      if (port >= base && port < base + port_span) return n;
    }
    return -1;
  }

  // The second family's lock calls: (path - 1) x 256 + lock number, alone or with the node.
  bool driver_lock_call(uint32_t code, const void* in, uint32_t in_size) {
    board_protocol::lock_call call;
    if (!board_protocol::decode_lock_call(in, in_size, call)) return false;
    const uint32_t path_index = call.value >> 8;
    const uint32_t number = call.value & 0xff;
    return code == w9x_lock ? board_->take_driver_lock(call.node, path_index, number)
                            : board_->give_driver_lock(call.node, path_index, number);
  }

  std::unique_ptr<SharedBoard> board_;
  const uint32_t pid_;
  std::atomic<bool> gone_{false};
  std::atomic<uint32_t> last_life_check_{tick_ms()};
  std::mutex ports_mutex_;
  Latches latches_[node_count];
};

}  // namespace

std::shared_ptr<Device> open_device() {
  std::unique_ptr<SharedBoard> board = SharedBoard::open();
  if (board == nullptr) return nullptr;
  return std::make_shared<SharedBoardDevice>(std::move(board));
}

}  // namespace kelvo::platform::shared_board
