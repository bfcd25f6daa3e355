#include "core/bus.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "core/connection.h"
#include "core/current.h"
#include "core/fields.h"
#include "core/link.h"
#include "core/process.h"

namespace kelvo::core {

// Values cross the bus in the PC's byte order, which the element reads copy as they are.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr uint32_t code_check_driver[2] = {1, 0x9c406004};  // [second family, first family]
constexpr uint32_t code_board_type[2] = {2, 0x9c406008};
constexpr uint32_t code_port_base[2] = {4, 0x9c406010};
constexpr uint32_t code_read_screen[2] = {8, 0x9c406020};
constexpr uint32_t code_select_screen[2] = {9, 0x9c402024};
constexpr uint32_t code_driver_level = 3;  // second family only

// Ports of the board, from its port base.
constexpr uint16_t port_data = 0;
constexpr uint16_t port_address = 4;
constexpr uint16_t port_command = 8;
constexpr uint16_t port_status = 9;
constexpr uint32_t status_alive = 0x40;
constexpr uint32_t status_busy = 0x80;
constexpr uint32_t command_read = 0x80;  // | width; a write command is the width alone
constexpr uint32_t highest_port_base = 0xffff - port_status;

bus_settings settings;

int family() { return process().platform_nt ? 1 : 0; }

uint32_t current_node() {
  const connection* c = current_connection();
  return c != nullptr ? c->node : 0;
}

uint16_t current_port_base() {
  const connection* c = current_connection();
  return c != nullptr ? c->port_base : 0;
}

uint64_t position(uint32_t bus_address) { return (uint64_t{current_node()} << 32) | bus_address; }

uint32_t all_ones(uint32_t width) { return width == 4 ? 0xffffffffu : (1u << (8 * width)) - 1; }

bool looks_lost(uint32_t v, uint32_t width) {
  if (width == 4) return (v & 0xffff) == 0xffff || (v >> 16) == 0xffff;
  return v == all_ones(width);
}

// One port cycle must not meet another thread's cycle on the same board: address, command and
// data share the board's latches. Each board (device and port base) has a mutex of its own, so
// that the users of two boards never wait for each other. The mutexes live as long as the
// process; a board is looked up once per thread while the thread keeps using it.
std::mutex& port_mutex(const platform::Device* device, uint16_t base) {
  using board_key = std::pair<const platform::Device*, uint16_t>;
  struct last_board {
    board_key key{nullptr, 0};
    std::mutex* mutex = nullptr;
  };
  thread_local last_board last;
  const board_key key{device, base};
  if (last.mutex != nullptr && last.key == key) return *last.mutex;
  static std::mutex boards_lock;
  static auto* boards = new std::map<board_key, std::unique_ptr<std::mutex>>;  // never freed
  std::lock_guard guard(boards_lock);
  std::unique_ptr<std::mutex>& m = (*boards)[key];
  if (m == nullptr) m = std::make_unique<std::mutex>();
  last = {key, m.get()};
  return *m;
}

// Waits until the board is not busy. A clear alive bit hands over to link_lost (which ends the
// call when the link is really lost, else polling goes on). A board that stays busy beyond the
// bound ends the call in progress with the link code (port_stays_busy); outside a call the
// cycle is given up (false).
bool wait_not_busy(platform::Device& device, uint16_t base) {
  const uint32_t limit = settings.port_busy_polls.load(std::memory_order_relaxed);
  for (uint32_t polls = 0;; ++polls) {
    const uint32_t status = device.port_in(static_cast<uint16_t>(base + port_status), 1);
    if ((status & status_alive) == 0) link_lost();
    if ((status & status_busy) == 0) return true;
    if (polls >= limit) {
      port_stays_busy();
      return false;
    }
  }
}

bool port_read(uint32_t bus_address, uint32_t width, uint32_t& v) {
  platform::Device* device = process().device.get();
  if (device == nullptr) return false;
  const uint16_t base = current_port_base();
  std::lock_guard cycle(port_mutex(device, base));
  if (!wait_not_busy(*device, base)) return false;
  device->port_out(static_cast<uint16_t>(base + port_address), 4, bus_address);
  device->port_out(static_cast<uint16_t>(base + port_command), 1, command_read | width);
  if (!wait_not_busy(*device, base)) return false;
  v = device->port_in(static_cast<uint16_t>(base + port_data), static_cast<int>(width)) &
      all_ones(width);
  return true;
}

void port_write(uint32_t bus_address, uint32_t width, uint32_t v) {
  platform::Device* device = process().device.get();
  if (device == nullptr) return;
  const uint16_t base = current_port_base();
  std::lock_guard cycle(port_mutex(device, base));
  if (!wait_not_busy(*device, base)) return;
  device->port_out(static_cast<uint16_t>(base + port_data), static_cast<int>(width), v);
  device->port_out(static_cast<uint16_t>(base + port_address), 4, bus_address);
  device->port_out(static_cast<uint16_t>(base + port_command), 1, width);
}

// One aligned piece of 1, 2 or 4 bytes. A failed transfer reads as all ones.
uint32_t read_piece(uint16_t space, uint32_t addr, uint32_t width, bool check) {
  const uint32_t bus_address = map_bus_address(space, addr);
  uint32_t v = all_ones(width);
  if (process().platform_nt) {
    uint8_t bytes[4];
    driver_read(width, bus_address, bytes);
    v = 0;
    std::memcpy(&v, bytes, width);
  } else if (!port_read(bus_address, width, v)) {
    v = all_ones(width);
  }
  if (check && looks_lost(v, width)) check_all_ones();
  return v;
}

void write_piece(uint16_t space, uint32_t addr, uint32_t width, uint32_t v) {
  const uint32_t bus_address = map_bus_address(space, addr);
  if (process().platform_nt) {
    driver_write(width, bus_address, &v);
  } else {
    port_write(bus_address, width, v);
  }
}

uint16_t read_word(uint16_t space, uint32_t addr, bool check) {
  if (addr & 1) {
    const uint32_t lo = read_piece(space, addr, 1, check);
    const uint32_t hi = read_piece(space, addr + 1, 1, check);
    return static_cast<uint16_t>(lo | (hi << 8));
  }
  return static_cast<uint16_t>(read_piece(space, addr, 2, check));
}

uint32_t read_long(uint16_t space, uint32_t addr, bool check) {
  if (addr & 1) {
    const uint32_t b0 = read_piece(space, addr, 1, check);
    const uint32_t mid = read_piece(space, addr + 1, 2, check);
    const uint32_t b3 = read_piece(space, addr + 3, 1, check);
    return b0 | (mid << 8) | (b3 << 24);
  }
  if (addr & 2) {
    const uint32_t lo = read_piece(space, addr, 2, check);
    const uint32_t hi = read_piece(space, addr + 2, 2, check);
    return lo | (hi << 16);
  }
  return read_piece(space, addr, 4, check);
}

stable_reading read_flag_and_long(uint16_t space, uint32_t addr) {
  const uint8_t flag = bus_read_byte(space, addr);
  return stable_reading{flag, bus_read_long(space, addr + 1)};
}

}  // namespace

