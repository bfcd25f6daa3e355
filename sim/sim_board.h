// The simulated interface board: the bus spaces of each node's board and CNC, the driver's control
// calls, the port protocol of the second platform family, an access log and fault hooks. It is
// the platform::Device that tests, benchmarks and the demo install as "\\.\ZADOZI".
//
// A new board's nodes are healthy: link register 0x120 (link up, CNC ready), window word 0xd0002
// bit 0 set, status word 0, session word 1, and window space code 0x40 in board word 0x110. The
// window space code names the CNC's own memory; 0x40 is kept apart from every other space here
// (it does not alias the window) so that tests can see which space an access was routed to.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"

namespace kelvo::sim {

inline constexpr uint8_t board_area = 0x10;       // board words
inline constexpr uint8_t window_space = 0x20;     // the CNC window
inline constexpr uint8_t board_registers = 0x30;  // board registers
inline constexpr uint32_t window_base = 0xc00000;
inline constexpr uint32_t link_register_addr = 0x800004;
inline constexpr uint32_t window_space_code_word = 0x110;
inline constexpr uint32_t session_word_offset = 0xd0024;  // absolute window offset
inline constexpr uint16_t link_up_bit = 0x100;
inline constexpr uint16_t cnc_ready_bit = 0x20;
inline constexpr uint16_t board_error_bit = 0x10;
inline constexpr uint16_t default_window_space_code = 0x40;
inline constexpr uint8_t node_count = 8;

// Where a node's bus spaces keep their bytes: pages of 4096 bytes by (space, page number). The
// in-process board keeps them in a map of its own; a board served to other processes keeps them
// in the shared-memory board. A page, once made, stays at its place.
class PageStore {
 public:
  static constexpr uint32_t page_bits = 12;
  static constexpr uint32_t page_size = 1u << page_bits;
  virtual ~PageStore() = default;
  // The page, or null when it does not exist and `create` is false (or no room is left).
  virtual uint8_t* page(uint8_t space, uint32_t page_number, bool create) = 0;
  // The ranges that write hooks cover now, after every change (a store shared with other
  // processes tells their writers which writes need a notice).
  struct Range {
    uint8_t space;
    uint32_t addr;
    uint32_t len;
  };
  virtual void hooks_changed(const std::vector<Range>&) {}
};

// The bus spaces of one node's board and CNC: sparse, zero-initialised, 24-bit addresses (an
// address wraps within its space), little-endian values at any alignment. Thread-safe.
class BusMemory {
 public:
  BusMemory();  // its pages in a map of its own
  explicit BusMemory(std::unique_ptr<PageStore> store);
  ~BusMemory();
  BusMemory(const BusMemory&) = delete;
  // Takes over the other's contents and hooks: `board.node(n) = BusMemory{}` starts a node afresh.
  BusMemory& operator=(BusMemory&& other);

  uint8_t peek8(uint8_t space, uint32_t addr) const;
  uint16_t peek16(uint8_t space, uint32_t addr) const;
  uint32_t peek32(uint8_t space, uint32_t addr) const;
  void poke8(uint8_t space, uint32_t addr, uint8_t v);
  void poke16(uint8_t space, uint32_t addr, uint16_t v);
  void poke32(uint8_t space, uint32_t addr, uint32_t v);
  void poke_bytes(uint8_t space, uint32_t addr, const void* data, size_t n);
  void peek_bytes(uint8_t space, uint32_t addr, void* data, size_t n) const;

  // The CNC window by absolute window offset: space 0x20 at 0xc00000 + offset.
  uint8_t window8(uint32_t off) const { return peek8(window_space, window_base + off); }
  uint16_t window16(uint32_t off) const { return peek16(window_space, window_base + off); }
  uint32_t window32(uint32_t off) const { return peek32(window_space, window_base + off); }
  void set_window8(uint32_t off, uint8_t v) { poke8(window_space, window_base + off, v); }
  void set_window16(uint32_t off, uint16_t v) { poke16(window_space, window_base + off, v); }
  void set_window32(uint32_t off, uint32_t v) { poke32(window_space, window_base + off, v); }

