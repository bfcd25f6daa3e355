// The shared library exports exactly the calls named in the export list.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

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

TEST(Exports, SharedLibraryExportsExactlyTheList) {
  EXPECT_EQ(dynamic_symbols(), export_list());
}

TEST(Exports, ListHasNoDuplicates) {
  std::ifstream in(KELVO_EXPORT_LIST);
  std::string line;
  std::set<std::string> seen;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    EXPECT_TRUE(seen.insert(line).second) << "listed twice: " << line;
  }
}

}  // namespace
