// The CNC side of the tool management requests, answered from the tools, magazines and geometry
// the CNC holds per path (seeded from ToolMgmtData), so that writes read back:
//   687 register / 688 write a tool: the record from the address the request names (status 5
//       when the number is registered already / 3 when it is not);
//   689 delete, 690 read a tool (into the address named), 691 one item of a tool (kinds 0-3 the
//       longs at 0-12, 5-6 the bytes at 16-17, 7-9 the words at 18-22, 10-11 the longs at 24 and
//       28, 12-15 the longs at 60-72; another kind: 4);
//   682-685 magazine entries (a, b) -> c; 3 for an entry that does not exist;
//   639 group values into table 208; 763 / 764 tool geometry (3 for an unknown tool);
//   762 pot search: the lowest pot b above argument 3 of magazine argument 2 whose c is 0 (4
//       when none);
//   628 communication settings into tables 210 to 223 (5 when a table is too small).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "sim/cnc_server.h"
#include "sim/sim_board.h"
#include "sim/tool_mgmt_data.h"

namespace kelvo::sim {

class ToolStore {
 public:
  std::vector<uint8_t> tool(uint16_t path, uint16_t number) const;  // empty when unknown
  bool has_tool(uint16_t path, uint16_t number) const;
  std::map<std::pair<int16_t, int16_t>, int16_t> magazine(uint16_t path) const;

 private:
  friend std::shared_ptr<ToolStore> install_tool_mgmt_handlers(
      CncServer&, BusMemory&, const std::map<uint16_t, ToolMgmtData>&);
  struct PathStore {
    std::map<uint16_t, std::vector<uint8_t>> tools;
    std::map<std::pair<int16_t, int16_t>, int16_t> magazine;
    std::map<uint16_t, std::array<uint8_t, 5>> geometry;
  };
  mutable std::mutex mutex_;
  std::map<uint16_t, PathStore> paths_;
};

std::shared_ptr<ToolStore> install_tool_mgmt_handlers(
    CncServer& server, BusMemory& mem, const std::map<uint16_t, ToolMgmtData>& data = {});

}  // namespace kelvo::sim
