// A simulated CNC with program memory and the upload service, the library attached with the real
// handle open, and a handle on it: the fixture of the upload tests. A test arranges the
// programs, the protection settings and the CNC's behaviour, opens, calls the exports and
// compares the text delivered and the requests the CNC received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engines.h"
#include "core/locks.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/param_builder.h"
#include "sim/program_builder.h"
#include "sim/upload_handlers.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs::test {

using sim::ParamSpec;

class UploadTest : public core::test::OpenTest {
 public:
  void TearDown() override {
    if (h != 0) {
      cnc_upend(h);
      cnc_freelibhndl(h);
    }
    service.reset();
    server.reset();
    core::reset_engine_config();
    core::test::OpenTest::TearDown();
  }

  // ----- arranging the CNC -----
  void param(ParamSpec decl) { params[decl.number] = std::move(decl); }
  void bit_param(uint16_t number, int32_t value) {
    param({.number = number, .type = 0, .values = {value}});
  }
  void long_param(uint16_t number, int32_t value) {
    param({.number = number, .type = 3, .values = {value}});
  }
  void program(uint32_t number, std::string text) { programs[number] = std::move(text); }
  // 8-digit program numbers: parameter 9964 bit 6 and u32 directory slots.
  void eight_digit() {
    bit_param(9964, 0x40);
    o8 = true;
  }
  // The protected range [low, high] switched on with `value`; unlocked or not.
  void protected_range(int32_t low, int32_t high, int32_t value, bool unlocked) {
    cnc.path(1).table(sim::upload::lower_table, le32(low));
    cnc.path(1).table(sim::upload::upper_table, le32(high));
    bit_param(sim::upload::range_switch_param, sim::upload::range_switch_bit);
    long_param(sim::upload::protect_param, value);
    long_param(sim::upload::unlock_param, unlocked ? value : value + 1);
  }
  // The alarm status word (table 11).
  void alarm_word(uint16_t word) {
    cnc.path(1).table(11, {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
  }

  // Builds parameters and programs, writes the CNC to node 0, serves it and opens a handle.
  void open() {
    if (params.count(9968) == 0) bit_param(9968, 1);  // the option the calls need
    sim::ParamBuilder builder(cnc);
    for (const auto& [number, decl] : params) builder.add(decl);
    builder.build();
    if (!programs.empty()) {
      sim::ProgramBuilder memory(cnc);
      memory.eight_digit(o8).slots(32).memory_chunks(20000);
      for (const auto& [number, text] : programs) memory.add(number, text);
      memory.build();
    }
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    options.programs[1] = programs;
    service = sim::install_upload_handlers(*server, mem(), options);
    h = open_handle();
    ASSERT_NE(h, 0);
  }

  // A handle of node 0 for the calling thread (handles serve the thread that opened them).
  uint16_t open_thread_handle() { return open_handle(); }

  // ----- looking at the result -----
  sim::BusMemory& mem() { return board_->node(0); }
  sim::RingView upload_ring() { return cnc.path(1).ring_view(mem(), sim::channel::upload); }
  int held(uint16_t handle, uint16_t code) {
    return with_connection(handle, [&] { return core::held_count(code); });
  }
  uint8_t upload_flag(uint16_t handle) { return connection_of(handle)->upload_active; }

  // One data step: its result and the text delivered (empty on a failure).
  struct Piece {
    int16_t result;
    std::string text;
    uint16_t length;  // as the call left it
  };
  Piece upload(uint16_t room, uint16_t handle = 0, bool single = false) {
    kv_upload record{};
    std::vector<uint8_t> big;
    kv_upload* buffer = &record;
    if (room > KV_UPLOAD_TEXT) {
      big.resize(4 + room);
      buffer = reinterpret_cast<kv_upload*>(big.data());
    }
    uint16_t length = room;
    const uint16_t on = handle != 0 ? handle : h;
    const int16_t rc = single ? cnc_cupload(on, buffer, &length) : cnc_upload(on, buffer, &length);
    const std::string text =
        rc == 0 ? std::string(buffer->data, buffer->data + length) : std::string();
    return {rc, text, length};
  }
  // Every piece until the closing "%" (at most `limit` steps).
  std::string upload_all(uint16_t room, int limit = 10000) {
    std::string out;
    for (int i = 0; i < limit; ++i) {
      const Piece p = upload(room);
      EXPECT_EQ(p.result, 0) << "after " << out;
      if (p.result != 0 || p.text.empty()) break;
      out += p.text;
      if (out.back() == '%' && out.size() > 1) break;
    }
    return out;
  }

  static std::vector<uint8_t> le32(int32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  }

  sim::CncImage cnc = sim::CncImage::mill();
  std::map<uint16_t, ParamSpec> params;
  std::map<uint32_t, std::string> programs;
  bool o8 = false;
  sim::UploadOptions options;
  std::unique_ptr<sim::CncServer> server;
  std::shared_ptr<sim::UploadCnc> service;
  uint16_t h = 0;
};

}  // namespace kelvo::programs::test
