// The machine-state fixture with the dynamic data of the mill preset laid over the image, the
// servo feedback handshake served, and helpers for the PMC signal bytes the spindle readers use.
#pragma once

#include <functional>
#include <memory>

#include "platform/platform.h"
#include "sim/dynamic_data.h"
#include "sim/dynamic_handlers.h"
#include "sim/presets.h"
#include "tests/state/state_fixture.h"

namespace kelvo::state::test {

class DynamicTest : public StateTest {
 public:
  DynamicTest() {
    values = sim::dynamic_values(sim::Preset::mill, 1);
    for (const ParamSpec& decl : sim::dynamic_params()) param(decl);
    param({.number = 4014, .type = 0, .kind = ValueKind::per_spindle, .values = {0}});
  }
  // Tables, then open; the feedback handshake answered as `answer` says.
  // `arrange` changes the image after the dynamic tables are laid.
  void open_dynamic(const std::function<void()>& arrange = {}) {
    sim::add_dynamic_tables(cnc, 1, values);
    cnc.path(1)
        .table(331, longs({125000, -43500, 25000}))
        .table(17, longs({325000, 56500, -150000}))
        .table(332, longs({5000, 6000, 7000}))
        .table(22, longs({0, 1500, -2000}));
    if (arrange) arrange();
    sim::PmcBuilder pmc(cnc);
    pmc.area('G', 0, 400).area('F', 0, 400);
    for (const auto& [at, v] : g_bytes) pmc.set_bytes('G', at, {v});
    for (const auto& [at, v] : f_bytes) pmc.set_bytes('F', at, {v});
    open();
    sim::install_dynamic_handlers(*server, mem(), answer);
  }
  // A word or long parameter of one value.
  void word_param(uint16_t number, int32_t v) {
    param({.number = number, .type = 2, .values = {v}});
  }
  void long_param(uint16_t number, int32_t v) {
    param({.number = number, .type = 3, .values = {v}});
  }
  void bit_param(uint16_t number, int32_t v) {
    param({.number = number, .type = 0, .values = {v}});
  }

  // A u16 of table n of path 1 as the CNC holds it now, and a configuration word of path 1.
  void set_table_word(uint16_t n, uint32_t offset, uint16_t v) {
    const sim::DirectoryEntry e = sim::table_entry_in(mem(), 1, n);
    mem().poke16(static_cast<uint8_t>(e.space), e.address + offset, v);
  }
  uint16_t config_word(uint32_t offset) {
    return mem().window16(mem().window32(sim::window_header::config_block) + offset);
  }

  sim::DynamicValues values;
  std::map<uint16_t, uint8_t> g_bytes, f_bytes;
  std::shared_ptr<sim::FeedbackAnswer> answer = std::make_shared<sim::FeedbackAnswer>();
};

}  // namespace kelvo::state::test
