// The CNC side of the data server (sim/data_server_data.h lays out its tables): the ownership
// words, the command mailboxes of the data-server block, the transfer status block and the mode
// request.
//
//   auto ds = sim::install_data_server_handlers(server, mem);
//   ds->on_command(0x24, [](sim::DataServerBlock& b, uint16_t) {
//     b.set_long(0xb15c, 3);
//     return sim::CommandReply::done();
//   });
//   ds->on_command(0x21, [](auto&, uint16_t) { return sim::CommandReply::after(2000); });
//   ds->set_claims(sim::DataServerCnc::Claims::refuse);
//
// Ownership: when the library has written its PC id into both request words (the second one
// last), the data server grants the claim while the owner word is free (the owner word becomes
// the id, the request words none again) and refuses it (0x8000 in the first request word)
// while another holds it; the Claims option makes it refuse every claim or answer none. The
// library gives the ownership back by writing the owner word itself.
//
// Mailboxes: a command word with its cancel word: the command block's and the transfer command
// word of every channel present, and any other pair added. When the library writes a positive
// code into a command word, the handler of that code answers it (a code without one ends at
// once with the error value unknown_command): at once, within the library's write; after some
// milliseconds of the platform clock; or never. A command that runs ends at the first service
// after its time has come: on any library write to a mailbox, or on serve() (tests call it from
// the clock's sleeps). A cancel word of 0xffff stops a running command that heeds it, with the
// stopped word (0x8000). A command word the library overwrites is no longer served.
//
// Request 672 sets the mode byte (table 239): a u16 mode 0, 1 or 2 (status 5 for others).
//
// Every hook runs inline on the library's writing thread. Only fixed fields of the tables laid
// by the simulator are read, each within its room.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/data_server_data.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// What the data server does with a command.
struct CommandReply {
  uint16_t result = data_server::success;  // the word written when the command ends
  uint32_t run_ms = 0;                     // 0: it ends at once
  bool endless = false;                    // it never ends by itself
  bool heeds_cancel = true;                // a cancel request ends it with `stopped`
  uint16_t stopped = data_server::stopped;

  static CommandReply done(uint16_t result = data_server::success);
  static CommandReply after(uint32_t ms, uint16_t result = data_server::success);
  static CommandReply until_cancelled(uint16_t stopped = data_server::stopped);
  static CommandReply deaf();  // runs for ever, cancel or not
};

// The data-server block's fields for a command handler, by offset from the block's start.
class DataServerBlock {
 public:
  DataServerBlock(BusMemory& mem, const DirectoryEntry& block) : mem_(&mem), block_(block) {}
  uint16_t word(uint32_t offset) const;
  uint32_t long_at(uint32_t offset) const;
  // The text of a field of `size` bytes: up to its NUL, at most `size` bytes.
  std::string text(uint32_t offset, uint32_t size) const;
  void set_word(uint32_t offset, uint16_t v);
  void set_long(uint32_t offset, uint32_t v);
  void set_bytes(uint32_t offset, const std::vector<uint8_t>& bytes);

 private:
  BusMemory* mem_;
  DirectoryEntry block_;
};

// A command as the data server took it.
struct ReceivedCommand {
  uint16_t code = 0;
  uint16_t owner = 0;  // the owner word when it came
  std::string name1;   // the command block's name fields then
  std::string name2;
};

class DataServerCnc {
 public:
  using CommandHandler = std::function<CommandReply(DataServerBlock& block, uint16_t code)>;
  enum class Claims : uint8_t { grant, refuse, ignore };

  DataServerCnc(BusMemory& mem, const DataServerLayout& layout);
  ~DataServerCnc();
  DataServerCnc(const DataServerCnc&) = delete;
  DataServerCnc& operator=(const DataServerCnc&) = delete;

  const DataServerLayout& layout() const { return layout_; }
  DataServerBlock block() { return {mem_, layout_.block}; }

  // ----- mailboxes, named by the block offset of their command word -----
  void add_mailbox(uint32_t command_offset, uint32_t cancel_offset);
  void on(uint32_t mailbox, uint16_t code, CommandHandler handler);
  void on_command(uint16_t code, CommandHandler handler) {
    on(data_server::command, code, std::move(handler));
  }
  void on_transfer(uint16_t code, CommandHandler handler, uint16_t channel = 1) {
    on(data_server::channel_offset(channel) + data_server::transfer_command, code,
       std::move(handler));
  }
  // The cnc_dtsv* side's handlers of a mailbox: they answer the codes that come while the owner
  // word reads that side's id (data_server::dtsv_id), the ordinary ones all others. A mailbox
  // without any serves every code with the ordinary ones.
  void on_dtsv(uint32_t mailbox, uint16_t code, CommandHandler handler);
  std::vector<ReceivedCommand> log(uint32_t mailbox = data_server::command) const;
  bool running(uint32_t mailbox = data_server::command) const;
  // Ends the running commands whose time has come.
  void serve();

  // ----- ownership -----
  void set_claims(Claims claims);
  std::vector<uint16_t> claims_seen() const;  // the ids of every claim made
  uint16_t owner() const;
  void set_owner(uint16_t id);  // another user takes (or frees) the data server
  // Keeps `part` (a handler set serving beside this one) alive as long as this data server.
  void keep(std::shared_ptr<void> part) { kept_.push_back(std::move(part)); }
  uint16_t request() const;
  uint16_t second_request() const;

  // ----- transfer status block and mode byte -----
  struct Status {
    uint16_t busy = 0, done = 0, result = 0, detail = 0;
  };
  void set_status(const Status& status);
  Status status() const;
  uint8_t mode_byte() const;
  Answer mode_request(const ReceivedRequest& request);

 private:
  struct Mailbox {
    uint32_t command = 0;
    uint32_t cancel = 0;
    std::map<uint16_t, CommandHandler> handlers{};
    std::map<uint16_t, CommandHandler> dtsv_handlers{};
    std::vector<ReceivedCommand> log{};
    bool running = false;
    uint16_t code = 0;
    CommandReply reply{};
    uint32_t started = 0;
  };

  Mailbox* mailbox(uint32_t command_offset);
  const Mailbox* mailbox(uint32_t command_offset) const;
  void mailbox_written(uint32_t command_offset);
  void start(Mailbox& m, uint16_t code);
  void end(Mailbox& m, uint16_t word);
  void serve_locked();
  void claim_written();
  uint16_t system_word(uint32_t offset) const;
  void set_system_word(uint32_t offset, uint16_t v);

  BusMemory& mem_;
  DataServerLayout layout_;
  uint8_t space_;                       // of the block
  mutable std::recursive_mutex mutex_;  // handlers may call back
  std::vector<Mailbox> mailboxes_;
  Claims claims_ = Claims::grant;
  std::vector<uint16_t> claims_seen_;
  std::vector<int> hooks_;
  std::vector<std::shared_ptr<void>> kept_;  // destroyed after this one's hooks are gone
};

// Serves the data server that the directory of path 1 names; nothing (null) when it has none.
// The server keeps it for as long as it serves.
std::shared_ptr<DataServerCnc> install_data_server_handlers(CncServer& server, BusMemory& mem);

}  // namespace kelvo::sim
