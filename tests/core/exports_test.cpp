// The shared library exports exactly the calls named in the export list, and the call pages
// (docs/calls/*.md) describe each row of the call tables in exactly one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The exports of the call tables' rows.
std::set<std::string> call_table_names() {
#define KELVO_ROW_NAME(file, name, ...) #name,
#define KELVO_CALL KELVO_ROW_NAME
#define KELVO_CALL_OWN KELVO_ROW_NAME
#define KELVO_CALL_PLAIN KELVO_ROW_NAME
#define KELVO_CALL_LINE(name, line)
#define KELVO_CALL_OUT_LINE(name, line)
  return {
#include "core/calls.def"
#include "diagnosis/calls.def"
#include "ncdata/calls.def"
#include "pmc/calls.def"
#include "programs/calls.def"
#include "state/calls.def"
  };
#undef KELVO_ROW_NAME
#undef KELVO_CALL
#undef KELVO_CALL_OWN
#undef KELVO_CALL_PLAIN
#undef KELVO_CALL_LINE
#undef KELVO_CALL_OUT_LINE
}

std::set<std::string> export_list() {
  std::set<std::string> names;
  std::ifstream in(KELVO_EXPORT_LIST);
  std::string line;
  while (std::getline(in, line)) {
    auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    auto last = line.find_last_not_of(" \t\r");
    names.insert(line.substr(first, last - first + 1));
  }
  return names;
}

std::set<std::string> dynamic_symbols() {
  std::set<std::string> names;
  std::string command = std::string("nm -D --defined-only --format=posix ") + KELVO_SHARED_LIBRARY;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    auto blank = line.find(' ');
    if (blank == std::string::npos) continue;
    char type = blank + 1 < line.size() ? line[blank + 1] : '?';
    if (type == 'T' || type == 'W' || type == 'D' || type == 'B' || type == 'i')
      names.insert(line.substr(0, blank));
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return names;
}

TEST(Exports, SharedLibraryExportsExactlyTheList) { EXPECT_EQ(dynamic_symbols(), export_list()); }

TEST(Exports, ListNamesTheCallTablesRows) { EXPECT_EQ(export_list(), call_table_names()); }

TEST(Exports, ListHasNoDuplicates) {
  std::ifstream in(KELVO_EXPORT_LIST);
  std::string line;
  std::set<std::string> seen;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    EXPECT_TRUE(seen.insert(line).second) << "listed twice: " << line;
  }
}

// ---- Call pages ----

struct call_page {
  std::string name;  // the file name, for the messages
  std::string text;
};

// What is wrong with the pages against the export list: a call with no line or with more than
// one, a line naming a call that is not exported, a call line not of the form
// "- `name`: what it does. Results: 0, ...". Empty when the pages are right.
std::vector<std::string> call_page_problems(const std::set<std::string>& exports,
                                            const std::vector<call_page>& pages) {
  static const std::regex call_line(R"(^- `([A-Za-z0-9_]+)`: .+\. Results: -?[0-9]+.*\.$)");
  std::vector<std::string> problems;
  std::map<std::string, std::vector<std::string>> lines_of;  // call -> "page:line"
  for (const call_page& page : pages) {
    std::istringstream in(page.text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (line.rfind("- `", 0) != 0) continue;
      const std::string where = page.name + ":" + std::to_string(number);
      std::smatch m;
      if (!std::regex_match(line, m, call_line)) {
        problems.push_back(where + ": not a call line: " + line);
        continue;
      }
      lines_of[m[1]].push_back(where);
    }
  }
  for (const std::string& name : exports) {
    const auto it = lines_of.find(name);
    if (it == lines_of.end()) {
      problems.push_back(name + ": no line on the call pages");
    } else if (it->second.size() > 1) {
      std::string where;
      for (const std::string& w : it->second) where += " " + w;
      problems.push_back(name + ": more than one line:" + where);
    }
  }
  for (const auto& [name, where] : lines_of)
    if (exports.count(name) == 0) problems.push_back(where.front() + ": not exported: " + name);
  return problems;
}

std::vector<call_page> installed_call_pages() {
  std::vector<call_page> pages;
  const std::filesystem::path dir = std::filesystem::path(KELVO_SOURCE_DIR) / "docs" / "calls";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".md") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    pages.push_back({entry.path().filename().string(), text.str()});
  }
  std::sort(pages.begin(), pages.end(),
            [](const call_page& a, const call_page& b) { return a.name < b.name; });
  return pages;
}

TEST(CallPages, DescribeEveryExportOnceAndNothingElse) {
  const std::vector<call_page> pages = installed_call_pages();
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(call_page_problems(call_table_names(), pages), std::vector<std::string>{});
}

struct page_case {
  const char* what;
  std::vector<call_page> pages;
  std::vector<std::string> problems;
};

TEST(CallPages, CheckFindsEveryKindOfFault) {
  const std::set<std::string> exports = {"cnc_a", "cnc_b"};
  const std::string a = "- `cnc_a`: reads a. Results: 0, 2, -8.\n";
  const std::string b = "- `cnc_b`: writes b. Results: 0.\n";
  const std::vector<page_case> cases = {
      {"right", {{"x.md", "# X\n\nIntro.\n\n" + a + b}}, {}},
      {"split over two pages", {{"x.md", a}, {"y.md", b}}, {}},
      {"missing", {{"x.md", a}}, {"cnc_b: no line on the call pages"}},
      {"twice on two pages",
       {{"x.md", a + b}, {"y.md", a}},
       {"cnc_a: more than one line: x.md:1 y.md:1"}},
      {"not exported",
       {{"x.md", a + b + "- `cnc_c`: c. Results: 0.\n"}},
       {"x.md:3: not exported: cnc_c"}},
      {"no results",
       {{"x.md", a + "- `cnc_b`: writes b.\n"}},
       {"x.md:2: not a call line: - `cnc_b`: writes b.", "cnc_b: no line on the call pages"}},
  };
  for (const page_case& c : cases)
    EXPECT_EQ(call_page_problems(exports, c.pages), c.problems) << c.what;
}

}  // namespace
