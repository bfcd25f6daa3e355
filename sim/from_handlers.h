// The CNC side of the FROM calls (sim/from_data.h holds the modules): the ownership of the
// backup function and the backup mailbox.
//
//   auto from = sim::install_from_handlers(mem, machine.from_modules);
//   from->fail({.sub_code = 0x103, .page_offset = 0x20000, .error = 7});
//   from->set_claims(sim::FromCnc::Claims::refuse);
//
// Ownership: when the library has written its id into both request words (the second one
// last), the CNC grants the claim while the owner word is free (the owner word becomes the id,
// the request words none again) and refuses it (0x8000 in the first request word) while another
// holds it; Claims makes it refuse every claim or answer none. The library gives the ownership
// back by writing the owner word itself.
//
// Mailbox: at every library write of the command word whose bit 15 differs from the status
// word's, the CNC runs the command (list the module's directory into the data page, copy a page
// of a file out or in, delete a file) and echoes bit 15 in the status word, with bit 7 and an
// error code when the command failed or a scripted failure matches it. A silent CNC never
// echoes. Only fixed fields of the mailbox are read, and every page offset, page count and slot
// the library wrote is checked before it is used.
//
// The hooks run inline on the library's writing thread and keep the object alive as long as
// the memory holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/from_data.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

class FromCnc {
 public:
  enum class Claims : uint8_t { grant, refuse, ignore };

  // A command the CNC took, with the mailbox as it was then.
  struct Command {
    uint16_t command = 0;  // bit 15 clear
    uint16_t sub_code = 0;
    uint32_t page_size = 0;
    uint32_t page_offset = 0;
    int16_t page_count = 0;
    uint16_t file_word = 0;
    uint16_t slot = 0;
    std::string name{};  // up to its NUL or blank, at most 8 characters
    uint16_t error = 0;  // 0: done
    uint16_t owner = 0;  // the owner word when it came
  };

  // Fails the next `times` commands of the sub-code at the page offset with `error`.
  struct Failure {
    uint16_t sub_code = 0;
    uint32_t page_offset = 0;
    uint16_t error = 0;
    int times = 1;
    int after = 0;  // matching commands that pass first
  };

  FromCnc(BusMemory& mem, DirectoryEntry system_area, std::vector<FromModule> modules);

  void set_claims(Claims claims);
  void set_silent(bool silent);
  void fail(Failure failure);
  uint16_t owner() const;
  void set_owner(uint16_t id);  // another user takes (or frees) the backup function

  std::vector<Command> log() const;
  // The module's files as the CNC holds them now; null when it has no such module or file.
  std::optional<FromModule> module(uint8_t id) const;
  std::optional<std::vector<uint8_t>> file_bytes(uint8_t id, const std::string& name) const;

  void command_written();
  void claim_written();

 private:
  struct File {
    FromFile decl;
    std::vector<uint8_t> bytes;
  };
  struct Module {
    FromModule decl;  // its files' data left empty; `files` holds them
    std::vector<File> files;
  };

  uint16_t box16(uint32_t field) const;
  uint32_t box32(uint32_t field) const;
  Module* module_in_slot(uint16_t slot);
  File* file_named(Module& m, const std::string& name);
  uint16_t run(const Command& c, Module* m);  // the error code, 0 when done
  uint16_t list(Module* m);
  uint16_t save_page(const Command& c, Module* m);
  uint16_t load_page(const Command& c, Module* m);

  BusMemory& mem_;
  DirectoryEntry system_area_;
  mutable std::mutex mutex_;
  std::vector<Module> modules_;
  std::vector<Failure> failures_;
  std::vector<Command> log_;
  Claims claims_ = Claims::grant;
  bool silent_ = false;
  std::optional<File> loading_;  // the file being loaded, until its last page
};

// The CNC side on `mem`, its system area that of path 1's directory.
std::shared_ptr<FromCnc> install_from_handlers(BusMemory& mem,
                                               const std::vector<FromModule>& modules);

}  // namespace kelvo::sim
