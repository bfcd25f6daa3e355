// The message sink behind message boxes: standard error, a record for tests, then the host's
// own message box where it has one.
#include <cstdio>
#include <mutex>

#include "platform/host.h"

namespace kelvo::platform {
namespace {
std::mutex messages_mutex;
std::vector<std::string>& messages() {
  static std::vector<std::string> list;
  return list;
}
}  // namespace

void show_message(std::string_view text) {
  {
    std::lock_guard lock(messages_mutex);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    messages().emplace_back(text);
  }
  host::message_box(text);
}

std::vector<std::string> shown_messages() {
  std::lock_guard lock(messages_mutex);
  return messages();
}

void clear_shown_messages() {
  std::lock_guard lock(messages_mutex);
  messages().clear();
}

}  // namespace kelvo::platform
