// The file forms for a caller's own files: a read-only open that others may read too, a create
// of a new file that others may only read, and reads that stop at the end of the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace kelvo::platform {
namespace {

namespace fs = std::filesystem;

class SharedReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelvo-sharing-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::ofstream(root_ + "/regular") << "content";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string path(const char* name) const { return root_ + "/" + name; }
  std::string text_of(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string root_;
};

TEST_F(SharedReadingTest, OpenForReadingTakesARegularFileThroughALinkAndNothingElse) {
  fs::create_symlink(path("regular"), path("link"));
  fs::create_symlink(path("nowhere"), path("dangling"));
  fs::create_directory(path("dir"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);  // would stall a blocking open
  const struct {
    const char* name;
    bool opens;
  } cases[] = {{"regular", true},   {"link", true}, {"missing", false},
               {"dangling", false}, {"dir", false}, {"fifo", false}};
  for (const auto& tc : cases) {
    File f;
    EXPECT_EQ(f.open_for_reading(path(tc.name)), tc.opens) << tc.name;
    EXPECT_EQ(f.is_open(), tc.opens) << tc.name;
  }
}

TEST_F(SharedReadingTest, ReadOnlyOpenCannotWrite) {
  File f;
  ASSERT_TRUE(f.open_for_reading(path("regular")));
  EXPECT_FALSE(f.write_at(0, "X", 1));
  EXPECT_FALSE(f.set_size(0));
  EXPECT_EQ(text_of("regular"), "content");
}

TEST_F(SharedReadingTest, CreateNewExclusiveRefusesAnExistingNameAndLeavesItAlone) {
  fs::create_symlink(path("target"), path("dangling"));
  const struct {
    const char* name;
    bool creates;
  } cases[] = {{"regular", false}, {"dangling", false}, {"new", true}};
  for (const auto& tc : cases) {
    File f;
    EXPECT_EQ(f.create_new_exclusive(path(tc.name)), tc.creates) << tc.name;
  }
  EXPECT_EQ(text_of("regular"), "content");
  EXPECT_FALSE(fs::exists(path("target")));  // not made through the link
  EXPECT_TRUE(fs::exists(path("new")));
  File missing_folder;
  EXPECT_FALSE(missing_folder.create_new_exclusive(path("no-folder/new")));
}

TEST_F(SharedReadingTest, AFileBeingWrittenIsReadOnlyByOthersAfterItsWriterCloses) {
  File writer;
  ASSERT_TRUE(writer.create_new_exclusive(path("new")));
  ASSERT_TRUE(writer.write_at(0, "abc", 3));
  char byte = 0;
  EXPECT_EQ(writer.read_up_to(0, &byte, 1), -1);  // opened to write only
  File early;
  EXPECT_FALSE(early.open_for_reading(path("new")));  // the writer shares reading only
  writer.close();
  File reader, second;
  ASSERT_TRUE(reader.open_for_reading(path("new")));
  EXPECT_TRUE(second.open_for_reading(path("new")));  // readers share with readers
  char data[3] = {};
  EXPECT_EQ(reader.read_up_to(0, data, 3), 3);
  EXPECT_EQ(std::string(data, 3), "abc");
}

TEST_F(SharedReadingTest, ReadUpToStopsAtTheEndOfTheFile) {
  File f;
  ASSERT_TRUE(f.open_for_reading(path("regular")));
  const struct {
    uint64_t offset;
    std::size_t size;
    int64_t got;
    const char* text;
  } cases[] = {{0, 4, 4, "cont"}, {4, 256, 3, "ent"}, {7, 256, 0, ""}, {100, 8, 0, ""}};
  for (const auto& tc : cases) {
    char buffer[256] = {};
    EXPECT_EQ(f.read_up_to(tc.offset, buffer, tc.size), tc.got) << tc.offset;
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(tc.got > 0 ? tc.got : 0)), tc.text);
  }
  File closed;
  char byte = 0;
  EXPECT_EQ(closed.read_up_to(0, &byte, 1), -1);
}

}  // namespace
}  // namespace kelvo::platform
