// A benchmark's library: the simulated board installed with the CNC given, the library attached
// with its trace file in a temporary folder of its own, and a handle open on node 0.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/library.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/sim_board.h"

namespace kelvo::bench {

class AttachedLibrary {
 public:
  explicit AttachedLibrary(const sim::CncImage& cnc) : board_(std::make_shared<sim::SimBoard>()) {
    board_->set_logging(false);
    cnc.write_to(board_->node(0));
    board_->install();
    std::string folder = (std::filesystem::temp_directory_path() / "kelvo-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) != nullptr) folder_ = folder;
    platform::set_folder(platform::Folder::CommonAppData, folder_);
    attached_ = core::process_attach(module_handle) == 1;
    opened_ = attached_ && cnc_allclibhndl2(0, &handle_) == 0;
  }
  ~AttachedLibrary() {
    if (opened_) cnc_freelibhndl(handle_);
    core::process_detach();
    board_->uninstall();
    platform::reset_folders();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  AttachedLibrary(const AttachedLibrary&) = delete;
  AttachedLibrary& operator=(const AttachedLibrary&) = delete;

  bool opened() const { return opened_; }
  uint16_t handle() const { return handle_; }
  sim::SimBoard& sim() { return *board_; }

 private:
  static constexpr uint32_t module_handle = 0x10000000;

  std::shared_ptr<sim::SimBoard> board_;
  std::string folder_;
  bool attached_ = false;
  bool opened_ = false;
  uint16_t handle_ = 0;
};

}  // namespace kelvo::bench
