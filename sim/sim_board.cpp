/*
 * Simulates a CNC board's memory and its driver. BusMemory keeps the 24-bit spaces of one node in
 * pages and runs hooks on bus writes, while pokes only store. SimBoard is the device above the
 * nodes: reads, writes, control calls and port cycles take its mutex, are logged, meet the
 * scripted faults and then reach a node's BusMemory. Where both locks are needed, the board's is
 * taken before the memory's. Write hooks run after both are released, so a hook can use the board
 * and the memory again.
 */
#include "sim/sim_board.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/posix/board_protocol.h"

namespace kelvo::sim {
namespace {

// A space has 24-bit addresses; the byte above them in a bus position is the space.
constexpr uint32_t addr_mask = 0xffffff;

uint32_t page_key(uint8_t space, uint32_t page_number) {
  // Space 2 with page 0x345 gives key 0x2345, so equal page numbers of different spaces stay
  // apart.
  return (static_cast<uint32_t>(space) << 12) | (page_number & 0xfff);
}

// The in-process store: a map of pages.
class MapPageStore : public PageStore {
 public:
  uint8_t* page(uint8_t space, uint32_t page_number, bool create) override {
    const uint32_t key = page_key(space, page_number);
    // A lookup alone adds no page, so reading untouched memory costs no storage.
    if (!create) {
      auto found = pages_.find(key);
      return found != pages_.end() ? found->second.get() : nullptr;
    }
    std::unique_ptr<uint8_t[]>& page = pages_[key];
    if (page == nullptr) page = std::make_unique<uint8_t[]>(page_size);  // zeroed
    return page.get();
  }

 private:
  // Each page is its own allocation, so a page pointer stays good when the map grows.
  std::unordered_map<uint32_t, std::unique_ptr<uint8_t[]>> pages_;
};

// [a, a + n) and [b, b + m) share a byte (64-bit: neither end may wrap).
bool overlaps(uint32_t a, uint64_t n, uint32_t b, uint64_t m) {
  // Four bytes at 0x0e reach a range at 0x10; two bytes at 0x0e end just before it and do not.
  return a < uint64_t{b} + m && b < uint64_t{a} + n;
}

// Little-endian value of the first four bytes at most; a shorter input leaves the upper bytes 0.
// The log uses it to show the start of a longer transfer.
uint32_t low_bytes(const uint8_t* data, uint32_t n) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < n && i < 4; ++i) v |= static_cast<uint32_t>(data[i]) << (8 * i);
  return v;
}

using platform::board_protocol::first_word;

}  // namespace

// ----- BusMemory -----

BusMemory::BusMemory() : store_(std::make_unique<MapPageStore>()) {}

BusMemory::BusMemory(std::unique_ptr<PageStore> store) : store_(std::move(store)) {}

BusMemory::~BusMemory() = default;

BusMemory& BusMemory::operator=(BusMemory&& other) {
  if (this == &other) return *this;
  std::vector<Hook> old;  // let go after the locks: a hook's state may use this memory
  // Takes both mutexes together, so two opposite assignments on two threads cannot deadlock.
  std::scoped_lock lock(mutex_, other.mutex_);
  store_ = std::move(other.store_);
  old.swap(hooks_);
  hooks_ = std::move(other.hooks_);
  // With 5 here and 9 there the next id is 9, so a hook added later cannot share an id with one
  // moved in.
  next_hook_id_ = std::max(next_hook_id_, other.next_hook_id_);
  // The source gets an empty store rather than none, so it can still be read and written.
  other.store_ = std::make_unique<MapPageStore>();
  other.hooks_.clear();
  // The watched ranges belong to the hooks, so the store just taken over is told of the new list.
  publish_hooks();
  return *this;
}

