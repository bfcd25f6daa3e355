// A new, empty directory of its own under the system's temporary folder, on every host.
#pragma once

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace kelvo::test {

// "<temp>/<stem>-XXXXXX" with a fresh random suffix; empty when none could be made.
inline std::string make_temp_directory(const std::string& stem) {
  static std::mt19937_64 random(
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem + "-";
    for (int i = 0; i < 6; ++i) name += digits[random() % (sizeof digits - 1)];
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) return path.string();
  }
  return std::string();
}

}  // namespace kelvo::test
