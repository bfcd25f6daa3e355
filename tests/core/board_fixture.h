// A simulated board installed and opened as the process's device, and a zeroed connection of
// node 0 made current with what an open would have copied in (window space code, session word,
// path 1, port base). Everything is cleared after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/errors.h"
#include "core/process.h"
#include "platform/platform.h"
#include "sim/sim_board.h"

namespace kelvo::testing {

enum class Transport { device, ports };

inline std::ostream& operator<<(std::ostream& os, Transport t) {
  return os << (t == Transport::device ? "device" : "ports");
}

// One bus access of the board's log: a read ('R') or write ('W') of size bytes.
struct BusAccess {
  char kind;
  uint8_t space;
  uint32_t addr;
  uint32_t size;
  bool operator==(const BusAccess&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const BusAccess& a) {
  return os << a.kind << "(" << std::hex << "0x" << int{a.space} << ", 0x" << a.addr << ", "
            << std::dec << a.size << ")";
}

class BoardFixture {
 protected:
  void attach(Transport transport) {
    board = std::make_shared<sim::SimBoard>();
    board->install();
    core::process().device = platform::open_device(sim::SimBoard::device_name);
    core::process().platform_nt = transport == Transport::device;
    core::process().board_type = 2;
    conn = std::make_unique<core::connection>();
    conn->current_path = 1;
    conn->window_space_code = board->window_space_code(0);
    conn->session_word = board->session_word(0);
    conn->port_base = board->port_base(0);
    core::set_current_connection(conn.get());
  }

  void detach() {
    core::set_current_connection(nullptr);
    core::process().device.reset();
    core::process().platform_nt = true;
    core::process().board_type = 0;
    core::reset_bus_config();
    board->uninstall();
  }

  // As inside an exported call: a raised error has a return point to go to.
  void enter_call() { conn->return_point = &call; }

  // The reads and writes the board saw, whichever transport made them.
  std::vector<BusAccess> bus_accesses() const {
    std::vector<BusAccess> out;
    for (const auto& a : board->log()) {
      if (a.kind == sim::SimBoard::Access::Kind::Read)
        out.push_back({'R', a.space, a.addr, a.size});
      if (a.kind == sim::SimBoard::Access::Kind::Write)
        out.push_back({'W', a.space, a.addr, a.size});
    }
    return out;
  }

  // Reads of the link register: the trace of a link check on the board.
  int link_register_reads() const {
    int n = 0;
    for (const auto& a : bus_accesses()) {
      n += a.kind == 'R' && a.space == sim::board_registers && a.addr == sim::link_register_addr;
    }
    return n;
  }

  std::shared_ptr<sim::SimBoard> board;
  std::unique_ptr<core::connection> conn;  // value-initialised: all zeros
  core::call_context call{};
};

class BoardTest : public ::testing::Test, public BoardFixture {
 protected:
  void SetUp() override { attach(Transport::device); }
  void TearDown() override { detach(); }
};

// The same test over both transports.
class TransportTest : public ::testing::TestWithParam<Transport>, public BoardFixture {
 protected:
  void SetUp() override { attach(GetParam()); }
  void TearDown() override { detach(); }
};

inline std::string transport_name(const ::testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::device ? "Device" : "Ports";
}

}  // namespace kelvo::testing
