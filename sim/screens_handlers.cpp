/*
 * Registers four request handlers on a CncServer and keeps what three of them change in one
 * ScreenCnc, shared with the caller through a shared_ptr. Handlers write and accessors read under
 * its mutex, and accessors return copies. The display modes are instead fixed at install, copied
 * into their handler.
 */
#include "sim/screens_handlers.h"

#include <vector>

#include "sim/cnc_layout.h"

namespace kelvo::sim {

std::optional<int16_t> ScreenCnc::screen(uint16_t path) const {
  std::lock_guard lock(mutex_);
  const auto it = screens_.find(path);
  if (it == screens_.end()) return std::nullopt;
  return it->second;
}

bool ScreenCnc::command_running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::string ScreenCnc::command_text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

uint32_t ScreenCnc::commands_started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

std::shared_ptr<ScreenCnc> install_screen_handlers(CncServer& server, BusMemory& mem,
                                                   ScreenDecl decl) {
  auto cnc = std::make_shared<ScreenCnc>();
  const DirectoryEntry system = table_entry_in(mem, 1, system_area_fields::table);
  // The byte at offset 3674 needs a table of at least 3675 bytes; with a shorter or absent one the
  // language is silently not written.
  if (system.present() && system.size > screens::language)
    mem.poke8(static_cast<uint8_t>(system.space), system.address + screens::language,
              decl.language);
  server.on(screens::set_screen, [cnc](const ReceivedRequest& r) {
    if (r.data.size() < 2) return Answer::fail(screens::refused);
    std::lock_guard lock(cnc->mutex_);
    cnc->screens_[r.path] = static_cast<int16_t>(r.data_word(0));
    return Answer::ok();
  });
  server.on(screens::display_mode, [modes = decl.display_modes](const ReceivedRequest& r) {
    const auto it = modes.find(r.path);
    Answer a = Answer::ok(std::vector<uint8_t>(screens::mode_padding + 1, 0));
    // A path without a declared mode answers 0.
    a.bytes.back() = it != modes.end() ? it->second : 0;
    a.length = 1;
    return a;
  });
  // `mem` is captured by reference, so it must outlive the server's use of this handler.
  server.on(screens::start_command, [cnc, &mem](const ReceivedRequest& r) {
    std::string text;
    if (r.length != 0) {
      if (r.data.size() < 6 || r.data_long(0) != screens::command_text)
        return Answer::fail(screens::refused);
      // Ring paths count from 1 and their windows lie 0x10000 apart: path 2 has its text area at
      // 0xc0500.
      const uint32_t area = (uint32_t{r.ring_path} - 1) << 16;
      const uint16_t n = mem.window16(area + screens::command_text);
      if (n > screens::command_text_room) return Answer::fail(screens::refused);
      text.resize(n);
      mem.peek_bytes(window_space, window_base + area + screens::command_text + 2, text.data(), n);
    }
    // Locked only after every check, so a refused start changes nothing; a start without text
    // clears the previous text.
    std::lock_guard lock(cnc->mutex_);
    cnc->running_ = true;
    cnc->text_ = std::move(text);
    ++cnc->started_;
    return Answer::ok();
  });
  server.on(screens::stop_command, [cnc](const ReceivedRequest&) {
    std::lock_guard lock(cnc->mutex_);
    cnc->running_ = false;
    return Answer::ok();
  });
  return cnc;
}

}  // namespace kelvo::sim
