// The fixture of the alarm and message tests: a simulated mill whose alarm tables, texts and
// messages a test lays with sim::AlarmBuilder (and parameters or diagnosis data by path), served
// by a CncServer with the alarm and message handlers, the library attached and a handle opened.
// A test arranges the CNC, calls open(), calls the export, and compares the record and the
// requests the CNC received.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/alarm_data.h"
#include "sim/alarm_handlers.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/param_builder.h"
#include "tests/core/open_fixture.h"

namespace kelvo::state::test {

using sim::DiagSpec;
using sim::ParamSpec;

// Parameter 9968 with bit 0 set: the optional calls are open.
inline const ParamSpec option_on{.number = 9968, .type = 1, .values = {0x01}};

class AlarmTest : public core::test::OpenTest {
 protected:
  // Lays the alarm data, parameters and diagnosis data, serves the CNC and opens a handle.
  void open() {
    alarms.build();
    if (!params.empty()) {
      sim::ParamBuilder builder(cnc, 1);
      for (const ParamSpec& s : params) builder.add(s);
      builder.build();
    }
    if (!diags.empty()) {
      sim::DiagBuilder builder(cnc, 1);
      for (const DiagSpec& s : diags) builder.add(s);
      builder.build();
    }
    install(cnc);
    server = std::make_unique<sim::CncServer>(*board_, cnc);
    messages = sim::install_alarm_handlers(*server, memory());
    handle = open_handle();
  }
  void TearDown() override {
    server.reset();
    core::test::OpenTest::TearDown();
  }
  sim::BusMemory& memory() { return board_->node(0); }

  sim::CncImage cnc = sim::CncImage::mill();  // one path, 3 axes, 1 spindle
  sim::AlarmBuilder alarms{cnc, 1};
  std::vector<ParamSpec> params{option_on};
  std::vector<DiagSpec> diags;
  std::unique_ptr<sim::CncServer> server;
  std::shared_ptr<sim::CncMessages> messages;
  uint16_t handle = 0;
};

inline uint16_t word_at(const uint8_t* p, size_t offset) {
  uint16_t w;
  std::memcpy(&w, p + offset, 2);
  return w;
}

// An alarm record without text.
struct alarm_entry {
  uint16_t first;
  uint16_t number;
  bool operator==(const alarm_entry&) const = default;
};

// The records of a list of 4-byte records up to its end mark (at most `max` records).
inline std::vector<alarm_entry> entries_of(const uint8_t* buffer, size_t max = 64) {
  std::vector<alarm_entry> out;
  for (size_t i = 0; i < max; ++i) {
    const uint16_t first = word_at(buffer, 4 * i);
    if (first == 0xffff) break;
    out.push_back({first, word_at(buffer, 4 * i + 2)});
  }
  return out;
}

inline void PrintTo(const alarm_entry& e, std::ostream* os) {
  *os << "{" << e.first << ", " << e.number << "}";
}

}  // namespace kelvo::state::test
