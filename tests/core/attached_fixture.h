// A library attached to a simulated board, with the trace log in a folder of its own: the
// fixture of the start-and-stop, handle, frame and lock tests.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/engines.h"
#include "core/handles.h"
#include "core/library.h"
#include "core/link.h"
#include "core/locks.h"
#include "core/process.h"
#include "core/trace_log.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/sim_board.h"
#include "support/temp_directory.h"

namespace kelvo::core::test {

constexpr uint32_t test_module_handle = 0x10000000;
// A call line: "MM/DD/YY HH:MM:SS %08XH %08XH" then six blanks; an error line has " %4d " there.
constexpr std::size_t trace_text_start = 43;

// The part of the open that the board answers in every test: the port base, the board type, the
// session word and path 1 (the rest of the CNC's initialisation is not needed here).
inline int16_t board_init_cnc() {
  connection* c = current_connection();
  if (load_port_base() < 0) return -3;
  process().board_type = static_cast<uint16_t>(query_board_type());
  if (process().board_type != 1) c->session_word = cnc_session_word();
  c->current_path = 1;
  c->path_offset = 0;
  return 0;
}

// Open steps for a board without a CNC image: the board part of init_cnc, and no other step.
inline void use_board_open_steps() {
  open_steps& steps = handle_open_steps();
  steps.init_cnc = &board_init_cnc;
  steps.cache_path_config = steps.cache_table_records = steps.build_hs_param_cache =
      steps.build_param_location_cache = [](uint8_t) {};
  steps.init_pmc_window = []() -> int16_t { return 0; };
  steps.upload_init = [](connection*) -> int16_t { return 0; };
}

// Removes the names of every named object the library may have made in this process's prefix.
inline void remove_library_objects() {
  platform::remove_mapping_name(shared_block_name);
  for (int node = 0; node < node_count; ++node)
    for (int path = 0; path < path_count; ++path)
      for (int lock = 0; lock < lock_count; ++lock)
        platform::remove_mutex_name("TorvaPxcMutex_" + std::to_string(node) + "_" +
                                    std::to_string(path) + "_" + std::to_string(lock));
}

// What a fixture that runs requests leaves behind: the locks and their handles, the library's
// named objects, the engines' configuration and the test clock.
inline void release_request_state() {
  release_all_locks();
  close_lock_handles();
  remove_library_objects();
  reset_engine_config();
  platform::set_clock(nullptr);
}

// A pointer as the trace prints it.
inline std::string hex_pointer(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%08" PRIXPTR "H", reinterpret_cast<uintptr_t>(p));
  return text;
}

class AttachedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kelvo::test::make_temp_directory("kelvo-frame");
    ASSERT_FALSE(root_.empty());
    platform::set_folder(platform::Folder::CommonAppData, root_);
    platform::reset_registry();
    platform::remove_registry_value(platform::Hive::LocalMachine, "Software\\TORVA\\Kvlog",
                                    "AlternativeDrive");
    platform::remove_registry_value(platform::Hive::CurrentUser, "Software\\TORVA\\KelvoEth",
                                    "LogLevel");
    platform::OsVersion version;
    version.major = 6;
    platform::set_os_version(version);
    platform::clear_shown_messages();
    set_current_connection(nullptr);

    board_ = std::make_shared<sim::SimBoard>();
    board_->install();
    use_board_open_steps();
    if (attach_in_setup_) {
      ASSERT_EQ(process_attach(test_module_handle), 1);
    }
  }

  void TearDown() override {
    process_detach();
    set_current_connection(nullptr);
    reset_open_steps();
    platform::clear_faults();
    platform::reset_heap_faults();
    board_->uninstall();
    process().board_type = 0;
    process().platform_nt = true;
    remove_library_objects();
    platform::set_registry_dword(platform::Hive::LocalMachine, "Software\\TORVA\\Kvlog",
                                 "AlternativeDrive", 1);
    open_trace_log();  // no trace file for whatever runs next
    platform::reset_registry();
    platform::reset_folders();
    platform::reset_os_version();
    platform::clear_shown_messages();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Opens a handle of `node` on this thread; fails the test when the open fails.
  uint16_t open_handle(int32_t node = 0) {
    uint16_t h = 0;
    EXPECT_EQ(cnc_allclibhndl2(node, &h), 0);
    return h;
  }
  static connection* connection_of(uint16_t h) { return handle_table()[h - 1].conn.load(); }

  // ----- the trace file -----
  std::vector<std::string> all_trace_lines() const {
    std::vector<std::string> lines;
    const std::string& path = trace_file_path();
    if (path.empty()) return lines;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 * trace_record_size) return lines;
    const uint32_t next = static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8);
    for (uint32_t n = 1; n < next && (n + 1) * trace_record_size <= bytes.size(); ++n) {
      std::string record = bytes.substr(n * trace_record_size, trace_record_size);
      lines.push_back(record.substr(0, record.find('\0')));
    }
    return lines;
  }
  // Forgets the lines traced so far: trace_texts() answers only later ones.
  void mark_trace() { mark_ = all_trace_lines().size(); }
  // The texts of the lines traced since the mark, without date, time, module and thread.
  std::vector<std::string> trace_texts() const {
    std::vector<std::string> lines = all_trace_lines();
    std::vector<std::string> texts;
    for (std::size_t i = mark_; i < lines.size(); ++i)
      texts.push_back(lines[i].size() > trace_text_start ? lines[i].substr(trace_text_start) : "");
    return texts;
  }

  bool attach_in_setup_ = true;
  std::shared_ptr<sim::SimBoard> board_;
  std::string root_;
  std::size_t mark_ = 0;
};

}  // namespace kelvo::core::test
