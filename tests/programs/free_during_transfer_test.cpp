// A handle with a download, upload, data upload or DNC transfer open is not freed (the free answers
// 1 and the handle keeps working, so the transfer can still be ended); once the transfer's end has
// run it is. A transfer through the program transfer ring lives in the CNC alone and keeps no
// handle.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kelvo32.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"
#include "tests/core/preset_fixture.h"

namespace kelvo::programs::test {
namespace {

struct OpenTransfer {
  const char* name;
  std::function<int16_t(uint16_t h)> start;
  std::function<int16_t(uint16_t h)> end;
  int16_t free_while_open;
};

class FreeDuringTransfer : public core::test::PresetTest,
                           public ::testing::WithParamInterface<OpenTransfer> {};

TEST_P(FreeDuringTransfer, KeepsTheHandleUntilTheEnd) {
  const OpenTransfer& t = GetParam();
  const uint16_t h = open_preset(sim::Preset::mill);
  ASSERT_NE(h, 0);
  ASSERT_EQ(t.start(h), 0);
  EXPECT_EQ(cnc_freelibhndl(h), t.free_while_open);
  if (t.free_while_open == 0) return;
  int16_t path = 0, paths = 0;
  EXPECT_EQ(cnc_getpath(h, &path, &paths), 0) << "the handle still works";
  EXPECT_EQ(t.end(h), 0);
  EXPECT_EQ(cnc_freelibhndl(h), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, FreeDuringTransfer,
    ::testing::Values(
        OpenTransfer{"Download", cnc_dwnstart,
                     [](uint16_t h) { return cnc_dwnend2(h, "O9401\nM30\n%"); }, 1},
        OpenTransfer{"Verify", cnc_vrfstart,
                     [](uint16_t h) {
                       // Text without a program number matches no program: the CNC says 5.
                       return cnc_vrfend(h) == 5 ? int16_t{0} : int16_t{-100};
                     },
                     1},
        OpenTransfer{"Upload", [](uint16_t h) { return cnc_upstart(h, 1); }, cnc_upend, 1},
        OpenTransfer{"DataUpload", [](uint16_t h) { return cnc_upstart3(h, 1, 0, 0); }, cnc_upend3,
                     1},
        OpenTransfer{"DataUploadOfPrograms", [](uint16_t h) { return cnc_upstart3(h, 0, 1, 1); },
                     cnc_upend3, 1},
        OpenTransfer{"Dnc", cnc_dncstart,
                     [](uint16_t h) {
                       // The CNC ends its DNC operation at the program's closing "%".
                       const int16_t fed = cnc_dnc(h, "%\nM30\n%", 7);
                       return fed != 0 ? fed : cnc_dncend(h);
                     },
                     1},
        OpenTransfer{"TypedDownload", [](uint16_t h) { return cnc_dwnstart3(h, 5); },
                     [](uint16_t h) {
                       int32_t length = 7;
                       const int16_t fed = cnc_download3(h, &length, "%\nN1\n%");
                       return fed != 0 ? fed : cnc_dwnend3(h);
                     },
                     1},
        OpenTransfer{"TransferRing", [](uint16_t h) { return cb_dwnstart(h, 1, 100); }, cb_dwnend,
                     0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::programs::test
