// The FROM calls against the simulated CNC's backup mailbox: the loader machine with its FROM
// modules (or the modules a test states), the CNC side installed on the node's memory, a handle
// open, sleeps on the fake clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/engines.h"
#include "kelvo32.h"
#include "programs/backup_state.h"
#include "sim/backup_data.h"
#include "sim/cnc_layout.h"
#include "sim/from_handlers.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {

namespace fl = sim::from_layout;

class FromTest : public core::test::OpenTest {
 protected:
  void SetUp() override {
    OpenTest::SetUp();
    core::reset_engine_config();
  }
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    h_ = 0;
    from_.reset();
    OpenTest::TearDown();
  }

  // The loader machine, changed by `change` before it is built.
  void open(const std::function<void(sim::Machine&)>& change = {}) {
    sim::Machine m = sim::make_machine(sim::Preset::loader);
    if (change) change(m);
    install(m.build());
    from_ = sim::install_from_handlers(mem(), m.from_modules);
    h_ = open_handle();
    ASSERT_NE(h_, 0);
    board_->clear_log();
  }

  sim::BusMemory& mem() { return board_->node(0); }
  core::connection& conn() { return *connection_of(h_); }
  uint16_t detail() { return conn().detail_words[0]; }
  uint16_t detail2() { return conn().detail_words[1]; }
  const backup_state& state() { return backup_of(conn()); }
  uint32_t now() { return clock_.tick_ms(); }

  // Library writes into the mailbox since the last clear of the log.
  size_t mailbox_writes() {
    size_t n = 0;
    const uint32_t first = sim::window_base + fl::mailbox;
    for (const sim::SimBoard::Access& a : board_->log())
      n += a.kind == sim::SimBoard::Access::Kind::Write && a.space == sim::window_space &&
                   a.addr + a.size > first && a.addr < first + fl::mailbox_size
               ? 1
               : 0;
    return n;
  }

  std::shared_ptr<sim::FromCnc> from_;
  uint16_t h_ = 0;
};

// A module of `n` one-page files FILE0000, FILE0001, ...
inline sim::FromModule module_of(uint8_t id, uint8_t slot, int n) {
  sim::FromModule m{.id = id, .slot = slot, .ident = "TESTFROM"};
  for (int i = 0; i < n; ++i) {
    std::string name = std::to_string(10000 + i).substr(1);
    m.files.push_back({.name = "FILE" + name, .pages = 1, .attribute = static_cast<uint16_t>(i)});
  }
  return m;
}

}  // namespace kelvo::programs::test
