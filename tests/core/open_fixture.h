// The library attached to a simulated board that holds a CNC image, with the real handle open:
// the fixture of the open, path and detail-code tests. The per-node caches start empty in every
// test, and sleeps run on a fake clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "core/connection.h"
#include "core/current.h"
#include "core/handles.h"
#include "core/param_cache.h"
#include "core/path_cache.h"
#include "core/program_memory.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "tests/core/attached_fixture.h"

namespace kelvo::core::test {

inline void forget_node_caches() {
  reset_path_caches();
  clear_param_caches();
  reset_program_edit_counters();
}

class OpenTest : public AttachedTest {
 protected:
  void SetUp() override {
    platform::set_clock(&clock_);
    AttachedTest::SetUp();
    reset_open_steps();  // the real steps
    forget_node_caches();
  }
  void TearDown() override {
    AttachedTest::TearDown();
    forget_node_caches();
    platform::set_clock(nullptr);
  }

  // Writes the image to the node's board.
  void install(const sim::CncImage& image, uint8_t node = 0) { image.write_to(board_->node(node)); }
  // Writes the image and opens a handle of the node; fails the test when the open fails.
  uint16_t open_on(const sim::CncImage& image, uint8_t node = 0) {
    install(image, node);
    return open_handle(node);
  }
  // Runs `read` with the handle's connection current, as a call of that handle would.
  template <class F>
  auto with_connection(uint16_t h, F&& read) {
    set_current_connection(connection_of(h));
    return read();
  }

  platform::FakeClock clock_;
};

}  // namespace kelvo::core::test