  // Runs after the library writes bytes in [addr, addr + len) of `space` (doorbells); the hook
  // gets the write's own space, address and size. Hooks run on the writing thread, outside every
  // lock of the board, so they may read and write the memory and the board.
  using WriteHook = std::function<void(uint8_t space, uint32_t addr, uint32_t size)>;
  int on_write(uint8_t space, uint32_t addr, uint32_t len, WriteHook hook);  // returns an id
  void remove_hook(int id);

  // A write of the library (device write or port write cycle): stores, then runs the hooks.
  void bus_write(uint8_t space, uint32_t addr, const void* data, size_t n);
  // Runs the hooks of a write of the library that is already stored (one that a library user
  // in another process made in the shared-memory board).
  void notify_write(uint8_t space, uint32_t addr, size_t n);

 private:
  static constexpr uint32_t page_bits = PageStore::page_bits;
  struct Hook {
    int id;
    uint8_t space;
    uint32_t addr;
    uint32_t len;
    WriteHook fn;
  };

  void publish_hooks();  // with mutex_ held

  mutable std::mutex mutex_;
  std::unique_ptr<PageStore> store_;
  std::vector<Hook> hooks_;
  int next_hook_id_ = 1;
};

class SimBoard : public platform::Device, public std::enable_shared_from_this<SimBoard> {
 public:
  static constexpr const char* device_name = "\\\\.\\ZADOZI";  // the text \\.\ZADOZI

  // Control codes the board answers, first platform family and second.
  static constexpr uint32_t nt_check_driver = 0x9c406004;
  static constexpr uint32_t nt_board_type = 0x9c406008;
  static constexpr uint32_t nt_port_base = 0x9c406010;
  static constexpr uint32_t nt_read_screen = 0x9c406020;
  static constexpr uint32_t nt_select_screen = 0x9c402024;
  static constexpr uint32_t w9x_check_driver = 1;
  static constexpr uint32_t w9x_board_type = 2;
  static constexpr uint32_t w9x_driver_level = 3;
  static constexpr uint32_t w9x_port_base = 4;
  static constexpr uint32_t w9x_read_screen = 8;
  static constexpr uint32_t w9x_select_screen = 9;
  static constexpr uint32_t w9x_lock = 13;
  static constexpr uint32_t w9x_unlock = 14;

  SimBoard();  // make it with std::make_shared: install() hands out shared ownership
  // A board whose nodes keep their bytes in the stores that `make_store` gives (per node).
  using StoreMaker = std::function<std::unique_ptr<PageStore>(uint8_t node)>;
  explicit SimBoard(const StoreMaker& make_store);
  ~SimBoard() override;

  BusMemory& node(uint8_t n);  // nodes 0..7; std::out_of_range beyond

  // Installs this board as the device "\\.\ZADOZI"; uninstall() removes it.
  void install();
  void uninstall();

  // ----- board state of a node (board words, registers and window words) -----
  void set_link_up(uint8_t node, bool up);           // link register bit 0x100
  void set_cnc_ready(uint8_t node, bool ready);      // link register bit 0x20
  void set_board_error(uint8_t node, bool pending);  // link register bit 0x10
  void set_link_register(uint8_t node, uint16_t value);
  uint16_t link_register(uint8_t node);
  void set_window_space_code(uint8_t node, uint16_t code);  // board word 0x110
  uint16_t window_space_code(uint8_t node);
  void set_status_word(uint8_t node, uint16_t value);  // at (window space code << 4) + 4
  void set_board_word(uint8_t node, uint32_t offset, uint16_t value);
  void restart_cnc(uint8_t node);  // gives the CNC a new session word
  uint16_t session_word(uint8_t node);
  void set_port_base(uint8_t node, uint16_t base);  // default 0x300 + 0x20 * node
  uint16_t port_base(uint8_t node) const;

  // ----- driver answers -----
  uint16_t board_type = 2;    // query_board_type
  int32_t driver_status = 0;  // check_driver
  int32_t driver_level = 2;   // the second family's driver level
  uint32_t screen = 0;        // set by select_screen, answered by read_current_screen
  bool lock_held(uint8_t node, uint32_t value) const;  // a driver lock (codes 13 and 14)

