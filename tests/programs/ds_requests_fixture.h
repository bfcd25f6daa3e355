// The mill with its data server, the disk of transfer channel 1 and the CNC's side of the
// program transfers it carries out itself (sim/ds_requests_handlers.h), on the fake clock whose
// sleeps also let the simulated data server and CNC end their timed work.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/current.h"
#include "core/engines.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_handlers.h"
#include "sim/ds_channel_handlers.h"
#include "sim/ds_requests_handlers.h"
#include "sim/presets.h"
#include "sim/program_store.h"
#include "tests/core/open_fixture.h"
#include "tests/programs/serving_clock.h"

namespace kelvo::programs::test {

class DsRequestsTest : public core::test::OpenTest {
 protected:
  void SetUp() override {
    OpenTest::SetUp();
    core::reset_engine_config();
    platform::set_clock(&serving_);
  }
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    requests_.reset();
    disk_.reset();
    ds_.reset();
    server_.reset();
    core::reset_engine_config();
    OpenTest::TearDown();
  }

  // Opens a handle on the preset; `machine` changes its declarations, `image` the built image.
  void open(sim::Preset preset = sim::Preset::mill,
            const std::function<void(sim::Machine&)>& machine = {},
            const std::function<void(sim::CncImage&)>& image = {}) {
    sim::Machine m = sim::make_machine(preset);
    if (machine) machine(m);
    sim::CncImage cnc = m.build();
    if (image) image(cnc);
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    ds_ = sim::install_data_server_handlers(*server_, mem());
    if (ds_ != nullptr) {
      disk_ = sim::install_ds_channel_handlers(*ds_, mem());
      put_disk_file("O1000", "%\nO1000(DISK PART)\nG90G54G00X0Y0\nM30\n%\n");
      requests_ = sim::install_ds_request_handlers(*server_, mem(), ds_, disk_);
      serving_.after_sleep = [this] {
        ds_->serve();
        requests_->serve();
      };
    }
    h_ = open_handle();
    ASSERT_NE(h_, 0);
    server_->clear_log();  // what the open asked
  }
  // 8-digit program numbers (parameter 9964 bit 6).
  static void eight_digit(sim::Machine& m) {
    m.path(1).set_param({.number = 9964, .type = 0, .values = {0x40}});
  }

  sim::BusMemory& mem() { return board_->node(0); }
  uint16_t detail() { return connection_of(h_)->detail_words[0]; }
  void set_detail(uint16_t v) { connection_of(h_)->detail_words[0] = v; }
  sim::ProgramStore store() { return sim::ProgramStore(mem(), 1); }
  void put_disk_file(const std::string& name, const std::string& text) {
    disk_->put_file(name, {text.begin(), text.end()});
  }
  std::vector<sim::ReceivedRequest> log_of(uint16_t code) { return server_->log_of(code); }
  // The transfer codes the library wrote into channel 1's transfer word.
  std::vector<uint16_t> channel_codes() {
    std::vector<uint16_t> codes;
    for (const sim::ReceivedCommand& c : ds_->log(sim::data_server::transfer_command))
      codes.push_back(c.code);
    return codes;
  }
  void set_mode_byte(uint8_t v) {
    const sim::DirectoryEntry e = ds_->layout().mode;
    mem().poke8(static_cast<uint8_t>(e.space), e.address, v);
  }
  uint32_t now() { return clock_.tick_ms(); }

  ServingClock serving_{clock_};
  std::unique_ptr<sim::CncServer> server_;
  std::shared_ptr<sim::DataServerCnc> ds_;
  std::shared_ptr<sim::DsChannelHandlers> disk_;
  std::shared_ptr<sim::DsRequestsCnc> requests_;
  uint16_t h_ = 0;
};

}  // namespace kelvo::programs::test
