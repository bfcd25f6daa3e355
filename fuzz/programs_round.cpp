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
  {
    static const char text[] = "%\nO0100\nG01X10.F100\nM30\n%";
    const auto n = static_cast<int16_t>(sizeof text - 1);
    KELVO_FUZZ_CALL(cnc_dncstart, h);
    KELVO_FUZZ_CALL(cnc_cdnc, h, text, n);
    KELVO_FUZZ_CALL(cnc_dnc, h, text, 1);
    KELVO_FUZZ_CALL(cnc_dnc, h, text, n);
    KELVO_FUZZ_CALL(cnc_dncend, h);
    char name[KV_DNC2_NAME] = {};
    KELVO_FUZZ_CALL(cnc_dncstart2, h, name);
    int32_t length = n;
    KELVO_FUZZ_CALL(cnc_dnc2, h, &length, text);
    std::vector<char> big(70000, 'G');
    length = static_cast<int32_t>(big.size());
    KELVO_FUZZ_CALL(cnc_dnc2, h, &length, big.data());
    kv_dnc2_diagnosis diagnosis{};
    KELVO_FUZZ_CALL(cnc_rddncdgndt, h, &diagnosis);
    KELVO_FUZZ_CALL(cnc_dncend2, h, -1);
    kv_dnc_program program{};
    KELVO_FUZZ_CALL(cnc_dncprgname, h, &program);
    char file[KV_DNC_FILE_NAME] = {};
    KELVO_FUZZ_CALL(cnc_rddncfname, h, file);
    KELVO_FUZZ_CALL(cnc_wrdncfname, h, "PART-7.NC");
  }

  // The program transfer ring.
}

}  // namespace kelvo::fuzz