void BusMemory::peek_bytes(uint8_t space, uint32_t addr, void* data, size_t n) const {
  std::lock_guard lock(mutex_);
  auto* out = static_cast<uint8_t*>(data);
  uint32_t at = addr & addr_mask;
  while (n > 0) {  // page by page, wrapping within the space
    // The mask works only while page_size is a power of two.
    const uint32_t offset = at & (PageStore::page_size - 1);
    const size_t chunk = std::min<size_t>(n, PageStore::page_size - offset);
    if (const uint8_t* page = store_->page(space, at >> page_bits, false)) {
      std::memcpy(out, page + offset, chunk);
    } else {
      // A page that was never written reads as zeros.
      std::memset(out, 0, chunk);
    }
    out += chunk;
    n -= chunk;
    // Four bytes at 0xfffffe take two from the end of the space and two from address 0.
    at = static_cast<uint32_t>((at + chunk) & addr_mask);
  }
}

// Stores without running hooks, which lets the simulated side change memory unnoticed; bus_write
// is the variant that notifies.
void BusMemory::poke_bytes(uint8_t space, uint32_t addr, const void* data, size_t n) {
  std::lock_guard lock(mutex_);
  const auto* in = static_cast<const uint8_t*>(data);
  uint32_t at = addr & addr_mask;
  while (n > 0) {
    const uint32_t offset = at & (PageStore::page_size - 1);
    const size_t chunk = std::min<size_t>(n, PageStore::page_size - offset);
    // Without a page from the store this chunk is left out and the loop goes on with the next.
    if (uint8_t* page = store_->page(space, at >> page_bits, true))
      std::memcpy(page + offset, in, chunk);
    in += chunk;
    n -= chunk;
    at = static_cast<uint32_t>((at + chunk) & addr_mask);
  }
}

uint8_t BusMemory::peek8(uint8_t space, uint32_t addr) const {
  uint8_t v;
  peek_bytes(space, addr, &v, 1);
  return v;
}

