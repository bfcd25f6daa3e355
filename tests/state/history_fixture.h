// The fixture of the history tests: the alarm fixture's mill with histories laid by
// sim::build_history and the CNC side of the history requests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/history_data.h"
#include "sim/history_handlers.h"
#include "tests/state/alarm_fixture.h"

namespace kelvo::state::test {

class HistoryTest : public AlarmTest {
 protected:
  void open_history() {
    sim::build_history(cnc, 1, history);
    open();
    histories = sim::install_history_handlers(*server, memory());
  }
  // The codes of the requests the CNC received, in order.
  std::vector<uint16_t> request_codes() const {
    std::vector<uint16_t> codes;
    for (const sim::ReceivedRequest& r : server->log()) codes.push_back(r.code);
    return codes;
  }
  // A table of path 1 as the image placed it: bus space and address.
  uint32_t table_address(uint16_t n) { return cnc.path(1).table_address(n); }

  sim::HistoryData history;
  std::shared_ptr<sim::CncHistories> histories;
};

}  // namespace kelvo::state::test