bus_settings& bus_config() { return settings; }

void reset_bus_config() {
  const bus_settings defaults;
  settings.port_busy_polls = defaults.port_busy_polls.load();
  settings.stable_reads = defaults.stable_reads.load();
}

uint32_t map_bus_address(uint16_t space, uint32_t addr) {
  uint32_t folded = space;
  if (addr >= 0x1000000 && addr < 0x2000000) {
    folded += 0x90;
  } else if (addr >= 0x2000000 && addr < 0x3000000) {
    folded += 0xa0;
  }
  return ((folded & 0xff) << 24) | (addr & 0xffffff);
}

bool driver_read(uint32_t count, uint32_t bus_address, void* buffer) {
  platform::Device* device = process().device.get();
  const bool ok = device != nullptr && device->read(position(bus_address), buffer, count);
  if (!ok) std::memset(buffer, 0xff, count);
  return ok;
}

bool driver_write(uint32_t count, uint32_t bus_address, const void* buffer) {
  platform::Device* device = process().device.get();
  return device != nullptr && device->write(position(bus_address), buffer, count);
}

int32_t driver_query(uint32_t code) {
  platform::Device* device = process().device.get();
  const uint32_t in = current_node();
  int32_t out = 0;
  uint32_t returned = 0;
  if (device == nullptr || !device->control(code, &in, sizeof in, &out, sizeof out, &returned))
    return -2;
  return out;
}

int32_t driver_send(uint32_t code, uint32_t value) {
  platform::Device* device = process().device.get();
  uint32_t returned = 0;
  if (device == nullptr || !device->control(code, &value, sizeof value, nullptr, 0, &returned))
    return -2;
  return static_cast<int32_t>(value);
}

int32_t driver_send_node(uint32_t code, uint32_t value) {
  platform::Device* device = process().device.get();
  const uint32_t in[3] = {current_node(), value >> 8, value & 0xff};
  uint32_t returned = 0;
  if (device == nullptr || !device->control(code, in, sizeof in, nullptr, 0, &returned)) return -2;
  return static_cast<int32_t>(value);
}

