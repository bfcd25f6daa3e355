/*
 * Plays the CNC's part in the FROM calls through two write hooks, one for ownership claims in the
 * system area and one for commands in the backup mailbox. A command is copied out of the mailbox,
 * tried against the scripted failures, run on the module in its slot, logged and then answered in
 * the status word. File pages travel through the data page of the raw window, one page a command,
 * and a file being loaded stays apart in loading_ until its last page has come. The mutex guards
 * the modules, failures, log and settings, while the owner word lives only in the simulated
 * memory.
 */
#include "sim/from_handlers.h"

#include <algorithm>
#include <cstdlib>

#include "sim/cnc_server.h"

namespace kelvo::sim {

namespace fl = from_layout;
namespace bf = backup_fields;

namespace {

std::string text_of(const char* bytes, size_t n) {
  std::string s(bytes, n);
  // Without a NUL, find gives npos and min keeps the whole length. Blanks are then dropped from
  // the end only: "AB", a blank, a NUL and leftovers give "AB".
  s.resize(std::min(s.find('\0'), s.size()));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

FromCnc::FromCnc(BusMemory& mem, DirectoryEntry system_area, std::vector<FromModule> modules)
    : mem_(mem), system_area_(system_area) {
  for (FromModule& decl : modules) {
    Module m;
    for (FromFile& f : decl.files) {
      // The contents are built from the declaration before its data is cleared, so they are held
      // once, in File::bytes. From here on the length of those bytes decides which pages can be
      // read, not decl.pages.
      File file{f, from_file_bytes(f)};
      file.decl.data.clear();
      m.files.push_back(std::move(file));
    }
    decl.files.clear();
    m.decl = std::move(decl);
    modules_.push_back(std::move(m));
  }
}

void FromCnc::set_claims(Claims claims) {
  std::lock_guard lock(mutex_);
  claims_ = claims;
}
void FromCnc::set_silent(bool silent) {
  std::lock_guard lock(mutex_);
  silent_ = silent;
}
void FromCnc::fail(Failure failure) {
  std::lock_guard lock(mutex_);
  failures_.push_back(failure);
}

// Takes no lock: command_written calls it with mutex_ held, and std::mutex must not be locked
// twice by one thread.
uint16_t FromCnc::owner() const {
  return mem_.peek16(static_cast<uint8_t>(system_area_.space), system_area_.address + bf::owner);
}
void FromCnc::set_owner(uint16_t id) {
  mem_.poke16(static_cast<uint8_t>(system_area_.space), system_area_.address + bf::owner, id);
}

std::vector<FromCnc::Command> FromCnc::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::optional<FromModule> FromCnc::module(uint8_t id) const {
  std::lock_guard lock(mutex_);
  for (const Module& m : modules_) {
    if (m.decl.id != id) continue;
    // The constructor emptied decl.files, so the list is filled from the current files, including
    // loaded ones and without deleted ones. Their data stays empty; file_bytes gives the contents.
    FromModule out = m.decl;
    for (const File& f : m.files) out.files.push_back(f.decl);
    return out;
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> FromCnc::file_bytes(uint8_t id, const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (const Module& m : modules_) {
    if (m.decl.id != id) continue;
    for (const File& f : m.files)
      if (f.decl.name == name) return f.bytes;
  }
  return std::nullopt;
}

uint16_t FromCnc::box16(uint32_t field) const { return mem_.window16(fl::mailbox + field); }
uint32_t FromCnc::box32(uint32_t field) const { return mem_.window32(fl::mailbox + field); }

FromCnc::Module* FromCnc::module_in_slot(uint16_t slot) {
  for (Module& m : modules_)
    if (m.decl.slot == slot) return &m;
  return nullptr;
}

// The mailbox carries at most 8 characters of a name, so a longer declared name is matched by its
// first 8. The pointer holds only until the module's file list changes, so it must be used under
// the same lock.
FromCnc::File* FromCnc::file_named(Module& m, const std::string& name) {
  for (File& f : m.files)
    if (f.decl.name.substr(0, 8) == name) return &f;
  return nullptr;
}

void FromCnc::claim_written() {
  std::lock_guard lock(mutex_);
  const auto space = static_cast<uint8_t>(system_area_.space);
  const uint32_t at = system_area_.address;
  // A claim counts once both request words hold the same id. Half a claim, or a word that already
  // reads as none or refused, is left alone.
  const uint16_t id = mem_.peek16(space, at + bf::request);
  if (id == bf::no_request || id == bf::refused ||
      mem_.peek16(space, at + bf::second_request) != id)
    return;
  if (claims_ == Claims::ignore) return;
  // Any owner refuses the claim, even one with the same id as the claimant. Only the first request
  // word changes then.
  if (claims_ == Claims::refuse || mem_.peek16(space, at + bf::owner) != bf::free_owner) {
    mem_.poke16(space, at + bf::request, bf::refused);
    return;
  }
  // The owner word is set before the request words are cleared, so whoever sees them cleared finds
  // the new owner in place.
  mem_.poke16(space, at + bf::owner, id);
  mem_.poke16(space, at + bf::request, bf::no_request);
  mem_.poke16(space, at + bf::second_request, bf::no_request);
}

void FromCnc::command_written() {
  std::lock_guard lock(mutex_);
  const uint16_t word = box16(fl::command);
  const uint16_t status = box16(fl::status);
  // Equal toggle bits mean that the command has been answered. With status 0, a command word with
  // bit 15 set is new; the answer sets bit 15 in the status, and the next command must have it
  // clear. A silent CNC returns here too, so its commands do not reach the log.
  if ((word & fl::toggle) == (status & fl::toggle) || silent_) return;

  Command c;
  c.command = word & static_cast<uint16_t>(~fl::toggle);
  c.sub_code = box16(fl::sub_code);
  c.page_size = box32(fl::page_size);
  c.page_offset = box32(fl::page_offset);
  c.page_count = static_cast<int16_t>(box16(fl::page_count));
  c.file_word = box16(fl::file_word);
  c.slot = box16(fl::slot);
  char name[8];
  mem_.peek_bytes(window_space, window_base + fl::mailbox + fl::name, name, sizeof name);
  c.name = text_of(name, sizeof name);
  c.owner = owner();

  uint16_t error = 0;
  // The first matching failure in the order of the fail() calls decides. With after = 1 and times
  // = 2, the first matching command runs normally, the next two fail, and the entry is then
  // erased, which lets a later one match. A command failed this way never reaches run(), so it
  // changes no file.
  const auto scripted = std::find_if(failures_.begin(), failures_.end(), [&](const Failure& f) {
    return f.times > 0 && f.sub_code == c.sub_code && f.page_offset == c.page_offset;
  });
  const bool passed = scripted != failures_.end() && scripted->after > 0;
  if (passed) --scripted->after;
  if (scripted != failures_.end() && !passed) {
    error = scripted->error;
    if (--scripted->times == 0) failures_.erase(scripted);
  } else if (c.slot >= 16) {
    error = fl::no_module;
  } else {
    error = run(c, module_in_slot(c.slot));
  }
  c.error = error;
  log_.push_back(c);
  // The error word is written only on failure and otherwise keeps its old value, so it means
  // something only with the failed bit. The status word comes last because its toggle bit tells
  // the library that the data page and the error are ready.
  if (error != 0) mem_.set_window16(fl::mailbox + fl::error, error);
  mem_.set_window16(fl::mailbox + fl::status,
                    static_cast<uint16_t>((word & fl::toggle) | (error != 0 ? fl::failed : 0)));
}

// The sub-code picks the action; the transfer and load_kind_one commands accept the same set. The
// module may be null: list() takes that as an empty slot, and the other actions that need a module
// answer no_module.
uint16_t FromCnc::run(const Command& c, Module* m) {
  if (c.command == fl::list_directory && c.sub_code == fl::read_directory) return list(m);
  if (c.command != fl::transfer && c.command != fl::load_kind_one_command) return fl::bad_page;
  switch (c.sub_code) {
    case fl::save_kind_one:
    case fl::save_kind_zero:
      return save_page(c, m);
    case fl::load_kind_zero:
    case fl::load_kind_one:
      return load_page(c, m);
    // Answered as done without touching loading_, so a load under way can go on with its next
    // page.
    case fl::retry_step:
      return 0;
    case fl::delete_file: {
      if (m == nullptr) return fl::no_module;
      const auto n = std::erase_if(
          m->files, [&](const File& f) { return f.decl.name.substr(0, 8) == c.name; });
      return n == 0 ? fl::no_such_file : 0;
    }
    default:
      return fl::bad_page;
  }
}

uint16_t FromCnc::list(Module* m) {
  // The page begins as the header alone and grows by one entry a file. For an empty slot the
  // zeroed header is sent, which states 0 files, and the command succeeds.
  std::vector<uint8_t> page(fl::entries, 0);
  if (m != nullptr) {
    std::string ident = m->decl.ident.substr(0, 8);
    ident.resize(8, ' ');
    std::copy(ident.begin(), ident.end(), page.begin());
    // A reported count changes only the number in the header, while the entries still follow the
    // real files. It is stored low byte first: -1 gives 0xff, 0xff.
    const auto count = m->decl.reported_count.value_or(static_cast<int16_t>(m->files.size()));
    page[fl::count] = static_cast<uint8_t>(count);
    page[fl::count + 1] = static_cast<uint8_t>(static_cast<uint16_t>(count) >> 8);
    // As many entries as the page holds.
    const size_t room = (fl::page_bytes - fl::entries) / fl::entry_size;
    for (size_t k = 0; k < m->files.size() && k < room; ++k) {
      const FromFile& f = m->files[k].decl;
      uint8_t e[fl::entry_size] = {};
      std::string name = f.name.substr(0, 8);
      std::copy(name.begin(), name.end(), e);
      e[fl::entry_form] = f.form1 ? '1' : '0';
      e[fl::entry_pages] = static_cast<uint8_t>(f.pages);
      e[fl::entry_attribute] = static_cast<uint8_t>(f.attribute);
      e[fl::entry_attribute + 1] = static_cast<uint8_t>(f.attribute >> 8);
      page.insert(page.end(), e, e + fl::entry_size);
    }
  }
  mem_.poke_bytes(window_space, window_base + fl::page, page.data(), page.size());
  return 0;
}

uint16_t FromCnc::save_page(const Command& c, Module* m) {
  if (m == nullptr) return fl::no_module;
  File* f = file_named(*m, c.name);
  if (f == nullptr) return fl::no_such_file;
  const size_t pages = f->bytes.size() / fl::page_bytes;
  // The offset must be a multiple of the page size and lie within the file's whole pages, which
  // keeps the copy inside the bytes. In a file of one page, offset 0x20000 is page 1 and is
  // refused.
  if (c.page_offset % fl::page_bytes != 0 || c.page_offset / fl::page_bytes >= pages)
    return fl::bad_page;
  mem_.poke_bytes(window_space, window_base + fl::page, f->bytes.data() + c.page_offset,
                  fl::page_bytes);
  return 0;
}

uint16_t FromCnc::load_page(const Command& c, Module* m) {
  if (m == nullptr) return fl::no_module;
  // Offset 0 starts a load and drops an unfinished one. The sign of the page count is ignored, so
  // -3 means 3 pages; 127 is the most that decl.pages can hold.
  if (c.page_offset == 0) {
    const int pages = std::abs(static_cast<int>(c.page_count));
    if (pages == 0 || pages > 127 || c.name.empty()) return fl::bad_page;
    File f;
    f.decl.name = c.name;
    f.decl.pages = static_cast<int8_t>(pages);
    f.decl.attribute = c.sub_code == fl::load_kind_one ? 1 : 0;
    f.decl.file_word = c.file_word;
    f.bytes.assign(static_cast<size_t>(pages) * fl::page_bytes, 0);
    loading_ = std::move(f);
  }
  if (!loading_ || c.page_offset % fl::page_bytes != 0 ||
      c.page_offset / fl::page_bytes >= loading_->bytes.size() / fl::page_bytes)
    return fl::bad_page;
  mem_.peek_bytes(window_space, window_base + fl::page, loading_->bytes.data() + c.page_offset,
                  fl::page_bytes);
  if (c.page_offset + fl::page_bytes < loading_->bytes.size()) return 0;
  // The last page: the file is complete, in the form its own head shows.
  File done = std::move(*loading_);
  // An optional that was moved from still holds a value. Without the reset, a further page would
  // pass the check above instead of being refused.
  loading_.reset();
  // Form 1 needs all 8 name characters in every second byte, with NULs after a short name, as
  // from_file_bytes lays them; anything else is form 0. The sub-code sets only the attribute.
  bool form1 = true;
  for (size_t i = 0; i < 8; ++i) {
    const char want = i < done.decl.name.size() ? done.decl.name[i] : '\0';
    form1 = form1 && done.bytes[fl::form1_name + 2 * i] == static_cast<uint8_t>(want);
  }
  done.decl.form1 = form1;
  std::erase_if(m->files, [&](const File& f) { return f.decl.name == done.decl.name; });
  m->files.push_back(std::move(done));
  return 0;
}

std::shared_ptr<FromCnc> install_from_handlers(BusMemory& mem,
                                               const std::vector<FromModule>& modules) {
  const DirectoryEntry area = table_entry_in(mem, 1, system_area_fields::table);
  auto cnc = std::make_shared<FromCnc>(mem, area, modules);
  // The hook is on the command word alone, and command_written reads the other fields at that
  // moment, so the library must fill them in first.
  mem.on_write(window_space, window_base + fl::mailbox + fl::command, 2,
               [cnc](uint8_t, uint32_t, uint32_t) { cnc->command_written(); });
  if (area.present()) {
    mem.on_write(static_cast<uint8_t>(area.space), area.address + bf::second_request, 2,
                 [cnc](uint8_t, uint32_t, uint32_t) { cnc->claim_written(); });
  }
  return cnc;
}

}  // namespace kelvo::sim
