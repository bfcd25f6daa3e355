// Fixture offsets as NC text through the exports: the text the data upload writes, read back by
// the typed download, sets every offset as it was; single offset lines change only what they
// name, absolutely or incrementally.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kelvo32.h"
#include "tests/core/preset_fixture.h"

namespace kelvo::programs {
namespace {

class OffsetTextRoundTrip : public core::test::PresetTest {
 protected:
  void SetUp() override {
    PresetTest::SetUp();
    h_ = open_preset(sim::Preset::mill);
    ASSERT_NE(h_, 0);
  }

  // Offsets 1 to 8 of every axis slot.
  kv_fixofs offsets() {
    kv_fixofs range{};
    EXPECT_EQ(cnc_rdfixofs(h_, 1, -1, 8, sizeof range, &range), 0);
    return range;
  }

  std::string upload() {
    EXPECT_EQ(cnc_upstart3(h_, 18, 0, 0), 0);
    std::string text;
    for (int step = 0; step < 100; ++step) {
      char buffer[300];
      int32_t length = sizeof buffer;
      const int16_t rc = cnc_upload3(h_, &length, buffer);
      if (rc == -2) break;
      EXPECT_EQ(rc, 0);
      if (rc != 0) break;
      EXPECT_EQ(buffer[length], '\0');
      text.append(buffer, static_cast<size_t>(length));
    }
    EXPECT_EQ(cnc_upend3(h_), 0);
    return text;
  }

  int16_t download(const std::string& text) {
    if (const int16_t rc = cnc_dwnstart3(h_, 18); rc != 0) return rc;
    int32_t length = static_cast<int32_t>(text.size());
    const int16_t rc = cnc_download3(h_, &length, text.data());
    EXPECT_EQ(length, static_cast<int32_t>(text.size()));  // the offset text keeps *length
    const int16_t end = cnc_dwnend3(h_);
    return rc != 0 ? rc : end;
  }

  uint16_t h_ = 0;
};

TEST_F(OffsetTextRoundTrip, UploadedTextRestoresEveryOffset) {
  const kv_fixofs before = offsets();
  const std::string text = upload();
  ASSERT_EQ(text.rfind("% ", 0), 0u);
  ASSERT_EQ(text.back(), '%');

  ASSERT_EQ(download("%\nG10 G90 L21 P3 X1.5 Y-2.25\n%"), 0);
  kv_fixofs changed = offsets();
  const int slots = (sizeof changed.data / sizeof changed.data[0]) / 8;
  EXPECT_EQ(changed.data[2 * slots + 0], 1500);
  EXPECT_EQ(changed.data[2 * slots + 1], -2250);
  EXPECT_EQ(changed.data[2 * slots + 2], before.data[2 * slots + 2]);  // Z not named
  ASSERT_EQ(download("%\nG10 L21 P3 G91 X1.\n%"), 0);
  EXPECT_EQ(offsets().data[2 * slots + 0], 2500);

  ASSERT_EQ(download(text), 0);
  const kv_fixofs after = offsets();
  EXPECT_EQ(std::memcmp(after.data, before.data, sizeof before.data), 0);
  EXPECT_EQ(upload(), text);
}

}  // namespace
}  // namespace kelvo::programs
