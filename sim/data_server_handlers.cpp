/*
 * Plays the data server's part on simulated bus memory: write hooks on the request and mailbox
 * words call in here, the words are read back from memory, and answers are poked into the same
 * words. A mailbox becomes running in start(), which asks the handler for a CommandReply, and idle
 * again through end() or once its command word no longer holds the code it started with. One mutex
 * guards the mailboxes and the claims. No timer exists: a timed command ends only when something
 * calls serve_locked().
 */
#include "sim/data_server_handlers.h"

#include <algorithm>

#include "platform/platform.h"

namespace kelvo::sim {
namespace {

namespace ds = data_server;

// Only these words start a command. 0 and words with the top bit set, such as the stopped word
// 0x8000, are not codes, so an answer of that kind left in the command word is not taken for a new
// command.
bool positive(uint16_t word) { return word >= 1 && word <= 0x7fff; }

}  // namespace

CommandReply CommandReply::done(uint16_t result) { return {.result = result}; }
CommandReply CommandReply::after(uint32_t ms, uint16_t result) {
  return {.result = result, .run_ms = ms};
}
// run_ms stays 0 here, yet the command does not end at once: start() and serve_locked() test
// endless before they look at the time.
CommandReply CommandReply::until_cancelled(uint16_t stopped) {
  return {.endless = true, .stopped = stopped};
}
CommandReply CommandReply::deaf() { return {.endless = true, .heeds_cancel = false}; }

// ----- DataServerBlock -----

uint16_t DataServerBlock::word(uint32_t offset) const {
  return mem_->peek16(static_cast<uint8_t>(block_.space), block_.address + offset);
}
uint32_t DataServerBlock::long_at(uint32_t offset) const {
  return mem_->peek32(static_cast<uint8_t>(block_.space), block_.address + offset);
}
// The whole field is read and then cut, so bytes left behind the NUL do not show: the four bytes
// A, B, NUL, X give AB.
std::string DataServerBlock::text(uint32_t offset, uint32_t size) const {
  std::vector<char> bytes(size);
  mem_->peek_bytes(static_cast<uint8_t>(block_.space), block_.address + offset, bytes.data(), size);
  return {bytes.begin(), std::find(bytes.begin(), bytes.end(), '\0')};
}
void DataServerBlock::set_word(uint32_t offset, uint16_t v) {
  mem_->poke16(static_cast<uint8_t>(block_.space), block_.address + offset, v);
}
void DataServerBlock::set_long(uint32_t offset, uint32_t v) {
  mem_->poke32(static_cast<uint8_t>(block_.space), block_.address + offset, v);
}
void DataServerBlock::set_bytes(uint32_t offset, const std::vector<uint8_t>& bytes) {
  mem_->poke_bytes(static_cast<uint8_t>(block_.space), block_.address + offset, bytes.data(),
                   bytes.size());
}

// ----- DataServerCnc -----

DataServerCnc::DataServerCnc(BusMemory& mem, const DataServerLayout& layout)
    : mem_(mem), layout_(layout), space_(static_cast<uint8_t>(layout.block.space)) {
  const auto sys_space = static_cast<uint8_t>(layout_.system_area.space);
  // The claimant writes the second request word last: its request is complete then.
  hooks_.push_back(mem_.on_write(sys_space, layout_.system_area.address + ds::second_request, 2,
                                 [this](uint8_t, uint32_t, uint32_t) { claim_written(); }));
  add_mailbox(ds::command, ds::cancel);
  for (uint16_t n = 1; n <= layout_.channels; ++n)
    add_mailbox(ds::channel_offset(n) + ds::transfer_command,
                ds::channel_offset(n) + ds::transfer_cancel);
}

DataServerCnc::~DataServerCnc() {
  for (int id : hooks_) mem_.remove_hook(id);
}

void DataServerCnc::add_mailbox(uint32_t command_offset, uint32_t cancel_offset) {
  {
    // The mailbox is in the list before its hooks can fire, and the lock is released before mem_
    // is called. A command offset already present is left as it is, with its first cancel word and
    // its handlers.
    std::lock_guard lock(mutex_);
    if (mailbox(command_offset) != nullptr) return;
    mailboxes_.push_back(Mailbox{.command = command_offset, .cancel = cancel_offset});
  }
  const uint32_t base = layout_.block.address;
  // Captures the offset and not a Mailbox pointer, since a later push_back may move the mailboxes.
  auto written = [this, command_offset](uint8_t, uint32_t, uint32_t) {
    mailbox_written(command_offset);
  };
  hooks_.push_back(mem_.on_write(space_, base + command_offset, 2, written));
  hooks_.push_back(mem_.on_write(space_, base + cancel_offset, 2, written));
}

void DataServerCnc::on(uint32_t mailbox_offset, uint16_t code, CommandHandler handler) {
  std::lock_guard lock(mutex_);
  // A later handler for the same code replaces the earlier one; an offset with no mailbox is
  // ignored, so add_mailbox has to come first.
  if (Mailbox* m = mailbox(mailbox_offset)) m->handlers[code] = std::move(handler);
}

void DataServerCnc::on_dtsv(uint32_t mailbox_offset, uint16_t code, CommandHandler handler) {
  std::lock_guard lock(mutex_);
  if (Mailbox* m = mailbox(mailbox_offset)) m->dtsv_handlers[code] = std::move(handler);
}

std::vector<ReceivedCommand> DataServerCnc::log(uint32_t mailbox_offset) const {
  std::lock_guard lock(mutex_);
  const Mailbox* m = mailbox(mailbox_offset);
  return m != nullptr ? m->log : std::vector<ReceivedCommand>{};
}

bool DataServerCnc::running(uint32_t mailbox_offset) const {
  std::lock_guard lock(mutex_);
  const Mailbox* m = mailbox(mailbox_offset);
  return m != nullptr && m->running;
}

void DataServerCnc::serve() {
  std::lock_guard lock(mutex_);
  serve_locked();
}

DataServerCnc::Mailbox* DataServerCnc::mailbox(uint32_t command_offset) {
  for (Mailbox& m : mailboxes_)
    if (m.command == command_offset) return &m;
  return nullptr;
}
const DataServerCnc::Mailbox* DataServerCnc::mailbox(uint32_t command_offset) const {
  for (const Mailbox& m : mailboxes_)
    if (m.command == command_offset) return &m;
  return nullptr;
}

void DataServerCnc::mailbox_written(uint32_t command_offset) {
  std::lock_guard lock(mutex_);
  serve_locked();
  Mailbox* m = mailbox(command_offset);
  if (m == nullptr) return;
  DataServerBlock b = block();
  const uint16_t word = b.word(m->command);
  if (m->running) {
    if (word != m->code) {
      // Only an endless command gets here, as serve_locked() has already dropped a timed one whose
      // word changed. The new word can start a command below.
      m->running = false;  // the library took the word back
    } else if (b.word(m->cancel) == ds::cancel_request && m->reply.heeds_cancel) {
      // The return after this matters: the local word still holds the old code, which would start
      // the command again below.
      end(*m, m->reply.stopped);
      return;
    } else {
      // The same code written again while it runs neither restarts nor logs it.
      return;
    }
  }
  if (positive(word)) start(*m, word);
}

void DataServerCnc::start(Mailbox& m, uint16_t code) {
  DataServerBlock b = block();
  // Logged before the handler runs, so the names are those the command came with even if the
  // handler changes the fields.
  m.log.push_back({code, system_word(ds::owner), b.text(ds::name1, ds::name1_size),
                   b.text(ds::name2, ds::name2_size)});
  m.running = true;
  m.code = code;
  m.started = platform::tick_ms();
  // The two call families share the codes: the owner word tells them apart.
  const bool dtsv_side = !m.dtsv_handlers.empty() && system_word(ds::owner) == ds::dtsv_id;
  // There is no fallback between the two maps: a code missing from the chosen one ends with
  // unknown_command even if the other has it.
  auto& handlers = dtsv_side ? m.dtsv_handlers : m.handlers;
  auto it = handlers.find(code);
  m.reply = it != handlers.end() ? it->second(b, code) : CommandReply::done(ds::unknown_command);
  if (!m.reply.endless && m.reply.run_ms == 0) end(m, m.reply.result);
}

void DataServerCnc::end(Mailbox& m, uint16_t word) {
  block().set_word(m.command, word);
  m.running = false;
}

void DataServerCnc::serve_locked() {
  const uint32_t now = platform::tick_ms();
  for (Mailbox& m : mailboxes_) {
    if (!m.running || m.reply.endless) continue;
    // Checked before the result is written, which would otherwise overwrite whatever the library
    // has put there.
    if (block().word(m.command) != m.code) {
      m.running = false;
      continue;
    }
    // Unsigned subtraction keeps this right when the tick counter wraps: started at 0xfffffff0 and
    // now 0x10 gives 32 ms.
    if (now - m.started >= m.reply.run_ms) end(m, m.reply.result);
  }
}

void DataServerCnc::set_claims(Claims claims) {
  std::lock_guard lock(mutex_);
  claims_ = claims;
}

std::vector<uint16_t> DataServerCnc::claims_seen() const {
  std::lock_guard lock(mutex_);
  return claims_seen_;
}

uint16_t DataServerCnc::owner() const { return system_word(ds::owner); }
void DataServerCnc::set_owner(uint16_t id) { set_system_word(ds::owner, id); }
uint16_t DataServerCnc::request() const { return system_word(ds::request); }
uint16_t DataServerCnc::second_request() const { return system_word(ds::second_request); }

void DataServerCnc::claim_written() {
  std::lock_guard lock(mutex_);
  const uint16_t id = system_word(ds::request);
  // A claim counts only when both words hold the same id: 5 in the first and 7 in the second do
  // nothing.
  if (id == ds::no_request || id == ds::refused || system_word(ds::second_request) != id) return;
  claims_seen_.push_back(id);
  switch (claims_) {
    case Claims::ignore:
      return;
    case Claims::refuse:
      set_system_word(ds::request, ds::refused);
      return;
    case Claims::grant:
      // Any holder blocks the claim, even one with the same id. On refusal the second request word
      // keeps the id.
      if (system_word(ds::owner) != ds::free_owner) {
        set_system_word(ds::request, ds::refused);
        return;
      }
      set_system_word(ds::owner, id);
      set_system_word(ds::request, ds::no_request);
      set_system_word(ds::second_request, ds::no_request);
      return;
  }
}

uint16_t DataServerCnc::system_word(uint32_t offset) const {
  return mem_.peek16(static_cast<uint8_t>(layout_.system_area.space),
                     layout_.system_area.address + offset);
}
void DataServerCnc::set_system_word(uint32_t offset, uint16_t v) {
  mem_.poke16(static_cast<uint8_t>(layout_.system_area.space), layout_.system_area.address + offset,
              v);
}

void DataServerCnc::set_status(const Status& s) {
  // An entry of the window space code names an absolute window offset.
  const bool window = layout_.status.space == default_window_space_code;
  const auto space = window ? window_space : static_cast<uint8_t>(layout_.status.space);
  const uint32_t at = (window ? window_base : 0u) + layout_.status.address;
  mem_.poke16(space, at + ds::status_busy, s.busy);
  mem_.poke16(space, at + ds::status_done, s.done);
  mem_.poke16(space, at + ds::status_result, s.result);
  mem_.poke16(space, at + ds::status_detail, s.detail);
}

DataServerCnc::Status DataServerCnc::status() const {
  // An entry of the window space code names an absolute window offset.
  const bool window = layout_.status.space == default_window_space_code;
  const auto space = window ? window_space : static_cast<uint8_t>(layout_.status.space);
  const uint32_t at = (window ? window_base : 0u) + layout_.status.address;
  return {mem_.peek16(space, at + ds::status_busy), mem_.peek16(space, at + ds::status_done),
          mem_.peek16(space, at + ds::status_result), mem_.peek16(space, at + ds::status_detail)};
}

uint8_t DataServerCnc::mode_byte() const {
  return mem_.peek8(static_cast<uint8_t>(layout_.mode.space), layout_.mode.address);
}

Answer DataServerCnc::mode_request(const ReceivedRequest& request) {
  static constexpr uint8_t modes[] = {ds::mode0, ds::mode1, ds::mode2};
  if (request.data.size() < 2) return Answer::fail(5);
  const uint16_t mode = request.data_word(0);
  if (mode > 2) return Answer::fail(5);
  const auto space = static_cast<uint8_t>(layout_.mode.space);
  // Only the bits of mode_bits are replaced; the rest of the byte is kept.
  const uint8_t kept = mode_byte() & static_cast<uint8_t>(~ds::mode_bits);
  mem_.poke8(space, layout_.mode.address, static_cast<uint8_t>(kept | modes[mode]));
  return Answer::ok();
}

std::shared_ptr<DataServerCnc> install_data_server_handlers(CncServer& server, BusMemory& mem) {
  const std::optional<DataServerLayout> layout = data_server_in(mem);
  if (!layout) return nullptr;
  auto cnc = std::make_shared<DataServerCnc>(mem, *layout);
  // The handler's copy of the pointer keeps the object alive with the server. Since the destructor
  // removes its hooks through mem, mem has to outlive the last copy.
  server.on(ds::mode_request, [cnc](const ReceivedRequest& r) { return cnc->mode_request(r); });
  return cnc;
}

}  // namespace kelvo::sim
