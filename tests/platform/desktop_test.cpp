// The host's desktop services: blocks another program publishes, read through a read-only view,
// and (on Linux) the window endpoint that the messages reach.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "platform/platform.h"

#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kelvo::platform {
namespace {

// Follows a name through the life of its block: unknown before, found while the block exists,
// unknown again afterwards.
TEST(Desktop, PublishedBlockIsReadThroughAReadOnlyViewOfItsSize) {
  // A name as the screen display program's print block has it, with a '/'.
  const std::string name = "File Name for BPRNT/DPRNT - node 3";
  EXPECT_EQ(open_mapping_read_only(name), nullptr) << "nothing published yet";
  {
    // The inner scope sets the life of the block; the last check needs it destroyed.
    auto block = publish_mapping(name, 512);
    ASSERT_NE(block, nullptr);
    // Eight bytes are the seven characters and the closing zero that the string comparison needs.
    std::memcpy(block->data(), "OUT.TXT", 8);
    const auto view = open_mapping_read_only(name);
    ASSERT_NE(view, nullptr);
    // A lower limit only, since a mapping may be rounded up to whole pages.
    EXPECT_GE(view->size(), 512u);
    EXPECT_STREQ(reinterpret_cast<const char*>(view->data()), "OUT.TXT");
    // The view follows the block.
    block->data()[0] = 'I';
    EXPECT_EQ(view->data()[0], 'I');
  }
  EXPECT_EQ(open_mapping_read_only(name), nullptr) << "the name goes with the block";
}

TEST(Desktop, InstalledStandInTakesTheCalls) {
  class Recording : public Desktop {
   public:
    std::unique_ptr<MappedView> open_mapping_read_only(const std::string& n) override {
      name = n;
      return nullptr;
    }
    bool send_window_message(uint32_t, uint32_t message, uint32_t, uint32_t, uint32_t,
                             uint32_t& answer) override {
      // The answer depends on the message, so 41 has to come back as 42 and no default can pass
      // for it.
      answer = message + 1;
      return true;
    }
    bool show_window(uint32_t, int32_t) override { return false; }
    std::string name;
  };
  auto stand_in = std::make_shared<Recording>();
  install_desktop(stand_in);
  auto block = publish_mapping("seen by the host only", 16);
  EXPECT_EQ(open_mapping_read_only("seen by the host only"), nullptr);
  EXPECT_EQ(stand_in->name, "seen by the host only");
  uint32_t answer = 0;
  EXPECT_TRUE(send_window_message(1, 41, 0, 0, 10, answer));
  EXPECT_EQ(answer, 42u);
  EXPECT_FALSE(show_window(1, 5));
  install_desktop(nullptr);
  EXPECT_NE(open_mapping_read_only("seen by the host only"), nullptr);
}

#ifdef __linux__

TEST(Desktop, EmptyBlockCannotBeMappedAndCountsAsMissing) {
  const std::string object = "/" + object_prefix() + "empty block";
  // A new shared memory object has length 0 and is not given a size here. It also outlives its
  // descriptor, so the test has to unlink the name itself.
  const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(open_mapping_read_only("empty block"), nullptr);
  ::shm_unlink(object.c_str());
}

TEST(Desktop, MessagesReachTheWindowEndpointAndBringItsAnswer) {
  auto endpoint = open_window_endpoint(4242);
  ASSERT_NE(endpoint, nullptr);
  EXPECT_EQ(open_window_endpoint(4242), nullptr) << "one window per number";
  std::atomic<bool> served{false};
  // Filled by the window thread without a lock, so they may be read only after the join.
  WindowRequest first, second;
  std::thread window([&] {
    // The time-out bounds the wait, so the join below ends even if no message arrives.
    if (endpoint->next(first, 10000)) endpoint->answer(7);
    if (endpoint->next(second, 10000)) endpoint->answer(0);
    served = true;
  });
  uint32_t answer = 0;
  EXPECT_TRUE(send_window_message(4242, 0x8064, 0xfffffffe, 0x3fff, 10000, answer));
  EXPECT_EQ(answer, 7u);
  // The window answers this request with 0, which must not make the call fail.
  EXPECT_TRUE(show_window(4242, 5));
  window.join();
  EXPECT_FALSE(first.show);
  EXPECT_EQ(first.message, 0x8064u);
  EXPECT_EQ(first.wparam, 0xfffffffeu);
  EXPECT_EQ(first.lparam, 0x3fffu);
  EXPECT_TRUE(second.show);
  EXPECT_EQ(second.command, 5);
}

TEST(Desktop, MessageToNoWindowOrAnUnansweringOneFails) {
  // A marker: neither failing send may overwrite it.
  uint32_t answer = 99;
  EXPECT_FALSE(send_window_message(4343, 0x10, 0, 0, 5000, answer));
  EXPECT_FALSE(show_window(4343, 1));
  // A window that takes the message and never answers: the sender gives up at its time-out.
  auto endpoint = open_window_endpoint(4343);
  ASSERT_NE(endpoint, nullptr);
  std::thread window([&] {
    WindowRequest r;
    // The endpoint belongs to the test body and stays open after this thread ends, so the send
    // fails by its 100 ms time-out and not for want of a window.
    endpoint->next(r, 10000);  // taken, left unanswered until the sender has given up
  });
  EXPECT_FALSE(send_window_message(4343, 0x10, 0, 0, 100, answer));
  window.join();
  EXPECT_EQ(answer, 99u);
}

#endif

}  // namespace
}  // namespace kelvo::platform
