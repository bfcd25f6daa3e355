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

  // Upload: a program the library decodes, one the CNC sends (the loader's protected range),
  // rooms at the edges, steps without an upload.
  {
    auto record = std::make_unique<kv_upload>();
    std::vector<uint8_t> largest(4 + 65531);
    auto* big = reinterpret_cast<kv_upload*>(largest.data());
    for (int32_t number : {1, 9001, 0}) {
      const int16_t rc = number == 9001 ? KELVO_FUZZ_CALL(cnc_upstart, h, 9001)
                                        : KELVO_FUZZ_CALL(cnc_upstarto8, h, number);
      for (uint16_t room : {uint16_t{1}, uint16_t{0}, uint16_t{KV_UPLOAD_TEXT}}) {
        uint16_t length = room;
        KELVO_FUZZ_CALL(cnc_upload, h, record.get(), &length);
        length = room;
        KELVO_FUZZ_CALL(cnc_cupload, h, record.get(), &length);
      }
      for (int i = 0; rc == 0 && i < 8; ++i) {
        uint16_t length = 65531;
        if (KELVO_FUZZ_CALL(cnc_upload, h, big, &length) != 0 || length == 0) break;
      }
      uint16_t length = 65532;
      KELVO_FUZZ_CALL(cnc_upload, h, big, &length);
      KELVO_FUZZ_CALL(cnc_upend, h);
    }
    uint16_t length = KV_UPLOAD_TEXT;
    KELVO_FUZZ_CALL(cnc_upload, h, record.get(), &length);
    KELVO_FUZZ_CALL(cnc_upend, h);
  }

  // DNC and DNC2.

  // The program transfer ring.
}

}  // namespace kelvo::fuzz
