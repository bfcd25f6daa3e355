// The simulated SRAM areas and status texts: the area table and descriptors as laid, the
// segments kept apart, and the replies of request 773.
#include "sim/sram_data.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/sram_handlers.h"

namespace kelvo::sim {
namespace {

namespace sl = sram_layout;

TEST(SramData, LaysTheAreaTableDescriptorsAndSegments) {
  CncImage cnc = CncImage::mill();
  SramData d;
  // The first area gives no size, so its segments add up to 6 + 10 = 16; the second states 99,
  // which wins over its 4-byte segment.
  d.areas = {{.name = "LONGNAME9", .space = 3, .segments = {6, 10}, .items = {"ONE"}, .seed = 2},
             {.name = "B", .segments = {4}, .size = 99}};
  const std::vector<SramAreaLayout> laid = add_sram_areas(cnc, d);
  const uint32_t system = cnc.system_area();
  EXPECT_EQ(cnc.peek16(0, system + sl::area_count), 2);
  ASSERT_EQ(laid.size(), 2u);
  // Skips the first entry to check the second, which also proves the entry stride. The
  // descriptor's address follows a 16-bit field.
  const uint32_t entry = system + sl::area_entries + sl::area_entry_size;
  EXPECT_EQ(cnc.peek16(0, entry), 0);
  EXPECT_EQ(cnc.peek32(0, entry + 2), laid[1].descriptor);
  const uint32_t a = laid[0].descriptor;
  // Index 7 is the last name byte kept. A ninth character would run into the size field, which the
  // next check would show.
  EXPECT_EQ(cnc.peek8(0, a + sl::name + 7), 'E');
  EXPECT_EQ(cnc.peek32(0, a + sl::size), 16u) << "the name cut to its 8 bytes, the size behind";
  EXPECT_EQ(cnc.peek16(0, a + sl::space), 3);
  EXPECT_EQ(cnc.peek16(0, a + sl::segment_count), 2);
  EXPECT_EQ(cnc.peek16(0, a + sl::item_count), 1);
  EXPECT_EQ(cnc.peek32(0, laid[1].descriptor + sl::size), 99u);
  ASSERT_EQ(laid[0].segments.size(), 2u);
  // The last address is inclusive, so 6 bytes span a difference of 5.
  EXPECT_EQ(laid[0].segments[0].last - laid[0].segments[0].first, 5u);
  EXPECT_GE(laid[0].segments[1].first, laid[0].segments[0].last + 1 + sl::segment_gap);
  // The image runs on over the segments.
  EXPECT_EQ(cnc.peek8(3, laid[0].segments[1].first), sram_pattern(2, 6));
  // The pattern counts through the area's data and skips the gap: the second segment starts at
  // index 6, right after the first one's 0 to 5, while the gap itself stays zero.
  EXPECT_EQ(cnc.peek8(3, laid[0].segments[0].last + 1), 0) << "nothing between the segments";
}

TEST(SramData, StatusRepliesByNumber) {
  const std::vector<SramStatusText> texts = {{3, "SRAM OK"}};
  struct Case {
    const char* name;
    std::array<uint16_t, 3> arguments;
    uint16_t length;  // of the request's data
    uint16_t status;
    uint16_t present;
    std::string text;
  };
  // An unknown number is no error: it gets status 0 with the present flag clear and an empty text.
  // Status 5 is for a malformed request, even when its number is known.
  const Case cases[] = {
      {"a known number", {3, 0, 1}, 0, 0, 1, "SRAM OK"},
      {"an unknown number", {4, 0, 1}, 0, 0, 0, ""},
      {"a third argument other than 1", {3, 0, 0}, 0, 5, 0, ""},
      {"a second argument other than 0", {3, 1, 1}, 0, 5, 0, ""},
      {"data behind the header", {3, 0, 1}, 2, 5, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceivedRequest r;
    r.code = sl::status_request;
    r.arguments = c.arguments;
    // The data bytes themselves stay unset; the length alone is enough to have the request
    // refused.
    r.length = c.length;
    const Answer a = sram_status_answer(texts, r);
    EXPECT_EQ(a.status, c.status);
    // A refused request is checked for its status alone, as its reply need not hold the fields
    // read below.
    if (c.status != 0) continue;
    ASSERT_GE(a.bytes.size(), sl::reply_text);
    EXPECT_EQ(a.bytes[sl::reply_number], c.arguments[0]);
    EXPECT_EQ(a.bytes[sl::reply_present], c.present);
    // The answer's length counts the text without the fields before it, 7 for "SRAM OK". The
    // fallback 0xffff makes an answer that sets no length fail here.
    EXPECT_EQ(a.length.value_or(0xffff), c.text.size());
    EXPECT_EQ(std::string(a.bytes.begin() + sl::reply_text, a.bytes.end()), c.text);
  }
}

}  // namespace
}  // namespace kelvo::sim
