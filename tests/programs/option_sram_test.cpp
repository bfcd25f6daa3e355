// The C executor's and the FL-net interface's SRAM against the simulated CNC: the location and
// size words of the system area, reads and writes cut at the area's end, the refusals of
// lengths and offsets, and the FL-net module's search over its slots. No request goes out.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelvo32.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/option_sram_data.h"
#include "sim/presets.h"
#include "tests/core/open_fixture.h"

namespace kelvo::programs {
namespace {

namespace os = sim::option_sram;

constexpr uint8_t untouched = 0xa5;
constexpr int32_t cexe_size = 0x8000;  // the declaration's default
constexpr int32_t type1_size = 0x4000;
constexpr int32_t type2_size = 0x2000;

class OptionSramTest : public core::test::OpenTest {
 protected:
  void TearDown() override {
    if (h_ != 0) cnc_freelibhndl(h_);
    h_ = 0;
    server_.reset();
    OpenTest::TearDown();
  }

  // A handle on the mill carrying `decl`; `machine` alters the declarations, `change` the image.
  void open(const sim::OptionSramDecl& decl, const std::function<void(sim::Machine&)>& machine = {},
            const std::function<void(sim::CncImage&)>& change = {}) {
    sim::Machine m = sim::make_machine(sim::Preset::mill);
    m.path(1).option_sram = decl;
    if (machine) machine(m);
    sim::CncImage cnc = m.build();
    if (change) change(cnc);
    install(cnc);
    server_ = std::make_unique<sim::CncServer>(*board_, cnc);
    h_ = open_handle();
    ASSERT_NE(h_, 0);
    server_->clear_log();
  }
  void reopen(const sim::OptionSramDecl& decl,
              const std::function<void(sim::Machine&)>& machine = {},
              const std::function<void(sim::CncImage&)>& change = {}) {
    TearDown();
    SetUp();
    open(decl, machine, change);
  }

  sim::BusMemory& mem() { return board_->node(0); }
  uint32_t system_long(uint32_t offset) {
    const sim::DirectoryEntry e = sim::table_entry_in(mem(), 1, 169);
    return mem().peek32(static_cast<uint8_t>(e.space), e.address + offset);
  }
  // n bytes of the CNC's memory.
  std::vector<uint8_t> bytes_at(uint8_t space, uint32_t address, uint32_t n) {
    std::vector<uint8_t> out(n);
    mem().peek_bytes(space, address, out.data(), n);
    return out;
  }
  static std::vector<uint8_t> text_bytes(const std::string& text, uint32_t from, uint32_t n) {
    std::vector<uint8_t> out;
    for (uint32_t k = 0; k < n; ++k) out.push_back(sim::sram_text_byte(text, from + k));
    return out;
  }

