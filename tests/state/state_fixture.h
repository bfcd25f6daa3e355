// A simulated CNC with the machine-state request handlers, the library attached with the real
// handle open, and a handle on it: the fixture of the machine-state tests. A test arranges the
// CNC (image, parameters, PMC), opens, calls the export and compares the record and the
// requests the CNC received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/machine_state_data.h"
#include "sim/machine_state_handlers.h"
#include "sim/param_builder.h"
#include "sim/pmc_builder.h"
#include "sim/program_state_handlers.h"
#include "state/program_state.h"
#include "tests/core/open_fixture.h"

namespace kelvo::state::test {

using sim::CncImage;
using sim::ParamSpec;
using sim::ValueKind;

class StateTest : public core::test::OpenTest {
 public:  // the arrangements of case tables reach the helpers
  void TearDown() override {
    if (h != 0) cnc_freelibhndl(h);
    server.reset();
    reset_exec_program_cache();
    core::test::OpenTest::TearDown();
  }

  // A parameter of `path`, built at open. The option byte (9968) opening the gate is there
  // unless a test replaces it.
  void param(ParamSpec decl, uint16_t path = 1) { params[path][decl.number] = std::move(decl); }
  void byte_param(uint16_t number, int32_t value, uint16_t path = 1) {
    param({.number = number, .type = 1, .values = {value}}, path);
  }
  void axis_params(uint16_t number, std::vector<int32_t> values, uint16_t path = 1) {
    param({.number = number, .type = 1, .kind = ValueKind::per_axis, .values = std::move(values)},
          path);
  }
  // The PMC signal byte F296 (with an F area reaching it).
  void f296(uint8_t value) {
    sim::PmcBuilder pmc(cnc);
    pmc.area('F', 0, 400);
    pmc.set_bytes('F', 296, {value});
  }

  // Builds the parameters, writes the CNC to node 0, serves it and opens a handle on `path`.
  void open(uint16_t path = 1) {
    for (uint16_t p = 1; p <= CncImage::max_paths; ++p) {
      if (!cnc.has_path(p)) continue;
      auto& decls = params[p];
      if (decls.count(9968) == 0) decls[9968] = {.number = 9968, .type = 0, .values = {1}};
      sim::ParamBuilder builder(cnc, p);
      for (const auto& [number, decl] : decls) builder.add(decl);
      builder.build();
    }
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    sim::install_state_handlers(*server, mem(), identity);
    sim::install_program_state_handlers(*server, mem(), program_options);
    h = open_handle();
    ASSERT_NE(h, 0);
    if (path != 1) {
      ASSERT_EQ(cnc_setpath(h, static_cast<int16_t>(path)), 0);
    }
  }

  sim::BusMemory& mem() { return board_->node(0); }
  // A u32 slot of table n of a path as the CNC holds it now.
  uint32_t cnc_long(uint16_t n, uint32_t offset, uint16_t path = 1) {
    return sim::table_long_in(mem(), sim::table_entry_in(mem(), path, n), offset);
  }
  // The directory's entry count as the CNC states it now (after the open's checks).
  void directory_count_now(uint16_t count, uint16_t path = 1) {
    mem().set_window16((uint32_t(path - 1) << 16) + sim::window_header::directory_count, count);
  }

  CncImage cnc = CncImage::mill();  // 8 axis slots, 3 controlled axes, 1 spindle
  std::map<uint16_t, std::map<uint16_t, ParamSpec>> params;
  sim::StateIdentity identity{{0x11111111, 0x22222222, 0x33333333, 0x44444444}};
  sim::ProgramStateOptions program_options;
  std::unique_ptr<sim::CncServer> server;
  uint16_t h = 0;
};

// The bytes of a record, for comparisons of whole records.
template <class T>
std::vector<uint8_t> bytes_of(const T& record) {
  std::vector<uint8_t> out(sizeof record);
  std::memcpy(out.data(), &record, sizeof record);
  return out;
}

// Little-endian longs as table bytes.
inline std::vector<uint8_t> longs(const std::vector<int32_t>& values, size_t size = 0x40) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < values.size(); ++i) std::memcpy(out.data() + 4 * i, &values[i], 4);
  return out;
}

}  // namespace kelvo::state::test
