// The CNC side of the SRAM status texts: request 773 answers the text of the status number in
// its first argument (its second and third arguments 0 and 1, no data; else status 5), with
// the present word 0 for a number the CNC does not know.
//
//   sim::install_sram_handlers(server, {{0, "SRAM CHECK COMPLETE"}});
#pragma once

#include <vector>

#include "sim/cnc_server.h"
#include "sim/sram_data.h"

namespace kelvo::sim {

// The reply of request 773 to `request` from these texts.
Answer sram_status_answer(const std::vector<SramStatusText>& texts, const ReceivedRequest& request);

void install_sram_handlers(CncServer& server, std::vector<SramStatusText> texts);

}  // namespace kelvo::sim
