/*
 * Carries out program transfers between the CNC's program memory and the data server's disk, and
 * shows their progress in the server's status block. A transfer request does its copying at once
 * and stores the outcome; only the busy time is played out, and serve_locked() reports the stored
 * outcome when that time is over. Transfer and cancel requests call serve_locked() first, so a
 * transfer that is due ends before the new request is judged. One mutex guards the script and the
 * running state; carry_out() and the methods ending in _locked expect it to be held. The DNC
 * program and mode requests bypass that state.
 */
#include "sim/ds_requests_handlers.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/platform.h"
#include "sim/data_server_data.h"
#include "sim/presets.h"
#include "sim/program_store.h"

namespace kelvo::sim {
namespace {

namespace dr = ds_requests;

// The digits after a leading "O" of a name or a program's first line: none without them.
std::optional<uint32_t> o_number(const std::string& text) {
  // Reading stops at the first other character or after nine digits, which keeps the value within
  // 32 bits: "O1000.NC" gives 1000, while "O" and "PART1" give none.
  if (text.size() < 2 || text[0] != 'O') return std::nullopt;
  uint64_t n = 0;
  size_t i = 1;
  for (; i < text.size() && i <= 9 && text[i] >= '0' && text[i] <= '9'; ++i)
    n = n * 10 + static_cast<uint64_t>(text[i] - '0');
  if (i == 1) return std::nullopt;
  return static_cast<uint32_t>(n);
}

std::string o_name(uint32_t number) { return "O" + std::to_string(number); }

// A disk file as a program's text: from its "O" line up to and including the last '%'.
std::string program_text(const std::vector<uint8_t>& bytes) {
  // Whatever precedes the 'O' goes first, so the search from the end cannot meet the opening '%':
  // "%\nO1000\nM30\n%\n" becomes "O1000\nM30\n%". A file without an 'O' gives an empty text, in
  // which o_number() finds no number.
  std::string text(bytes.begin(), bytes.end());
  const size_t first = text.find('O');
  if (first == std::string::npos) return {};
  text.erase(0, first);
  const size_t end = text.rfind('%');
  if (end == std::string::npos) return text + "\n%";
  return text.substr(0, end + 1);
}

std::string request_name(const ReceivedRequest& r) {
  // A name may fill its field without a NUL; it then ends at name_size or at the end of the data.
  const size_t n = std::min<size_t>(r.data.size(), dr::name_size);
  std::string name(r.data.begin(), r.data.begin() + static_cast<std::ptrdiff_t>(n));
  return name.substr(0, name.find('\0'));
}

}  // namespace

DsRequestsCnc::DsRequestsCnc(BusMemory& mem, std::shared_ptr<DataServerCnc> ds,
                             std::shared_ptr<DsChannelHandlers> disk)
    : mem_(mem), ds_(std::move(ds)), disk_(std::move(disk)) {}

// A new script also governs a transfer already running, since held and run_ms are read afresh at
// each check; the transfer's result and detail were fixed when it started.
void DsRequestsCnc::script(const DsTransferScript& script) {
  std::lock_guard lock(mutex_);
  script_ = script;
}

bool DsRequestsCnc::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void DsRequestsCnc::finish(uint16_t result, uint16_t detail) {
  std::lock_guard lock(mutex_);
  if (running_) end_locked({result, detail});
}

void DsRequestsCnc::serve() {
  std::lock_guard lock(mutex_);
  serve_locked();
}

void DsRequestsCnc::serve_locked() {
  // Nothing here runs on a timer: with run_ms 500, a transfer started at tick 1000 ends at the
  // first call from tick 1500 on. A held one passes this check however long it has run.
  if (running_ && !script_.held && platform::tick_ms() - started_ >= script_.run_ms)
    end_locked(outcome_);
}

void DsRequestsCnc::end_locked(Outcome outcome) {
  running_ = false;
  ds_->set_status({.busy = 0, .done = 1, .result = outcome.result, .detail = outcome.detail});
}

// Neither direction overwrites: a program number already in memory, or a disk file of that name,
// gives refused.
DsRequestsCnc::Outcome DsRequestsCnc::carry_out(const ReceivedRequest& r) {
  const uint16_t path = r.path == 0 ? 1 : r.path;
  ProgramStore store(mem_, path);
  const auto refused = Outcome{dr::refused, 0};
  auto into_memory = [&](const std::string& name, std::optional<uint32_t> number) -> Outcome {
    // A program's file may carry the extension the PC gave it: O1000.NC serves O1000.
    std::optional<std::vector<uint8_t>> bytes = disk_->file(name);
    if (!bytes) bytes = disk_->file(name + ".NC");
    if (!bytes) return refused;
    const std::string text = program_text(*bytes);
    // A number from the request or the file's name wins; the text's own is the fallback for names
    // such as PART1.NC.
    if (!number) number = o_number(text);
    if (!number || store.contains(*number)) return refused;
    // The refusal is folded into the detail word as a negative 16-bit number: 3 gives 0x10000 -
    // 0x200 - 3 = 0xfdfd, which is -0x203.
    if (const uint16_t why = store.store(*number, text); why != 0)
      return {dr::store_failed, static_cast<uint16_t>(0x10000 - 0x200 - why)};
    return {};
  };
  auto onto_disk = [&](uint32_t number) -> Outcome {
    const std::optional<std::string> text = store.text(number);
    const std::string name = o_name(number);
    if (!text || disk_->file(name)) return refused;
    // Adds the opening '%' line and the last newline, which program_text() takes off when the file
    // is read back.
    const std::string file = "%\n" + *text + "\n";
    disk_->put_file(name, {file.begin(), file.end()});
    return {};
  };
  // Data shorter than four bytes count as number 0. The read_file case does not use this value, as
  // its data may hold a name.
  const uint32_t number = r.data.size() >= 4 ? r.data_long(0) : 0;
  switch (r.code) {
    case dr::read_file: {
      const uint16_t file_number = r.arguments[1];
      if (file_number != 0) return into_memory(o_name(file_number), file_number);
      const std::string name = request_name(r);
      return into_memory(name, o_number(name));
    }
    case dr::download:
      return into_memory(o_name(number), number);
    default:
      return onto_disk(number);
  }
}

Answer DsRequestsCnc::transfer(const ReceivedRequest& r) {
  std::lock_guard lock(mutex_);
  serve_locked();
  if (running_) return Answer::fail(dr::busy_status);
  // The copying happens here, before scripted words replace its outcome, so a scripted failure or
  // a later cancel leaves the copied program or file in place.
  Outcome outcome = carry_out(r);
  if (script_.result) outcome.result = *script_.result;
  if (script_.detail) outcome.detail = *script_.detail;
  outcome_ = outcome;
  running_ = true;
  started_ = platform::tick_ms();
  ds_->set_status({.busy = 1, .done = 0, .result = 0, .detail = 0});
  if (!script_.held && script_.run_ms == 0) end_locked(outcome_);
  return Answer::ok();
}

Answer DsRequestsCnc::cancel(const ReceivedRequest&) {
  std::lock_guard lock(mutex_);
  // A transfer whose time is up ends with its own outcome here, and the cancel is then refused
  // because none runs any more.
  serve_locked();
  if (!running_) return Answer::fail(dr::busy_status);
  end_locked({script_.cancelled, 0});
  return Answer::ok();
}

Answer DsRequestsCnc::set_dnc_program(const ReceivedRequest& r) {
  if (r.data.size() < 4) return Answer::fail(dr::refused);
  const uint16_t path = r.path == 0 ? 1 : r.path;
  const DirectoryEntry e = table_entry_in(mem_, path, dr::dnc_program_table);
  if (!e.present()) return Answer::fail(dr::refused);
  const bool wide = ProgramStore(mem_, path).wide();
  const uint32_t room =
      std::min<uint32_t>(e.size, wide ? dr::dnc_program_size_o8 : dr::dnc_program_size);
  // The number is zero-padded to fill the room after the "O": with a room of 5, number 7 becomes
  // "O0007". That leaves no place for a NUL, so dnc_program() must also accept a name that ends
  // with the table.
  char text[16];
  std::snprintf(text, sizeof text, "O%0*u", static_cast<int>(room) - 1,
                static_cast<unsigned>(r.data_long(0)));
  std::vector<uint8_t> bytes(room, 0);
  std::copy_n(text, std::min<size_t>(room, std::char_traits<char>::length(text)), bytes.begin());
  mem_.poke_bytes(static_cast<uint8_t>(e.space), e.address, bytes.data(),
                  static_cast<uint32_t>(bytes.size()));
  return Answer::ok();
}

std::string DsRequestsCnc::dnc_program() const {
  const DirectoryEntry e = table_entry_in(mem_, 1, dr::dnc_program_table);
  if (!e.present()) return {};
  std::vector<uint8_t> bytes(std::min<uint32_t>(e.size, 16));
  mem_.peek_bytes(static_cast<uint8_t>(e.space), e.address, bytes.data(),
                  static_cast<uint32_t>(bytes.size()));
  std::string text(bytes.begin(), bytes.end());
  return text.substr(0, text.find('\0'));
}

Answer DsRequestsCnc::set_mode(const ReceivedRequest& r) {
  if (r.data.size() < 2) return Answer::fail(dr::refused);
  const uint16_t mode = r.data_word(0);
  if (mode > 1) return Answer::fail(dr::refused);
  const DirectoryEntry e = ds_->layout().mode;
  const auto space = static_cast<uint8_t>(e.space);
  // The current byte is read first so that its other bits survive: setting bit 2 in 0x01 gives
  // 0x05, and clearing it gives 0x01 again.
  const uint8_t byte = ds_->mode_byte();
  mem_.poke8(space, e.address,
             mode == 1 ? static_cast<uint8_t>(byte | dr::dtsv_mode_bit)
                       : static_cast<uint8_t>(byte & ~dr::dtsv_mode_bit));
  return Answer::ok();
}

std::shared_ptr<DsRequestsCnc> install_ds_request_handlers(
    CncServer& server, BusMemory& mem, std::shared_ptr<DataServerCnc> ds,
    std::shared_ptr<DsChannelHandlers> disk) {
  if (ds == nullptr || disk == nullptr) return nullptr;
  auto cnc = std::make_shared<DsRequestsCnc>(mem, std::move(ds), std::move(disk));
  // Each handler holds its own shared pointer to cnc, which keeps it alive as long as the server
  // keeps them; mem is held by reference and must outlive them.
  for (const uint16_t code : {dr::read_file, dr::write_file, dr::download, dr::upload})
    server.on(code, [cnc](const ReceivedRequest& r) { return cnc->transfer(r); });
  server.on(dr::cancel, [cnc](const ReceivedRequest& r) { return cnc->cancel(r); });
  server.on(dr::set_dnc_program,
            [cnc](const ReceivedRequest& r) { return cnc->set_dnc_program(r); });
  server.on(dr::set_mode, [cnc](const ReceivedRequest& r) { return cnc->set_mode(r); });
  return cnc;
}

void add_ds_requests_data(Machine& m) {
  if (!preset_data_server(m)) return;
  // The table has the size of the O8 form on every path; set_dnc_program() narrows the name to the
  // form the path's program store uses.
  for (auto& [p, data] : m.paths)
    data.builders.push_back([](CncImage& cnc, uint16_t path, const PathData&) {
      cnc.path(path).empty_table(dr::dnc_program_table, dr::dnc_program_size_o8);
    });
}

}  // namespace kelvo::sim