  std::unique_ptr<sim::CncServer> server_;
  uint16_t h_ = 0;
};

const sim::OptionSramDecl both = {.cexe = sim::CexeSramDecl{}, .flnet = sim::FlnetDecl{}};

void close_option_gate(sim::Machine& m) {
  m.path(1).set_param({.number = 9968, .type = sim::type_byte, .values = {0}});
}

// ----- C executor: location and size -----

TEST_F(OptionSramTest, InfoAndSizeGiveTheLocationWordAndTheSizeWord) {
  struct Case {
    const char* name;
    std::optional<sim::CexeSramDecl> cexe;
    std::function<void(sim::Machine&)> machine;
    std::optional<uint32_t> size_word;  // replaces the size word the declaration lays
    int16_t expected;
  };
  const Case cases[] = {
      {"space 10 at 0x1000", sim::CexeSramDecl{}, {}, {}, 0},
      {"space 0 with a 24-bit address",
       sim::CexeSramDecl{.space = 0, .address = 0xfff000, .size = 0x100},
       {},
       {},
       0},
      {"a size with the top bit set", sim::CexeSramDecl{}, {}, 0x80000000u, 0},
      {"no C-executor SRAM", std::nullopt, {}, {}, 1},
      {"the option bit clear", sim::CexeSramDecl{}, close_option_gate, {}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reopen({.cexe = c.cexe}, c.machine, [&](sim::CncImage& cnc) {
      if (c.size_word)
        cnc.poke32(sim::CncImage::table_space, cnc.system_area() + os::cexe_size, *c.size_word);
    });
    if (HasFatalFailure()) return;
    int16_t space = -7;
    int32_t address = -7, size = -7, size_alone = -7;
    EXPECT_EQ(cnc_cexesraminfo(h_, &space, &address, &size), c.expected);
    EXPECT_EQ(cnc_cexesramsize(h_, &size_alone), c.expected);
    if (c.expected == 0) {
      EXPECT_EQ(space, c.cexe->space);
      EXPECT_EQ(address, static_cast<int32_t>(c.cexe->address));
      EXPECT_EQ(size, static_cast<int32_t>(c.size_word.value_or(c.cexe->size)));
      EXPECT_EQ(size_alone, size);
    } else {
      EXPECT_EQ(space, -7);
      EXPECT_EQ(address, -7);
      EXPECT_EQ(size, -7);
      EXPECT_EQ(size_alone, -7);
    }
    EXPECT_TRUE(server_->log().empty());
  }
}

// ----- C executor: reads and writes -----

struct CexeCopyCase {
  const char* name;
  int32_t offset;
  int32_t length;
  int16_t expected;
  int32_t length_after;  // the length as the call leaves it
  uint32_t copied;
  uint32_t size = cexe_size;
};

const CexeCopyCase cexe_cases[] = {
    {"from the start", 0, 16, 0, 16, 16},
    {"within the area", 0x100, 300, 0, 300, 300},
    {"cut 10 bytes before the end", cexe_size - 10, 100, 0, 10, 10},
    {"the last byte", cexe_size - 1, 1, 0, 1, 1},
    {"up to the last byte exactly", cexe_size - 16, 16, 0, 16, 16},
    {"an offset at the size", cexe_size, 1, 3, 1, 0},
    {"a negative offset", -1, 4, 3, 4, 0},
    {"the largest offset", INT32_MAX, 4, 3, 4, 0},
    {"length 0 before the offset", cexe_size, 0, 2, 0, 0},
    {"a negative length", 0, -1, 2, -1, 0},
    {"the most negative length", 0, INT32_MIN, 2, INT32_MIN, 0},
    // An area of no bytes holds no offset (its size less one is no last byte).
    {"an area of size 0", 0, 4, 3, 4, 0, 0},
};

TEST_F(OptionSramTest, ReadCexeSramCopiesUpToTheAreasEnd) {
  const std::string text = sim::CexeSramDecl{}.text;
  uint32_t size = cexe_size;
  open({.cexe = sim::CexeSramDecl{}});
  for (const CexeCopyCase& c : cexe_cases) {
    SCOPED_TRACE(c.name);
    if (c.size != size) {
      size = c.size;
      reopen({.cexe = sim::CexeSramDecl{.size = size}});
      if (HasFatalFailure()) return;
    }
    std::vector<uint8_t> buffer(400, untouched);
    int32_t length = c.length;
    EXPECT_EQ(cnc_rdcexesram(h_, c.offset, buffer.data(), &length), c.expected);
    EXPECT_EQ(length, c.length_after);
    std::vector<uint8_t> expected =
        text_bytes(text, static_cast<uint32_t>(c.expected == 0 ? c.offset : 0), c.copied);
    expected.resize(buffer.size(), untouched);
    EXPECT_EQ(buffer, expected);
  }
  EXPECT_TRUE(server_->log().empty());
}

TEST_F(OptionSramTest, WriteCexeSramStoresUpToTheAreasEnd) {
  const sim::CexeSramDecl decl{};
  const std::string text = decl.text;
  uint32_t size = cexe_size;
  open({.cexe = decl});
  for (const CexeCopyCase& c : cexe_cases) {
    SCOPED_TRACE(c.name);
    if (c.size != size) {
      size = c.size;
      reopen({.cexe = sim::CexeSramDecl{.size = size}});
      if (HasFatalFailure()) return;
    }
    std::vector<uint8_t> input(400);
    for (size_t k = 0; k < input.size(); ++k) input[k] = static_cast<uint8_t>(k + 1);
    // Around the bytes the call may store: one before them and the rest of the area.
    const uint32_t first = c.expected == 0 ? static_cast<uint32_t>(c.offset) : 0;
    mem().poke_bytes(decl.space, decl.address, text_bytes(text, 0, size).data(), size);
    int32_t length = c.length;
    EXPECT_EQ(cnc_wrcexesram(h_, c.offset, input.data(), &length), c.expected);
    EXPECT_EQ(length, c.length_after);
    std::vector<uint8_t> expected = text_bytes(text, 0, size);
    std::copy(input.begin(), input.begin() + c.copied, expected.begin() + first);
    EXPECT_EQ(bytes_at(decl.space, decl.address, size), expected);
    EXPECT_EQ(mem().peek8(decl.space, decl.address + size), 0) << "past the area";
  }
}

TEST_F(OptionSramTest, CexeCopiesRefuseWithoutTheAreaOrTheOption) {
  struct Case {
    const char* name;
    std::optional<sim::CexeSramDecl> cexe;
    std::function<void(sim::Machine&)> machine;
    int16_t expected;
  };
  const Case cases[] = {
      {"no C-executor SRAM", std::nullopt, {}, 1},
      {"the option bit clear", sim::CexeSramDecl{}, close_option_gate, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reopen({.cexe = c.cexe}, c.machine);
    if (HasFatalFailure()) return;
    std::vector<uint8_t> buffer(8, untouched);
    int32_t length = 8;
    EXPECT_EQ(cnc_rdcexesram(h_, 0, buffer.data(), &length), c.expected);
    EXPECT_EQ(cnc_wrcexesram(h_, 0, buffer.data(), &length), c.expected);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(buffer, std::vector<uint8_t>(8, untouched));
  }
}

// ----- FL-net -----

struct FlnetCase {
  const char* name;
  std::optional<sim::FlnetDecl> module;
  int16_t type;
  int32_t offset;
  int32_t length;
  int16_t expected;
  int32_t length_after;
  uint32_t copied;
  // Changes the image: other identification bytes in the slots, a damaged record.
  std::function<void(sim::CncImage&)> change = {};
  bool module_text = true;  // the bytes copied are the module's text from the offset
};

void id_bytes(sim::CncImage& cnc, std::vector<uint8_t> ids) {
  for (size_t i = 0; i < ids.size(); ++i)
    cnc.poke8(sim::CncImage::table_space,
              cnc.system_area() + os::module_ids + 2 * static_cast<uint32_t>(i), ids[i]);
}

const sim::FlnetDecl slot3{};  // identification byte 0x7d in slot 3
const sim::FlnetDecl slot0{.slot = 0, .id = os::flnet_id};

TEST_F(OptionSramTest, ReadFlnetSramFindsTheModuleAndCutsTheLength) {
  const FlnetCase cases[] = {
      {"type 2 in slot 3's space", slot3, 2, 0, 32, 0, 32, 32},
      {"type 2 from slot 0's space", slot0, 2, 0x10, 32, 0, 32, 32},
      {"type 1", slot3, 1, 0x100, 64, 0, 64, 64},
      {"type 1 cut to its last byte", slot3, 1, type1_size - 1, 10, 0, 1, 1},
      {"type 2 cut to its end", slot3, 2, type2_size - 5, 100, 0, 5, 5},
      {"type 1 at its size", slot3, 1, type1_size, 1, 3, 1, 0},
      {"type 2 at its size", slot3, 2, type2_size, 1, 3, 1, 0},
      {"a negative offset counts as a large one", slot3, 1, -1, 1, 3, 1, 0},
      {"a length of 0 copies nothing", slot3, 1, 0, 0, 0, 0, 0},
      {"a negative length", slot3, 1, 0, -1, 2, -1, 0},
      {"the most negative length", slot3, 2, 0, INT32_MIN, 2, INT32_MIN, 0},
      {"type 3", slot3, 3, 0, 4, 4, 4, 0},
      {"type 0 with no module", std::nullopt, 0, 0, 4, 4, 4, 0},
      {"no module, type 1", std::nullopt, 1, 0, 4, 1, 4, 0},
      {"no module, type 2", std::nullopt, 2, 0, 4, 1, 4, 0},
      {"other bytes in slots 0 to 9, the module's in slot 10", std::nullopt, 2, 0, 4, 1, 4, 0,
       [](sim::CncImage& cnc) {
         id_bytes(cnc, {0x75, 0x77, 0x7c, 0x7e, 0xf6, 0x00, 0xfd, 0x01, 0x67, 0x6d, os::flnet_id});
       }},
      {"the first of two modules", slot3, 2, 0, 8, 0, 8, 8,
       [](sim::CncImage& cnc) {
         id_bytes(cnc, {0, 0, 0, os::flnet_id_alternate, os::flnet_id});
       }},
      // A record whose area would run past the last bus address: the area ends there.
      {"an area reaching past the bus", slot3, 2, 0, 0x100, 0, 0x10, 0x10,
       [](sim::CncImage& cnc) {
         cnc.poke32(3, slot3.record + os::type2_address, 0xfffffff0);
         cnc.poke32(3, slot3.record + os::type2_size, 0x100);
       },
       false},
      {"an offset past the bus", slot3, 2, 0x20, 1, 3, 1, 0,
       [](sim::CncImage& cnc) {
         cnc.poke32(3, slot3.record + os::type2_address, 0xfffffff0);
         cnc.poke32(3, slot3.record + os::type2_size, 0x100);
       }},
  };
  for (const FlnetCase& c : cases) {
    SCOPED_TRACE(c.name);
    reopen({.flnet = c.module}, {}, c.change);
    if (HasFatalFailure()) return;
    std::vector<uint8_t> buffer(300, untouched);
    int32_t length = c.length;
    EXPECT_EQ(cnc_rdflnetsram(h_, c.type, c.offset, &length, buffer.data()), c.expected);
    EXPECT_EQ(length, c.length_after);
    if (c.module_text && c.module) {
      const std::string& text = c.type == 1 ? c.module->type1_text : c.module->type2_text;
      std::vector<uint8_t> expected = text_bytes(text, static_cast<uint32_t>(c.offset), c.copied);
      expected.resize(buffer.size(), untouched);
      EXPECT_EQ(buffer, expected);
    } else {
      EXPECT_EQ(std::count(buffer.begin() + c.copied, buffer.end(), untouched),
                static_cast<std::ptrdiff_t>(buffer.size() - c.copied));
    }
    EXPECT_TRUE(server_->log().empty());
  }
}

TEST_F(OptionSramTest, WriteFlnetSramStoresInTheAreaOfItsType) {
  struct Case {
    const char* name;
    int16_t type;
    int32_t offset;
    int32_t length;
    int16_t expected;
    int32_t length_after;
    uint32_t copied;
  };
  const Case cases[] = {
      {"type 1", 1, 0x20, 8, 0, 8, 8},
      {"type 1 cut at its end", 1, type1_size - 2, 8, 0, 2, 2},
      {"type 2 in slot 3's space", 2, 0, 4, 0, 4, 4},
      {"type 2 cut at its end", 2, type2_size - 3, 8, 0, 3, 3},
      {"a negative length", 1, 0, -1, 2, -1, 0},
      {"type 2 at its size", 2, type2_size, 4, 3, 4, 0},
      {"type 5", 5, 0, 4, 4, 4, 0},
  };
  const std::vector<uint8_t> input = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reopen({.flnet = slot3});
    if (HasFatalFailure()) return;
    const bool type1 = c.type == 1;
    const uint8_t space = type1 ? sim::CncImage::table_space : slot3.slot;
    const uint32_t address = type1 ? system_long(os::flnet_location) : slot3.type2_address;
    const uint32_t size = type1 ? type1_size : type2_size;
    const std::string& text = type1 ? slot3.type1_text : slot3.type2_text;
    const uint8_t after = mem().peek8(space, address + size);  // what lies past the area
    int32_t length = c.length;
    EXPECT_EQ(cnc_wrflnetsram(h_, c.type, c.offset, &length, input.data()), c.expected);
    EXPECT_EQ(length, c.length_after);
    std::vector<uint8_t> expected = text_bytes(text, 0, size);
    if (c.copied != 0)
      std::copy(input.begin(), input.begin() + c.copied,
                expected.begin() + static_cast<uint32_t>(c.offset));
    EXPECT_EQ(bytes_at(space, address, size), expected);
    EXPECT_EQ(mem().peek8(space, address + size), after) << "past the area";
  }
}

// The FL-net calls have no option gate.
TEST_F(OptionSramTest, FlnetCallsRunWithTheOptionBitClear) {
  open(both, close_option_gate);
  uint8_t byte = 0;
  int32_t length = 1;
  EXPECT_EQ(cnc_rdflnetsram(h_, 1, 0, &length, &byte), 0);
  EXPECT_EQ(byte, static_cast<uint8_t>(slot3.type1_text[0]));
  EXPECT_EQ(cnc_rdcexesram(h_, 0, &byte, &length), 6);
}

}  // namespace
}  // namespace kelvo::programs