uint16_t BusMemory::peek16(uint8_t space, uint32_t addr) const {
  uint8_t b[2];
  peek_bytes(space, addr, b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t BusMemory::peek32(uint8_t space, uint32_t addr) const {
  uint8_t b[4];
  peek_bytes(space, addr, b, 4);
  return low_bytes(b, 4);
}

void BusMemory::poke8(uint8_t space, uint32_t addr, uint8_t v) { poke_bytes(space, addr, &v, 1); }

// Both bytes go in under one lock, so a peek16 on another thread gets the old word or the new one,
// never a mix.
void BusMemory::poke16(uint8_t space, uint32_t addr, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  poke_bytes(space, addr, b, 2);
}

void BusMemory::poke32(uint8_t space, uint32_t addr, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  poke_bytes(space, addr, b, 4);
}

int BusMemory::on_write(uint8_t space, uint32_t addr, uint32_t len, WriteHook hook) {
  std::lock_guard lock(mutex_);
  int id = next_hook_id_++;
  hooks_.push_back(Hook{id, space, addr & addr_mask, len, std::move(hook)});
  publish_hooks();
  return id;
}

// An unknown id changes nothing. A notify_write already under way has its own copy of the hook and
// may still call it after this returns.
void BusMemory::remove_hook(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
  publish_hooks();
}

// Callers hold mutex_. The store gets the complete list each time, not the difference.
void BusMemory::publish_hooks() {
  std::vector<PageStore::Range> ranges;
  for (const Hook& h : hooks_) ranges.push_back({h.space, h.addr, h.len});
  store_->hooks_changed(ranges);
}

void BusMemory::bus_write(uint8_t space, uint32_t addr, const void* data, size_t n) {
  // Stored first, so that a hook reads the new bytes.
  poke_bytes(space, addr, data, n);
  notify_write(space, addr, n);
}

// Also used alone, when another process has already put the data in the shared pages. The matching
// hooks are copied under the lock and called after it, so a hook may access this memory or change
// the hook list.
void BusMemory::notify_write(uint8_t space, uint32_t addr, size_t n) {
  std::vector<WriteHook> due;
  {
    std::lock_guard lock(mutex_);
    for (const Hook& h : hooks_) {
      if (h.space == space && overlaps(addr & addr_mask, n, h.addr, h.len)) due.push_back(h.fn);
    }
  }
  // A hook gets the whole write's address and size, not just the part inside its range.
  for (const WriteHook& fn : due) fn(space, addr & addr_mask, static_cast<uint32_t>(n));
}

// ----- SimBoard: set-up and board state -----

SimBoard::SimBoard() : SimBoard(StoreMaker{}) {}

SimBoard::SimBoard(const StoreMaker& make_store) {
  for (uint8_t n = 0; n < node_count; ++n) {
    // An empty maker selects the in-process page map.
    nodes_[n] =
        make_store ? std::make_unique<BusMemory>(make_store(n)) : std::make_unique<BusMemory>();
    BusMemory& m = *nodes_[n];
    m.poke16(board_area, window_space_code_word, default_window_space_code);
    // Each node starts with its link up and its CNC ready; tests take these away.
    m.poke16(board_registers, link_register_addr, link_up_bit | cnc_ready_bit);
    m.set_window16(0xd0002, 1);
    m.set_window16(session_word_offset, 1);
    // Node 0 gets base 0x300, node 1 0x320 and so on, further apart than the 16 ports node_of_port
    // gives a node.
    ports_[n].base = static_cast<uint16_t>(0x300 + 0x20 * n);
  }
}

SimBoard::~SimBoard() = default;

BusMemory& SimBoard::node(uint8_t n) {
  if (n >= node_count) throw std::out_of_range("SimBoard: node beyond 7");
  return *nodes_[n];
}

void SimBoard::install() {
  // shared_from_this needs the board to be owned by a shared_ptr; on any other board it throws.
  platform::install_device(device_name, shared_from_this());
  installed_ = true;
}

void SimBoard::uninstall() {
  // A board that was never installed leaves the installed device alone.
  if (!installed_) return;
  platform::install_device(device_name, nullptr);
  installed_ = false;
}

void SimBoard::set_link_register(uint8_t n, uint16_t value) {
  node(n).poke16(board_registers, link_register_addr, value);
}

uint16_t SimBoard::link_register(uint8_t n) {
  return node(n).peek16(board_registers, link_register_addr);
}

// Changes one bit and keeps the others, since link, ready and board error share one register: 0x5
// with bit 0x4 off gives 0x1.
static uint16_t with_bit(uint16_t word, uint16_t bit, bool on) {
  return static_cast<uint16_t>(on ? (word | bit) : (word & ~bit));
}

void SimBoard::set_link_up(uint8_t n, bool up) {
  set_link_register(n, with_bit(link_register(n), link_up_bit, up));
}

void SimBoard::set_cnc_ready(uint8_t n, bool ready) {
  set_link_register(n, with_bit(link_register(n), cnc_ready_bit, ready));
}

void SimBoard::set_board_error(uint8_t n, bool pending) {
  set_link_register(n, with_bit(link_register(n), board_error_bit, pending));
}

void SimBoard::set_window_space_code(uint8_t n, uint16_t code) {
  node(n).poke16(board_area, window_space_code_word, code);
}

uint16_t SimBoard::window_space_code(uint8_t n) {
  return node(n).peek16(board_area, window_space_code_word);
}

void SimBoard::set_status_word(uint8_t n, uint16_t value) {
  // The word's place follows the window space code: code 0x20 puts it at 0x204. Set the code
  // first, as a status written earlier stays at the old address.
  node(n).poke16(board_area, (uint32_t{window_space_code(n)} << 4) + 4, value);
}

void SimBoard::set_board_word(uint8_t n, uint32_t offset, uint16_t value) {
  node(n).poke16(board_area, offset, value);
}

void SimBoard::restart_cnc(uint8_t n) {
  // A restart shows only as a changed session word; it goes up by one and wraps from 0xffff to 0.
  node(n).set_window16(session_word_offset, static_cast<uint16_t>(session_word(n) + 1));
}

uint16_t SimBoard::session_word(uint8_t n) { return node(n).window16(session_word_offset); }

void SimBoard::set_port_base(uint8_t n, uint16_t base) {
  node(n);  // range check
  std::lock_guard lock(mutex_);
  ports_[n].base = base;
}

uint16_t SimBoard::port_base(uint8_t n) const {
  if (n >= node_count) throw std::out_of_range("SimBoard: node beyond 7");
  std::lock_guard lock(mutex_);
  return ports_[n].base;
}

bool SimBoard::lock_held(uint8_t n, uint32_t value) const {
  std::lock_guard lock(mutex_);
  auto found = driver_locks_.find({n, value});
  // A released lock keeps its map entry with count 0, so finding the entry is not enough.
  return found != driver_locks_.end() && found->second.count > 0;
}

// ----- fault hooks and log -----

void SimBoard::fail_control(uint32_t code, int count) {
  // A positive count fails that many calls, a negative one fails them until clear_faults, and 0
  // fails none.
  std::lock_guard lock(mutex_);
  failing_controls_[code] = count;
}

void SimBoard::fail_reads(int count) {
  std::lock_guard lock(mutex_);
  failing_reads_ = count;
}

void SimBoard::fail_writes(int count) {
  std::lock_guard lock(mutex_);
  failing_writes_ = count;
}

void SimBoard::set_all_ones(uint8_t n, uint8_t space, uint32_t addr, uint32_t len) {
  std::lock_guard lock(mutex_);
  all_ones_.push_back(AllOnes{n, space, addr & addr_mask, len});
}

void SimBoard::script_reads(uint8_t n, uint8_t space, uint32_t addr, uint32_t size,
                            std::vector<uint32_t> values) {
  std::lock_guard lock(mutex_);
  // A scripted value has 32 bits, so it covers four bytes at most.
  scripts_.push_back(
      Script{n, space, addr & addr_mask, std::min<uint32_t>(size, 4), std::move(values)});
}

void SimBoard::set_port_busy(uint8_t n, int status_reads) {
  node(n);  // range check
  std::lock_guard lock(mutex_);
  // The count goes down with each status read; a negative one stays busy until it is changed or
  // cleared.
  ports_[n].busy_reads = status_reads;
}

int SimBoard::port_busy(uint8_t n) const {
  std::lock_guard lock(mutex_);
  return ports_[n % node_count].busy_reads;
}

// Ends scripted failures only: link and error bits, status words, held driver locks and the log
// stay as they are.
void SimBoard::clear_faults() {
  std::lock_guard lock(mutex_);
  failing_controls_.clear();
  failing_reads_ = failing_writes_ = 0;
  all_ones_.clear();
  scripts_.clear();
  for (PortState& p : ports_) p.busy_reads = 0;
}

std::vector<SimBoard::Access> SimBoard::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void SimBoard::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void SimBoard::set_logging(bool on) {
  std::lock_guard lock(mutex_);
  logging_ = on;
}

uint64_t SimBoard::transfers() const {
  std::lock_guard lock(mutex_);
  return transfers_;
}

uint32_t SimBoard::interleaved_cycles() const {
  std::lock_guard lock(mutex_);
  return interleaved_;
}

// Callers hold mutex_. Turning logging off does not stop the transfer count.
void SimBoard::record(const Access& a) {
  if (logging_) log_.push_back(a);
}

// What a read of n bytes at (space, addr) of a node sees: memory, then the faults on top.
void SimBoard::fetch(uint8_t n, uint8_t space, uint32_t addr, uint8_t* out, uint32_t size) {
  addr &= addr_mask;
  nodes_[n]->peek_bytes(space, addr, out, size);
  // The board's own area and registers stay readable with the link down, so the library can still
  // find out that it is down.
  const bool cnc_space = space != board_area && space != board_registers;
  if (link_down_reads_all_ones && cnc_space && (link_register(n) & link_up_bit) == 0) {
    std::memset(out, 0xff, size);
    // Returns before the scripts, so a read with the link down uses up no scripted value.
    return;
  }
  for (Script& s : scripts_) {
    if (s.node != n || s.space != space || s.next >= s.values.size()) continue;
    if (!overlaps(addr, size, s.addr, s.size)) continue;
    // One overlapping read takes one value, however few of its bytes it covers. Once the values
    // run out, memory shows through again.
    const uint32_t v = s.values[s.next++];
    for (uint32_t i = 0; i < s.size; ++i) {
      const uint64_t at = uint64_t{s.addr} + i;
      // With 0x11223344 scripted at 0x100, a two-byte read at 0x102 gets 0x22 and 0x11.
      if (at >= addr && at < uint64_t{addr} + size)
        out[at - addr] = static_cast<uint8_t>(v >> (8 * i));
    }
  }
  // Applied after the scripts, so all-ones wins where both cover a byte.
  for (const AllOnes& f : all_ones_) {
    if (f.node != n || f.space != space) continue;
    for (uint32_t i = 0; i < size; ++i) {
      if (overlaps(addr + i, 1, f.addr, f.len)) out[i] = 0xff;
    }
  }
}

// ----- platform::Device: reads and writes -----

bool SimBoard::read(uint64_t position, void* data, uint32_t size) {
  // The node is in the high 32 bits, the space in bits 24 to 31 and the address below: 0x102000010
  // is node 1, space 2, address 0x10.
  const uint32_t high = static_cast<uint32_t>(position >> 32);
  const uint32_t bus = static_cast<uint32_t>(position);
  const uint8_t space = static_cast<uint8_t>(bus >> 24);
  const uint32_t addr = bus & addr_mask;
  auto* out = static_cast<uint8_t*>(data);
  std::lock_guard lock(mutex_);
  ++transfers_;
  // 0xff stands in the log for a position that names no node.
  const uint8_t n = high < node_count ? static_cast<uint8_t>(high) : 0xff;
  bool ok = n != 0xff;
  // Counted down even when the node is out of range. A failed read leaves the caller's buffer
  // alone and is logged with value 0.
  if (failing_reads_ > 0) {
    --failing_reads_;
    ok = false;
  }
  if (ok) fetch(n, space, addr, out, size);
  record(Access{Access::Kind::Read, n, space, addr, size, ok ? low_bytes(out, size) : 0, false,
                std::this_thread::get_id()});
  return ok;
}

bool SimBoard::write(uint64_t position, const void* data, uint32_t size) {
  const uint32_t high = static_cast<uint32_t>(position >> 32);
  const uint32_t bus = static_cast<uint32_t>(position);
  const uint8_t space = static_cast<uint8_t>(bus >> 24);
  const uint32_t addr = bus & addr_mask;
  const uint8_t n = high < node_count ? static_cast<uint8_t>(high) : 0xff;
  bool ok = n != 0xff;
  {
    std::lock_guard lock(mutex_);
    ++transfers_;
    if (failing_writes_ > 0) {
      --failing_writes_;
      ok = false;
    }
    // Logged before the write is done and even if it fails, so the entry comes ahead of whatever
    // the hooks cause.
    record(Access{Access::Kind::Write, n, space, addr, size,
                  low_bytes(static_cast<const uint8_t*>(data), size), false,
                  std::this_thread::get_id()});
  }
  // Outside the lock: a hook may call back into the board, whose mutex is not recursive.
  if (ok) nodes_[n]->bus_write(space, addr, data, size);
  return ok;
}

// ----- platform::Device: control calls -----

bool SimBoard::driver_lock_call(uint32_t code, const void* in, uint32_t in_size,
                                std::unique_lock<std::mutex>& lock) {
  platform::board_protocol::lock_call call;
  if (!platform::board_protocol::decode_lock_call(in, in_size, call)) return false;
  const uint32_t n = call.node;
  const uint32_t value = call.value;
  if (n >= node_count) return false;
  const auto self = std::this_thread::get_id();
  DriverLock& l = driver_locks_[{static_cast<uint8_t>(n), value}];
  if (code == w9x_lock) {
    // The wait gives up mutex_, so other threads can use the board and release the lock. The owner
    // passes straight through and only raises the count.
    lock_released_.wait(lock, [&] { return l.count == 0 || l.owner == self; });
    l.owner = self;
    ++l.count;
  } else {
    // An unlock by a thread that does not own the lock changes nothing, yet the call succeeds.
    if (l.count == 0 || l.owner != self) return true;
    // Waiters for every node and value share one condition, so all are woken and each checks its
    // own lock.
    if (--l.count == 0) lock_released_.notify_all();
  }
  return true;
}

bool SimBoard::control(uint32_t code, const void* in, uint32_t in_size, void* out,
                       uint32_t out_size, uint32_t* returned) {
  std::unique_lock lock(mutex_);
  // Logged ahead of the checks, so refused and failed calls show up too.
  record(Access{Access::Kind::Control, 0, 0, code, in_size, first_word(in, in_size), false,
                std::this_thread::get_id()});
  if (returned != nullptr) *returned = 0;
  auto failing = failing_controls_.find(code);
  if (failing != failing_controls_.end() && failing->second != 0) {
    // Only positive counts run down; a negative one keeps failing.
    if (failing->second > 0) --failing->second;
    return false;
  }
  if (in == nullptr && in_size != 0) return false;

  // Queries: a 4-byte node in, a 4-byte answer out.
  auto answer = [&](int32_t value) {
    if (in_size != 4 || out == nullptr || out_size < 4) return false;
    // Every query is refused for a node that does not exist, even where the answer is the same for
    // all nodes.
    if (first_word(in, in_size) >= node_count) return false;
    std::memcpy(out, &value, 4);
    if (returned != nullptr) *returned = 4;
    return true;
  };
  // The port table is indexed before answer() can refuse the node, so the index is capped: node
  // 200 looks at entry 7 and the call still fails.
  const uint8_t query_node = static_cast<uint8_t>(std::min<uint32_t>(first_word(in, in_size), 7));
  switch (code) {
    case nt_check_driver:
    case w9x_check_driver:
      return answer(driver_status);
    case nt_board_type:
    case w9x_board_type:
      return answer(board_type);
    case nt_port_base:
    case w9x_port_base:
      return answer(ports_[query_node].base);
    case w9x_driver_level:
      return answer(driver_level);
    case nt_read_screen:
    case w9x_read_screen:
      return answer(static_cast<int32_t>(screen));
    case nt_select_screen:
    case w9x_select_screen:
      // The four bytes are the screen here, not a node, and no output is returned.
      if (in_size != 4) return false;
      screen = first_word(in, in_size);
      return true;
    case w9x_lock:
    case w9x_unlock:
      // May block; it gets the lock object itself so that the wait can release it.
      return driver_lock_call(code, in, in_size, lock);
    default:
      return false;
  }
}

// ----- platform::Device: the port protocol -----

int SimBoard::node_of_port(uint16_t port) const {
  for (int n = 0; n < node_count; ++n) {
    // The first node wins if set_port_base made two ranges overlap.
    if (port >= ports_[n].base && port < ports_[n].base + 16) return n;
  }
  return -1;
}

void SimBoard::note_port_use(PortState& p) {
  // Counts a port access by another thread inside an open cycle. It only observes: the access goes
  // ahead.
  if (p.cycle_open && p.cycle_thread != std::this_thread::get_id()) ++interleaved_;
}

uint32_t SimBoard::port_in(uint16_t port, int width) {
  uint32_t value = 0xffffffffu;  // nothing answers: the bus floats high
  {
    std::lock_guard lock(mutex_);
    const int n = node_of_port(port);
    if (n >= 0) {
      PortState& p = ports_[n];
      note_port_use(p);
      const uint16_t reg = static_cast<uint16_t>(port - p.base);
      if (reg == 9) {
        const bool alive = (link_register(static_cast<uint8_t>(n)) & link_up_bit) != 0;
        bool busy = p.busy_reads != 0;
        if (p.busy_reads > 0) --p.busy_reads;
        // With the link up and two busy reads set, successive status reads give 0xc0, 0xc0 and
        // 0x40.
        value = (alive ? 0x40u : 0u) | (busy ? 0x80u : 0u);
      } else if (reg == 0) {
        value = p.data;
        p.cycle_open = false;  // the data read ends a read cycle
      } else {
        value = 0;
      }
    }
    // A two-byte read of a port without a node gives 0xffff. Width 4 is left out because a shift
    // by 32 bits is undefined.
    if (width < 4) value &= (1u << (8 * width)) - 1;
    record(Access{Access::Kind::PortIn, static_cast<uint8_t>(n < 0 ? 0xff : n), 0, port,
                  static_cast<uint32_t>(width), value, false, std::this_thread::get_id()});
  }
  // Yielding after the lock is released invites other threads in between the steps of a cycle,
  // which makes missing locking in the caller show in interleaved_.
  if (yield_in_port_cycles) std::this_thread::yield();
  return value;
}

void SimBoard::port_out(uint16_t port, int width, uint32_t value) {
  if (width < 4) value &= (1u << (8 * width)) - 1;
  // A write is only gathered under the lock and carried out after it, because its hooks may come
  // back to the board.
  int write_node = -1;
  uint8_t write_space = 0;
  uint32_t write_addr = 0;
  uint32_t write_size = 0;
  uint8_t write_data[4] = {};
  {
    std::lock_guard lock(mutex_);
    const int n = node_of_port(port);
    record(Access{Access::Kind::PortOut, static_cast<uint8_t>(n < 0 ? 0xff : n), 0, port,
                  static_cast<uint32_t>(width), value, false, std::this_thread::get_id()});
    if (n >= 0) {
      PortState& p = ports_[n];
      note_port_use(p);
      const uint16_t reg = static_cast<uint16_t>(port - p.base);
      if (reg == 0 || reg == 4) {
        // Data and address may come in either order; the first one opens the cycle and names its
        // thread.
        if (!p.cycle_open) {
          p.cycle_open = true;
          p.cycle_thread = std::this_thread::get_id();
        }
        (reg == 0 ? p.data : p.address) = value;
      } else if (reg == 8) {
        const uint32_t size = value & 0x07;
        const uint8_t space = static_cast<uint8_t>(p.address >> 24);
        const uint32_t addr = p.address & addr_mask;
        // The low three bits are the size and 0x80 means read: 0x84 reads four bytes, 0x02 writes
        // two. A command with other bits, such as 0x12, is ignored.
        if ((size == 1 || size == 2 || size == 4) && (value & 0x7f) == size) {
          ++transfers_;
          if (value & 0x80) {  // read: the data port answers it
            uint8_t b[4] = {};
            fetch(static_cast<uint8_t>(n), space, addr, b, size);
            // The cycle stays open until the data port is read, so another thread's access before
            // then counts as interleaved.
            p.data = low_bytes(b, size);
            record(Access{Access::Kind::Read, static_cast<uint8_t>(n), space, addr, size, p.data,
                          true, std::this_thread::get_id()});
          } else {  // write: done now
            for (uint32_t i = 0; i < size; ++i)
              write_data[i] = static_cast<uint8_t>(p.data >> (8 * i));
            write_node = n;
            write_space = space;
            write_addr = addr;
            write_size = size;
            // A write has no data to collect, so its cycle ends with the command.
            p.cycle_open = false;
            record(Access{Access::Kind::Write, static_cast<uint8_t>(n), space, addr, size, p.data,
                          true, std::this_thread::get_id()});
          }
        }
      }
    }
  }
  if (write_node >= 0)
    nodes_[write_node]->bus_write(write_space, write_addr, write_data, write_size);
  if (yield_in_port_cycles) std::this_thread::yield();
}

}  // namespace kelvo::sim
