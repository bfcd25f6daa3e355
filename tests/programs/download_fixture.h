// A simulated CNC with program memory and the CNC side of the download, verify and MDI-program
// jobs, the library attached with a handle open on it: the fixture of the transfer tests. A test
// states the programs the CNC holds and the consumer's options, opens, runs the calls and looks
// at what the CNC took from the download ring and what it answered.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/locks.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/download_handlers.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {

class DownloadTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    if (h != 0) {
      if (connection_of(h)->download_active != 0) {
        cnc->set_options({});
        cnc_dwnend(h);
      }
      cnc_freelibhndl(h);
    }
    cnc.reset();
    server.reset();
    core::test::OpenTest::TearDown();
  }

  // Builds program memory and the option byte, writes the CNC to node 0, serves it and opens.
  void open() {
    sim::ParamBuilder params(image, 1);
    params.add({.number = 9968, .type = 0, .values = {1}});
    params.build();
    sim::ProgramBuilder builder(image, 1);
    builder.byte_coding(byte_coding);
    for (const sim::ProgramSpec& p : programs) builder.add(p);
    builder.build();
    install(image);
    server = std::make_unique<sim::CncServer>(*board_, image);
    cnc = sim::install_download_handlers(*server, mem(), {{1, programs}});
    h = open_handle();
    ASSERT_NE(h, 0);
  }

  // The CNC's consumer of the download ring: held, slowed to a record per k doorbells, or
  // answering every job at its start.
  void hold() {
    options_with([](sim::DownloadOptions& o) { o.held = true; });
  }
  void slow(uint32_t k) {
    options_with([k](sim::DownloadOptions& o) { o.take_every = k; });
  }
  void early(uint16_t status) {
    options_with([status](sim::DownloadOptions& o) { o.early_status = status; });
  }
  template <class F>
  void options_with(F&& change) {
    sim::DownloadOptions o = cnc->options();
    change(o);
    cnc->set_options(o);
  }

  sim::BusMemory& mem() { return board_->node(0); }
  sim::RingView download_ring() { return image.path(1).ring_view(mem(), sim::channel::download); }
  sim::RingView response_ring() { return image.path(1).ring_view(mem(), sim::channel::response); }
  bool transfer_open() { return connection_of(h)->download_active != 0; }
  // This thread's count on the download lock of the handle's path.
  int download_lock_count() {
    return with_connection(h, [] { return core::held_count(core::download_channel); });
  }
  // The records the CNC took in its last job.
  std::vector<std::string> records() {
    std::vector<std::string> out;
    if (auto job = cnc->last_job(1)) {
      for (const auto& r : job->records) out.emplace_back(r.begin(), r.end());
    }
    return out;
  }
  uint32_t now() { return clock_.tick_ms(); }

  sim::CncImage image = sim::CncImage::mill();
  std::vector<sim::ProgramSpec> programs;
  bool byte_coding = false;
  std::unique_ptr<sim::CncServer> server;
  std::shared_ptr<sim::DownloadCnc> cnc;
  uint16_t h = 0;
};

}  // namespace kelvo::programs::test