int32_t check_driver() { return driver_query(code_check_driver[family()]); }
int32_t query_board_type() { return driver_query(code_board_type[family()]); }
int32_t query_port_base() { return driver_query(code_port_base[family()]); }
int32_t driver_level() { return driver_query(code_driver_level); }
int32_t read_current_screen() { return driver_query(code_read_screen[family()]); }
int32_t select_screen(uint32_t screen) { return driver_send(code_select_screen[family()], screen); }

int32_t load_port_base() {
  const int32_t base = query_port_base();
  if (base < 0) return base;
  // The board's ports run to base + 9; a base that leaves no room for them is a driver failure.
  if (static_cast<uint32_t>(base) > highest_port_base) return -2;
  if (connection* c = current_connection()) c->port_base = static_cast<uint16_t>(base);
  return base;
}

uint8_t bus_read_byte(uint16_t space, uint32_t addr) {
  return static_cast<uint8_t>(read_piece(space, addr, 1, true));
}

uint16_t bus_read_word(uint16_t space, uint32_t addr) { return read_word(space, addr, true); }

uint32_t bus_read_long(uint16_t space, uint32_t addr) { return read_long(space, addr, true); }

uint16_t bus_read_word_unchecked(uint16_t space, uint32_t addr) {
  return read_word(space, addr, false);
}

void bus_write_byte(uint16_t space, uint32_t addr, uint8_t v) { write_piece(space, addr, 1, v); }

void bus_write_word(uint16_t space, uint32_t addr, uint16_t v) {
  if (addr & 1) {
    write_piece(space, addr, 1, v & 0xff);
    write_piece(space, addr + 1, 1, v >> 8);
    return;
  }
  write_piece(space, addr, 2, v);
}

void bus_write_long(uint16_t space, uint32_t addr, uint32_t v) {
  if (addr & 1) {
    write_piece(space, addr, 1, v & 0xff);
    write_piece(space, addr + 1, 2, (v >> 8) & 0xffff);
    write_piece(space, addr + 3, 1, v >> 24);
    return;
  }
  if (addr & 2) {
    write_piece(space, addr, 2, v & 0xffff);
    write_piece(space, addr + 2, 2, v >> 16);
    return;
  }
  write_piece(space, addr, 4, v);
}

void bus_read_bytes(uint16_t space, uint32_t addr, void* dst, uint32_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  for (uint32_t i = 0; i < n; ++i) out[i] = bus_read_byte(space, addr + i);
}

void bus_read_words(uint16_t space, uint32_t addr, void* dst, uint32_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  for (uint32_t i = 0; i < n; ++i) {
    put_field(out, 2 * i, bus_read_word(space, addr + 2 * i));
  }
}

void bus_read_longs(uint16_t space, uint32_t addr, void* dst, uint32_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  for (uint32_t i = 0; i < n; ++i) {
    put_field(out, 4 * i, bus_read_long(space, addr + 4 * i));
  }
}

void bus_write_bytes(uint16_t space, uint32_t addr, const void* src, uint32_t n) {
  const auto* in = static_cast<const uint8_t*>(src);
  for (uint32_t i = 0; i < n; ++i) bus_write_byte(space, addr + i, in[i]);
}

void bus_read_block(uint16_t space, uint32_t addr, void* dst, uint32_t n) {
  if (n == 0) return;
  if (!process().platform_nt) {
    bus_read_bytes(space, addr, dst, n);
    return;
  }
  driver_read(n, map_bus_address(space, addr), dst);
  const auto* bytes = static_cast<const uint8_t*>(dst);
  if (std::find(bytes, bytes + n, 0xff) != bytes + n) check_all_ones();
}

void bus_write_block(uint16_t space, uint32_t addr, const void* src, uint32_t n) {
  if (n == 0) return;
  if (!process().platform_nt) {
    bus_write_bytes(space, addr, src, n);
    return;
  }
  driver_write(n, map_bus_address(space, addr), src);
}

stable_reading bus_read_stable(uint16_t space, uint32_t addr) {
  const uint32_t limit =
      std::max<uint32_t>(2, settings.stable_reads.load(std::memory_order_relaxed));
  stable_reading last = read_flag_and_long(space, addr);
  for (uint32_t readings = 1; readings < limit; ++readings) {
    const stable_reading next = read_flag_and_long(space, addr);
    if (next == last) return next;
    last = next;
  }
  return last;
}

}  // namespace kelvo::core
