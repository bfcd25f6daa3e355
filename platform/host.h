// What each host implementation (platform/posix/, platform/win32/) provides beneath the
// portable parts of the platform layer (platform/*.cpp): those keep the test overrides, the
// fault hooks and the records, and ask the host for the real service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kelvo::platform::host {

// The real clock of the host.
Clock& real_clock();
// The version the host reports.
OsVersion os_version();
// A DWORD registry value of the host; nullopt when the key or value is missing.
std::optional<uint32_t> registry_dword(Hive hive, std::string_view key, std::string_view value);
// A well-known folder of the host; nullopt when it is not known.
std::optional<std::string> folder(Folder folder);
// The profile value as read_profile_string describes it, from the host's own reader.
std::string profile_string(const std::string& path, std::string_view section, std::string_view key,
                           std::string_view fallback);
// Zero-filled memory from the process heap (never for size 0), and its release.
void* heap_alloc_zeroed(std::size_t size);
void heap_free(void* block);
// Shows the message to a person, where the host can (a message box); the portable sink has
// already written it to standard error and recorded it.
void message_box(std::string_view text);
// How long File::lock_range waits for a range another open file holds (set_file_lock_wait_ms).
uint32_t file_lock_wait_ms();
// Opens the device when no installed one answers the name; null with the last error set.
std::shared_ptr<Device> open_device(const std::string& name);
// The desktop services of the host, when no stand-in is installed (names with the prefix).
std::unique_ptr<MappedView> open_mapping_read_only(const std::string& name);
bool send_window_message(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam,
                         uint32_t timeout_ms, uint32_t& answer);
bool show_window(uint32_t window, int32_t command);

}  // namespace kelvo::platform::host

namespace kelvo::platform {
// Registry key and value names compare without regard to case.
inline std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}
}  // namespace kelvo::platform
