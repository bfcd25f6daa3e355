// The scenario kinds of the PMC's keep memory and title block, on a path with a PMC of its own.
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/pmc_memory_data.h"
#include "sim/scenario_kinds.h"

namespace kelvo::sim::scenario {
namespace {

constexpr int64_t keep_memory_limit = 0x10000;  // bytes a scenario may give the keep memory

// Returns the entry's path, refusing one without PMC areas of its own; both readers below call it
// before they add a builder to that path.
uint16_t pmc_path(const Checker& check, Machine& m, const toml::table& t) {
  const uint16_t path = check.path_of(m, t);
  if (m.path(path).pmc_areas.empty())
    check.fail(t, "path " + std::to_string(path) + " has no PMC of its own (path 1's serves it)");
  return path;
}

// [[node.keep_memory]]: size (bytes, 0 for none) and the first bytes.
void read_keep_memory(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "size", "bytes"});
  const uint16_t path = pmc_path(check, m, t);
  // The size is read before the bytes because it is also the most bytes the list may hold.
  const auto size = static_cast<uint32_t>(check.integer(t, "size", 0, keep_memory_limit));
  std::vector<uint8_t> bytes;
  for (int64_t b : check.up_to(t, "bytes", size, 0, 0xff)) bytes.push_back(static_cast<uint8_t>(b));
  // The function runs after this reader has returned, so it captures copies; references to these
  // locals would dangle.
  m.path(path).builders.push_back([size, bytes](CncImage& cnc, uint16_t p, const PathData&) {
    lay_keep_memory(cnc, p, size, bytes);
  });
}

// [[node.pmc_title]]: status "valid", "not_ready" or "invalid", and up to ten texts.
void read_pmc_title(const Checker& check, Machine& m, const toml::table& t) {
  check.only(t, {"path", "status", "texts"});
  const uint16_t path = pmc_path(check, m, t);
  // An entry without a status lays a valid title, the same as "valid" spelled out.
  uint16_t status = pmc_title::valid;
  if (const std::optional<std::string> s = check.optional_string(t, "status")) {
    if (*s == "not_ready") {
      status = pmc_title::not_ready;
    } else if (*s == "invalid") {
      status = pmc_title::invalid;
    } else if (*s != "valid") {
      check.fail(*t.get("status"), "status must be \"valid\", \"not_ready\" or \"invalid\"");
    }
  }
  std::vector<std::string> texts;
  if (const toml::node* n = t.get("texts")) {
    const toml::array* a = n->as_array();
    if (a == nullptr) check.fail(*n, "texts must be a list of texts");
    // This limit also keeps the index into the fields in range in the loop below. The 10 in the
    // message is fixed text and must follow any change to the number of fields.
    if (a->size() > std::size(pmc_title::fields)) check.fail(*n, "texts holds at most 10 texts");
    for (size_t i = 0; i < a->size(); ++i) {
      const toml::node& e = *a->get(i);
      // value_exact does not convert, so a number such as 5 in the list is refused and not turned
      // into "5".
      const std::optional<std::string> text = e.value_exact<std::string>();
      if (!text) check.fail(e, "texts must be a list of texts");
      // lay_pmc_title would cut a long text without a word; here the entry is refused, and the
      // message counts texts from 1.
      if (text->size() > pmc_title::fields[i].bytes)
        check.fail(e, "text " + std::to_string(i + 1) + " holds at most " +
                          std::to_string(pmc_title::fields[i].bytes) + " characters");
      // Control characters are refused too. Bytes from 0x80 on fail whether char is signed or not:
      // as negative values they are below ' ', as positive ones above '~'.
      for (char c : *text)
        if (c < ' ' || c > '~') check.fail(e, "a text holds a character other than ASCII");
      texts.push_back(*text);
    }
  }
  // The texts are captured whole, and an entry without `texts` still lays a title, with its status
  // and empty fields.
  m.path(path).builders.push_back([status, texts](CncImage& cnc, uint16_t p, const PathData&) {
    lay_title(cnc, p, status, texts);
  });
}

}  // namespace

std::span<const Kind> pmc_memory_kinds() {
  // The array is static because the span returned from here only refers to it. A new kind of this
  // file needs its name and reader added here.
  static constexpr Kind kinds[] = {{"keep_memory", read_keep_memory},
                                   {"pmc_title", read_pmc_title}};
  return kinds;
}

}  // namespace kelvo::sim::scenario
