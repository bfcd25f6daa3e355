// Calls whose named locks meet a damaged object, or one that this process may not open: a
// request (cnc_sendmessage, under the request lock with the response lock) and a call that takes
// a lock by number (cnc_dispoptmsg, the option message lock, then its request). A damaged object
// is replaced and the call runs; a refused one ends the call with -6 before anything is sent.
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <memory>
#include <string>
#include <vector>

#include "core/handles.h"
#include "core/locks.h"
#include "tests/state/alarm_fixture.h"

namespace kelvo::state::test {
namespace {

constexpr uint32_t option_flag = 0xc3140;

enum class Call { send_message, option_message };
enum class Object { damaged, refused };

struct LockObjectCase {
  const char* name;
  Call call;
  uint16_t lock;  // the lock of path 1 whose object is arranged
  Object object;
};

std::string lock_name(uint16_t lock) { return "TorvaPxcMutex_0_0_" + std::to_string(lock); }

class LockObjects : public AlarmTest, public ::testing::WithParamInterface<LockObjectCase> {
 protected:
  // The process forgets the lock mutexes the open made, and their names go: the call opens
  // each lock's object afresh.
  void forget_locks() {
    core::close_lock_handles();
    for (uint16_t lock = 0; lock < core::lock_count; ++lock)
      platform::remove_mutex_name(lock_name(lock));
  }
  int16_t run(Call call) {
    return call == Call::send_message ? cnc_sendmessage(handle, "HELLO")
                                      : cnc_dispoptmsg(handle, "LOAD NEXT PART?");
  }
  uint16_t sent_code(Call call) const { return call == Call::send_message ? 629 : 759; }
};

TEST_P(LockObjects, DamagedIsReplacedAndRefusedSendsNothing) {
  const LockObjectCase& c = GetParam();
  open();
  forget_locks();
  std::unique_ptr<platform::NamedMutex> other_account;
  if (c.object == Object::damaged) {
#if defined(_WIN32)
    GTEST_SKIP() << "no object of a mutex's name can be cut short here";
#else
    const std::string object = "/" + platform::object_prefix() + lock_name(c.lock);
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1), 0);
    ::close(fd);
#endif
  } else {
    other_account = platform::create_named_mutex(lock_name(c.lock), nullptr);
    ASSERT_NE(other_account, nullptr);
    platform::inject_fault(platform::Fault::OpenMutex, 5);
  }
  platform::clear_shown_messages();

  if (c.object == Object::damaged) {
    EXPECT_EQ(run(c.call), 0);
    EXPECT_EQ(server->log_of(sent_code(c.call)).size(), 1u);
    EXPECT_TRUE(platform::shown_messages().empty());
  } else {
    EXPECT_EQ(run(c.call), -6);
    EXPECT_EQ(server->received(), 0u);
    EXPECT_EQ(memory().window16(option_flag), 0);
    EXPECT_EQ(platform::shown_messages(),
              std::vector<std::string>{"kelvo32.dll : CreateMutex faild 00000005"});
  }
  for (uint8_t count : core::thread_block_of()->lock_counters[0][0]) EXPECT_EQ(count, 0);
  // Whatever the object was, the next call has its locks.
  platform::clear_faults();
  server->clear_log();
  EXPECT_EQ(cnc_sendmessage(handle, "AGAIN"), 0);
  EXPECT_EQ(server->log_of(629).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockObjects,
    ::testing::Values(LockObjectCase{"RequestLockDamaged", Call::send_message, 4, Object::damaged},
                      LockObjectCase{"ResponseLockDamaged", Call::send_message, 0, Object::damaged},
                      LockObjectCase{"OptionMessageLockDamaged", Call::option_message,
                                     core::option_message_lock, Object::damaged},
                      LockObjectCase{"RequestLockRefused", Call::send_message, 4, Object::refused},
                      LockObjectCase{"ResponseLockRefused", Call::send_message, 0, Object::refused},
                      LockObjectCase{"OptionMessageLockRefused", Call::option_message,
                                     core::option_message_lock, Object::refused},
                      LockObjectCase{"OptionMessagesRequestLockRefused", Call::option_message, 4,
                                     Object::refused}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo::state::test
