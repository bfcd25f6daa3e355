// The program round: the transfers of NC program text (download, verify, upload, DNC and the
// program transfer ring), each started, fed or read and ended with typical arguments, on
// whatever the fuzzer laid over the CNC's rings and answers.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/harness.h"
#include "kelvo32.h"

namespace kelvo::fuzz {

void programs_round(uint16_t h) {
  // Download, verify and the free-slot count.

  // Upload.

  // DNC and DNC2.

  // The program transfer ring: a download of a short program in steps that wrap, its end, an
  // upload read to the empty ring, and the header; lengths at the buffer's edges.
  {
    const char program[] = "%\nO0001\nG00X0Y0\nM30\n%";
    const int32_t size = static_cast<int32_t>(sizeof program - 1);
    auto info = out<kv_transfer_info>();
    KELVO_FUZZ_CALL(cb_transinfo, h, info.get());
    KELVO_FUZZ_CALL(cb_dwnstart, h, 1, size);
    KELVO_FUZZ_CALL(cb_dwnstart, h, 1, 0);
    for (int32_t ask : {size, 1, 0x3fff, 0x4000, -1}) {
      Block<char> data(static_cast<size_t>(ask > 0 ? ask : 0));
      if (ask > 0) std::memset(data.get(), 'G', static_cast<size_t>(ask));
      if (ask == size) std::memcpy(data.get(), program, static_cast<size_t>(size));
      int32_t n = ask;
      KELVO_FUZZ_CALL(cb_download, h, &n, data.get());
    }
    KELVO_FUZZ_CALL(cb_dwnend, h);
    uint32_t value1 = 0;
    uint16_t value2 = 0;
    KELVO_FUZZ_CALL(cb_upstart, h, &value1, &value2);
    for (int32_t ask : {64, 1, 0x3fff, 0x4000, 0}) {
      Block<char> buffer(static_cast<size_t>(ask > 0 ? ask : 0));
      int32_t n = ask;
      KELVO_FUZZ_CALL(cb_upload, h, &n, buffer.get());
    }
    KELVO_FUZZ_CALL(cb_upend, h);
    KELVO_FUZZ_CALL(cb_transinfo, h, info.get());
  }
}

}  // namespace kelvo::fuzz
