// Profile files on Linux: the lookup rules of the Windows profile read (sections in brackets,
// key=value lines, names without regard to case, the fallback when the file, section or key is
// missing, values cut to 127 characters), and the counting reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/platform.h"
#include "tests/support/temp_directory.h"

namespace kelvo::platform {
namespace {

struct ProfileCase {
  std::string name;
  std::string file;  // the file's text
  std::string section, key;
  std::string expected;  // with the fallback "fallback"
};
// Lets GoogleTest print a case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const ProfileCase& c) { return os << c.name; }

class Profile : public ::testing::TestWithParam<ProfileCase> {
 protected:
  void SetUp() override {
    // A directory for each test, so files written by one case are not seen by another.
    dir_ = kelvo::test::make_temp_directory("kelvo-profile");
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/test.ini";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void write(const std::string& text) {
    // Binary mode keeps the line ends exactly as the case gives them, which matters for the one
    // with \r\n.
    std::ofstream out(path_, std::ios::binary);
    out << text;
  }
  std::string dir_, path_;
};

TEST_P(Profile, FollowsTheLookupRules) {
  const ProfileCase& c = GetParam();
  write(c.file);
  EXPECT_EQ(read_profile_string(path_, c.section, c.key, "fallback"), c.expected);
}

// A is in both sections and B only in the first. A lookup that runs on past its section is caught:
// B in Two has to give the fallback and not 2.
const std::string two_sections = "[One]\nA=1\nB=2\n[Two]\nA=3\n";

// Blanks are dropped around section, key and value, but those inside a pair of quotes stay. A
// quote without its partner is part of the value. The first equals sign splits the line, so
// "A=x=y" gives "x=y", and a line without one is skipped. An empty value is a found value and does
// not bring the fallback.
INSTANTIATE_TEST_SUITE_P(
    Platform, Profile,
    ::testing::Values(ProfileCase{"first_section", two_sections, "One", "A", "1"},
                      ProfileCase{"second_section", two_sections, "Two", "A", "3"},
                      ProfileCase{"key_of_another_section", two_sections, "Two", "B", "fallback"},
                      ProfileCase{"missing_section", two_sections, "Three", "A", "fallback"},
                      ProfileCase{"names_without_case", two_sections, "oNE", "b", "2"},
                      ProfileCase{"blanks_dropped", "  [ One ]  \r\n  A  =  a value  \r\n", "One",
                                  "A", "a value"},
                      ProfileCase{"quotes_dropped", "[S]\nA=\" quoted \"\nB='x'\nC=\"half\n", "S",
                                  "A", " quoted "},
                      ProfileCase{"unmatched_quote_kept", "[S]\nC=\"half\n", "S", "C", "\"half"},
                      ProfileCase{"empty_value", "[S]\nA=\n", "S", "A", ""},
                      ProfileCase{"first_key_counts", "[S]\nA=first\nA=second\n", "S", "A",
                                  "first"},
                      ProfileCase{"comment_line", "[S]\n;A=commented\nA=real\n", "S", "A", "real"},
                      ProfileCase{"equals_in_value", "[S]\nA=x=y\n", "S", "A", "x=y"},
                      ProfileCase{"line_without_equals", "[S]\nA\nA=after\n", "S", "A", "after"},
                      ProfileCase{"cut_to_127", "[S]\nA=" + std::string(300, 'v') + "\n", "S", "A",
                                  std::string(127, 'v')},
                      ProfileCase{"last_line_without_newline", "[S]\nA=end", "S", "A", "end"}),
    [](const auto& info) { return info.param.name; });

// This fixture also serves the parameterised test; a plain test may use it as long as it does not
// call GetParam.
TEST_F(Profile, AMissingFileGivesTheFallbackCut) {
  EXPECT_EQ(read_profile_string(dir_ + "/none.ini", "S", "A", "fallback"), "fallback");
  // The fallback is cut like a value from a file: 200 characters become 127.
  EXPECT_EQ(read_profile_string(dir_ + "/none.ini", "S", "A", std::string(200, 'f')),
            std::string(127, 'f'));
  // The path names a directory, which counts as a missing file.
  EXPECT_EQ(read_profile_string(dir_, "S", "A", "a folder"), "a folder");
}

TEST_F(Profile, TheCountingReaderCountsAndAnswersFromTheFile) {
  write("[S]\nA=1\n");
  CountingProfileReader reader;
  // The reader is a local object, so it has to be taken out again before the test ends.
  set_profile_reader(&reader);
  EXPECT_EQ(read_profile_string(path_, "S", "A", ""), "1");
  EXPECT_EQ(read_profile_string(path_, "S", "B", "none"), "none");
  set_profile_reader(nullptr);
  EXPECT_EQ(read_profile_string(path_, "S", "A", ""), "1");
  // The read that found no key counts too; the third one, made after the reader was taken out,
  // does not.
  EXPECT_EQ(reader.reads(), 2u);
}

}  // namespace
}  // namespace kelvo::platform
