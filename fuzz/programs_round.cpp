// The program round: the transfers of NC program text (download, verify, upload, DNC and the
// program transfer ring), each started, fed or read and ended with typical arguments, on
// whatever the fuzzer laid over the CNC's rings and answers.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void programs_round([[maybe_unused]] uint16_t h) {
  // Download, verify and the free-slot count.

  // Upload.

  // DNC and DNC2.

  // The program transfer ring.
}

}  // namespace kelvo::fuzz
