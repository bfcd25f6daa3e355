// Profile reads: through the reader a test installed, else the host's.
#include <atomic>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

// Only the pointer is kept, so an installed reader must outlive its use here. Null selects the
// host.
std::atomic<ProfileReader*> installed{nullptr};

}  // namespace

std::string read_profile_string(const std::string& path, std::string_view section,
                                std::string_view key, std::string_view fallback) {
  // One load serves both the test and the call, so a reader removed in between cannot turn into a
  // null call.
  if (ProfileReader* reader = installed.load()) return reader->read(path, section, key, fallback);
  return host::profile_string(path, section, key, fallback);
}

void set_profile_reader(ProfileReader* reader) { installed.store(reader); }

std::string CountingProfileReader::read(const std::string& path, std::string_view section,
                                        std::string_view key, std::string_view fallback) {
  // Asks the host directly; read_profile_string would come back here while this reader is
  // installed.
  reads_.fetch_add(1);
  return host::profile_string(path, section, key, fallback);
}

}  // namespace kelvo::platform