  // ----- fault hooks -----
  void fail_control(uint32_t code, int count = -1);  // count -1: every call from now on
  void fail_reads(int count);                        // the next count device reads fail
  void fail_writes(int count);                       // the next count device writes fail
  // Every read of a byte in [addr, addr + len) answers 0xff.
  void set_all_ones(uint8_t node, uint8_t space, uint32_t addr, uint32_t len);
  // The next values.size() reads that touch [addr, addr + size) see values[0], values[1], ...
  // (little-endian over that range) instead of the memory; later reads see the memory again.
  void script_reads(uint8_t node, uint8_t space, uint32_t addr, uint32_t size,
                    std::vector<uint32_t> values);
  // The port status reports busy for the next `status_reads` reads (-1: for ever).
  void set_port_busy(uint8_t node, int status_reads);
  int port_busy(uint8_t node) const;  // the busy status reads still to come (-1: for ever)
  void clear_faults();
  // While a node's link is down, its CNC spaces (all but 0x10 and 0x30) read as all ones.
  bool link_down_reads_all_ones = true;
  // Yield the thread after every port access, so that concurrent port users really meet.
  bool yield_in_port_cycles = false;

  // ----- access log -----
  struct Access {
    enum class Kind : uint8_t { Read, Write, Control, PortIn, PortOut };
    Kind kind;
    uint8_t node;    // 0xff: a port that belongs to no node
    uint8_t space;   // Read, Write
    uint32_t addr;   // Read, Write: 24-bit address; Control: the code; ports: the port
    uint32_t size;   // bytes (Control: input bytes; ports: width)
    uint32_t value;  // up to 4 bytes read or written, or the first input word of a control call
    bool via_port;   // a Read or Write made by a port cycle
    std::thread::id thread;
  };
  std::vector<Access> log() const;
  void clear_log();
  void set_logging(bool on);   // on by default; benchmarks turn it off
  uint64_t transfers() const;  // device reads and writes plus port commands, logged or not
  // Port accesses that came from another thread while a port cycle was open.
  uint32_t interleaved_cycles() const;

  // ----- platform::Device -----
  bool read(uint64_t position, void* data, uint32_t size) override;
  bool write(uint64_t position, const void* data, uint32_t size) override;
  bool control(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
               uint32_t* returned) override;
  uint32_t port_in(uint16_t port, int width) override;
  void port_out(uint16_t port, int width, uint32_t value) override;

 private:
  struct AllOnes {
    uint8_t node, space;
    uint32_t addr, len;
  };
  struct Script {
    uint8_t node, space;
    uint32_t addr, size;
    std::vector<uint32_t> values;
    size_t next = 0;
  };
  struct PortState {
    uint16_t base = 0;
    uint32_t address = 0;
    uint32_t data = 0;
    int busy_reads = 0;
    bool cycle_open = false;
    std::thread::id cycle_thread;
  };
  struct DriverLock {
    std::thread::id owner;
    uint32_t count = 0;
  };

  // All with mutex_ held.
  void record(const Access& a);
  void fetch(uint8_t node, uint8_t space, uint32_t addr, uint8_t* out, uint32_t n);
  int node_of_port(uint16_t port) const;
  void note_port_use(PortState& p);
  bool driver_lock_call(uint32_t code, const void* in, uint32_t in_size,
                        std::unique_lock<std::mutex>& lock);

  std::unique_ptr<BusMemory> nodes_[node_count];
  mutable std::mutex mutex_;
  std::condition_variable lock_released_;
  std::vector<Access> log_;
  bool logging_ = true;
  uint64_t transfers_ = 0;
  uint32_t interleaved_ = 0;
  std::map<uint32_t, int> failing_controls_;
  int failing_reads_ = 0;
  int failing_writes_ = 0;
  std::vector<AllOnes> all_ones_;
  std::vector<Script> scripts_;
  PortState ports_[node_count];
  std::map<std::pair<uint8_t, uint32_t>, DriverLock> driver_locks_;
  bool installed_ = false;
};

}  // namespace kelvo::sim
