// A stand-in for the desktop services (platform::install_desktop): the screen display program's
// blocks as a test lays them, appearing at a tick of the platform clock, a window whose procedure
// answers as scripted, and what the calls did.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelvo::test {

class TestDesktop : public platform::Desktop {
 public:
  static inline const std::string program_block = "Torva Vistaro - Node 0";
  static inline const std::string print_block = "File Name for BPRNT/DPRNT - node 0";

  struct Message {
    uint32_t window, message, wparam, lparam, timeout_ms;
  };
  struct Shown {
    uint32_t window;
    int32_t command;
    uint32_t tick;
  };

  void block(const std::string& name, std::vector<uint8_t> bytes, uint32_t from_tick = 0) {
    std::lock_guard lock(mutex_);
    blocks_[name] = {std::move(bytes), from_tick, true};
  }
  // A block that exists but cannot be mapped.
  void unmappable(const std::string& name) {
    std::lock_guard lock(mutex_);
    blocks_[name] = {{}, 0, false};
  }
  void program_window(uint32_t handle, uint32_t from_tick = 0) {
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), &handle, sizeof handle);
    block(program_block, bytes, from_tick);
  }

  void print_name(const std::string& name) {
    std::vector<uint8_t> bytes(name.begin(), name.end());
    bytes.resize(512);
    block(print_block, bytes);
  }

  std::optional<uint32_t> answer = 0;  // nothing: the message is not delivered
  std::vector<std::string> looked_up;  // names, one per attempt
  std::vector<Message> messages;
  std::vector<Shown> shown;

  std::unique_ptr<platform::MappedView> open_mapping_read_only(const std::string& name) override {
    std::lock_guard lock(mutex_);
    looked_up.push_back(name);
    const auto it = blocks_.find(name);
    if (it == blocks_.end() || !it->second.mappable || platform::tick_ms() < it->second.from)
      return nullptr;
    return std::make_unique<View>(it->second.bytes);
  }
  bool send_window_message(uint32_t w, uint32_t message, uint32_t wparam, uint32_t lparam,
                           uint32_t timeout_ms, uint32_t& out) override {
    std::lock_guard lock(mutex_);
    messages.push_back({w, message, wparam, lparam, timeout_ms});
    if (!answer) return false;
    out = *answer;
    return true;
  }
  bool show_window(uint32_t w, int32_t command) override {
    std::lock_guard lock(mutex_);
    shown.push_back({w, command, platform::tick_ms()});
    return true;
  }

 private:
  struct Block {
    std::vector<uint8_t> bytes;
    uint32_t from;
    bool mappable;
  };
  class View : public platform::MappedView {
   public:
    explicit View(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    const uint8_t* data() const override { return bytes_.data(); }
    std::size_t size() const override { return bytes_.size(); }

   private:
    std::vector<uint8_t> bytes_;
  };
  std::mutex mutex_;
  std::map<std::string, Block> blocks_;
};

// A TestDesktop installed for one scope.
class InstalledDesktop {
 public:
  InstalledDesktop() { platform::install_desktop(desktop); }
  ~InstalledDesktop() { platform::install_desktop(nullptr); }
  InstalledDesktop(const InstalledDesktop&) = delete;
  InstalledDesktop& operator=(const InstalledDesktop&) = delete;
  std::shared_ptr<TestDesktop> desktop = std::make_shared<TestDesktop>();
};

}  // namespace kelvo::test
