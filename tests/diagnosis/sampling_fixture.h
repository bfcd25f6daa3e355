// A kelvo-sim machine with its sampling tables, arranged by a test before the open, served with
// the presets' request handlers, and a handle open on it: the fixture of the sampling tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "sim/sampling_data.h"
#include "tests/core/open_fixture.h"

namespace kelvo::diagnosis::test {

class SamplingTest : public core::test::OpenTest {
 public:
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    server.reset();
    core::test::OpenTest::TearDown();
  }

  void machine_of(sim::Preset preset) { m = sim::make_machine(preset); }

  // Replaces the path's sampling tables (the preset's are laid first).
  void tables(const sim::SamplingTables& t, uint16_t path = 1) {
    m.path(path).builders.push_back([t](sim::CncImage& cnc, uint16_t p, const sim::PathData&) {
      sim::lay_sampling_tables(cnc, p, t);
    });
  }
  // Blocks already in the path's ring (after its tables).
  void blocks(std::vector<std::vector<uint16_t>> b, uint16_t path = 1) {
    m.path(path).builders.push_back(
        [b = std::move(b)](sim::CncImage& cnc, uint16_t p, const sim::PathData&) {
          sim::put_sample_blocks(cnc, p, b);
        });
  }
  // Diagnosis 400's byte on a path; nullopt removes it.
  void spindle_diag(uint16_t path, std::optional<uint8_t> value) {
    auto& d = m.path(path).diagnosis;
    std::erase_if(d,
                  [](const sim::DiagSpec& s) { return s.number == sim::sampling::spindle_diag; });
    if (value) d.push_back({.number = sim::sampling::spindle_diag, .type = 1, .values = {*value}});
  }
  // The per-axis bytes of parameter 1023 on a path.
  void servo_param(uint16_t path, std::vector<int32_t> values) {
    m.path(path).set_param(
        {.number = 1023, .type = 1, .kind = sim::ValueKind::per_axis, .values = std::move(values)});
  }

  void open(uint16_t path = 1) {
    cnc = m.build();
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_handlers(m, *server, mem());
    h = open_handle();
    ASSERT_NE(h, 0);
    if (path != 1) {
      ASSERT_EQ(cnc_setpath(h, static_cast<int16_t>(path)), 0);
    }
  }

  sim::BusMemory& mem() { return board_->node(0); }
  // A u32 of table n of a path as the CNC holds it now.
  uint32_t table_long(uint16_t n, uint32_t offset, uint16_t path = 1) {
    const sim::DirectoryEntry e = sim::table_entry_in(mem(), path, n);
    return mem().peek32(static_cast<uint8_t>(e.space), e.address + offset);
  }
  uint16_t detail() {
    kv_detail_error d{};
    cnc_getdtailerr(h, &d);
    return static_cast<uint16_t>(d.number);
  }

  sim::Machine m = sim::make_machine(sim::Preset::mill);
  sim::CncImage cnc;
  std::unique_ptr<sim::CncServer> server;
  uint16_t h = 0;
};

// A counted channel of rate code `rate`.
inline kv_sampling_channel channel(int8_t axis, uint16_t rate, uint32_t limit = 1000,
                                   bool counted = true) {
  return {.tag = 1,
          .axis = axis,
          .reserved = {0, 0},
          .limit = limit,
          .mode = static_cast<uint16_t>(rate | (counted ? 0x0400 : 0)),
          .kind = 5};
}

}  // namespace kelvo::diagnosis::test
