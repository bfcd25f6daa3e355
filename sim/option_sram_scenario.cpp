// The scenario kind of the C executor's and the FL-net interface's SRAM: where the areas lie,
// their sizes and texts, and the FL-net module's slot and identification byte.
#include <initializer_list>
#include <optional>
#include <string>

#include "sim/cnc_layout.h"
#include "sim/option_sram_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

namespace os = option_sram;

constexpr int64_t size_limit = 0x100000;  // the largest area a scenario lays
constexpr size_t text_limit = 64;

// One [node.option_sram] table over the machine's declaration (the two-path lathe's areas, or
// none): `cexe = false` or `flnet = false` drops an area, a key of an area the machine lacks
// adds it with the defaults of the rest.
void read_option_sram(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t,
             {"cexe", "cexe_space", "cexe_address", "cexe_size", "cexe_text", "flnet", "flnet_slot",
              "flnet_id", "flnet_type1_text", "flnet_type2_size", "flnet_type2_text"});
  OptionSramDecl decl = m.path(1).option_sram;

  // `key = false` drops the area; then none of its other keys may be given.
  auto dropped = [&](const char* key, std::initializer_list<const char*> keys) {
    const std::optional<bool> keep = check.optional_bool(t, key);
    if (!keep || *keep) return false;
    for (const char* k : keys)
      if (t.get(k) != nullptr)
        check.fail(*t.get(k), std::string(key) + " = false drops the area: no '" + k + "' with it");
    return true;
  };

  if (dropped("cexe", {"cexe_space", "cexe_address", "cexe_size", "cexe_text"})) {
    decl.cexe.reset();
  } else {
    auto cexe = [&]() -> CexeSramDecl& {
      if (!decl.cexe) decl.cexe = CexeSramDecl{};
      return *decl.cexe;
    };
    if (auto v = check.optional_integer(t, "cexe_space", 0, 0xff))
      cexe().space = static_cast<uint8_t>(*v);
    if (auto v = check.optional_integer(t, "cexe_address", 0, 0xffffff))
      cexe().address = static_cast<uint32_t>(*v);
    if (auto v = check.optional_integer(t, "cexe_size", 0, size_limit))
      cexe().size = static_cast<uint32_t>(*v);
    if (auto text = check.ascii(t, "cexe_text", text_limit)) cexe().text = *text;
    if (t.get("cexe") != nullptr) cexe();
    // A location word of 0 says there is no C executor.
    if (decl.cexe && decl.cexe->space == 0 && decl.cexe->address == 0)
      check.fail(t, "the C-executor SRAM needs a location other than space 0, address 0");
  }

  if (dropped("flnet", {"flnet_slot", "flnet_id", "flnet_type1_text", "flnet_type2_size",
                        "flnet_type2_text"})) {
    decl.flnet.reset();
  } else {
    auto flnet = [&]() -> FlnetDecl& {
      if (!decl.flnet) decl.flnet = FlnetDecl{};
      return *decl.flnet;
    };
    if (auto v = check.optional_integer(t, "flnet_slot", 0, os::flnet_slots - 1))
      flnet().slot = static_cast<uint8_t>(*v);
    if (auto v = check.optional_integer(t, "flnet_id", 0, 0xff))
      flnet().id = static_cast<uint8_t>(*v);
    if (auto v = check.optional_integer(t, "flnet_type2_size", 0, size_limit))
      flnet().type2_size = static_cast<uint32_t>(*v);
    if (auto text = check.ascii(t, "flnet_type1_text", text_limit)) flnet().type1_text = *text;
    if (auto text = check.ascii(t, "flnet_type2_text", text_limit)) flnet().type2_text = *text;
    if (t.get("flnet") != nullptr) flnet();
    // The module's byte would replace the code of a module the machine has there (the program
    // transfer area's, for one).
    if (decl.flnet) {
      const uint8_t slot = decl.flnet->slot;
      const uint8_t code =
          m.image.peek8(CncImage::table_space, m.image.system_area() + os::module_ids + 2u * slot);
      if (code != 0 && code != os::flnet_id && code != os::flnet_id_alternate)
        check.fail(t, "slot " + std::to_string(slot) + " holds another module (code " +
                          std::to_string(code) + ")");
    }
  }

  m.path(1).option_sram = decl;
}

}  // namespace

std::span<const Kind> option_sram_kinds() {
  static constexpr Kind kinds[] = {{"option_sram", read_option_sram, true}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
