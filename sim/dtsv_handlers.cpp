/*
 * Answers the commands put into the data server's block, from FTP copies, deletion and the
 * directory to the settings, and the CRAM save in a mailbox of its own. install_dtsv_handlers()
 * routes the codes to command() and cram(); file work runs at once on the shared DataServerFiles,
 * and only the reply may be delayed. Texts go into the block as fixed fields, cut and NUL-filled
 * by field(). The mutex guards the settings and the two delays, while the setters for messages,
 * state and channel header write the block without taking it.
 */
#include "sim/dtsv_handlers.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace ds = data_server;

// A text into a field of `size` bytes: cut to size - 1 characters and NUL-filled.
std::vector<uint8_t> field(const std::string& text, uint32_t size) {
  // The size must be at least 1, since size - 1 would wrap at 0. With size 4, "DS-01" becomes 'D',
  // 'S', '-' and a NUL.
  std::vector<uint8_t> bytes(size, 0);
  std::copy_n(text.begin(), std::min<size_t>(text.size(), size - 1), bytes.begin());
  return bytes;
}

// The settings area with the declared texts, each cut to leave a NUL in its field.
std::array<uint8_t, dtsv::settings_size> settings_area(const DtsvDecl& decl) {
  std::array<uint8_t, dtsv::settings_size> area{};
  // Setting i goes to field i, so the declared texts must keep the order of dtsv_setting_fields,
  // and each field must end within settings_size. Bytes that no field covers stay 0.
  for (size_t i = 0; i < dtsv_setting_fields.size(); ++i) {
    const auto [at, size] = dtsv_setting_fields[i];
    const std::vector<uint8_t> bytes = field(decl.settings[i], size);
    std::copy(bytes.begin(), bytes.end(), area.begin() + at);
  }
  return area;
}

}  // namespace

DtsvServer::DtsvServer(DataServerCnc& ds, std::shared_ptr<DataServerFiles> files)
    : ds_(ds), files_(std::move(files)) {}

void DtsvServer::set_ftp_ms(uint32_t ms) {
  std::lock_guard lock(mutex_);
  ftp_ms_ = ms;
}

void DtsvServer::set_cram_ms(uint32_t ms) {
  std::lock_guard lock(mutex_);
  cram_ms_ = ms;
}

void DtsvServer::set_refusing(bool refusing) {
  DataServerBlock b = ds_.block();
  // The state word also carries the renewal count of message 1, so only the refusal bit may change
  // here.
  const uint16_t word = b.word(dtsv::state);
  b.set_word(dtsv::state,
             refusing ? word | dtsv::refusing : static_cast<uint16_t>(word & ~dtsv::refusing));
}

void DtsvServer::set_message(int kind, const std::string& text) {
  DataServerBlock b = ds_.block();
  // The text first, then its change word: a reader that sees the change reads the new text.
  b.set_bytes(kind == 0 ? dtsv::message0 : dtsv::message1, field(text, dtsv::message_size));
  if (kind == 0) {
    // Setting a bit that is still set changes nothing, so two messages in a row can show as one
    // change; message 1 is counted instead, and each renewal alters its word.
    b.set_word(dtsv::message0_flag, b.word(dtsv::message0_flag) | 1);
  } else {
    // Renewals count above bit 0, which is the refusal bit.
    b.set_word(dtsv::state, static_cast<uint16_t>(b.word(dtsv::state) + dtsv::message1_renewed));
  }
}

std::array<uint8_t, dtsv::settings_size> DtsvServer::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void DtsvServer::set_settings(const std::array<uint8_t, dtsv::settings_size>& bytes) {
  std::lock_guard lock(mutex_);
  settings_ = bytes;
}

void DtsvServer::set_channel_header(uint16_t word, uint32_t total, uint16_t read_index,
                                    uint16_t write_index) {
  DataServerBlock b = ds_.block();
  b.set_word(dtsv::mount_word, word);
  b.set_long(dtsv::total, total);
  b.set_word(dtsv::read_index, read_index);
  b.set_word(dtsv::write_index, write_index);
}

CommandReply DtsvServer::command(DataServerBlock& b, uint16_t code) {
  std::lock_guard lock(mutex_);
  const std::string host = b.text(dtsv::host_name, dtsv::host_name_size);
  const std::string name = b.text(dtsv::server_name, dtsv::server_name_size);
  // Whatever reason the disk gives for a failure, the command reports not_found.
  auto of_files = [&](uint16_t result) {
    return result == ds::success ? ds::success : dtsv::not_found;
  };
  switch (code) {
    case dtsv::ftp_get:
    case dtsv::ftp_put: {
      if (files_ == nullptr) return CommandReply::done(dtsv::not_found);
      // The source comes first in both calls. The copy is over when they return; ftp_ms_ holds
      // back only the reply to a success, and a failed copy is answered at once.
      const uint16_t result = of_files(code == dtsv::ftp_get ? files_->copy_from_host(host, name)
                                                             : files_->copy_to_host(name, host));
      if (result != ds::success || ftp_ms_ == 0) return CommandReply::done(result);
      return CommandReply::after(ftp_ms_, result);
    }
    case dtsv::delete_file:
      if (files_ == nullptr) return CommandReply::done(dtsv::not_found);
      return CommandReply::done(of_files(files_->remove(name)));
    case dtsv::directory: {
      // A missing listing is an error, while an empty one succeeds with both totals 0 and only the
      // end mark written.
      const auto list = files_ != nullptr ? files_->listing(name) : std::nullopt;
      if (!list) return CommandReply::done(dtsv::not_found);
      uint32_t used = 0;
      for (const DiskFile& f : *list) used += f.size;
      // Both totals cover the whole directory, not just the entries sent: with 12 files and 5
      // wanted, the count is still 12 and the bytes are those of all 12.
      b.set_long(dtsv::dir_first, static_cast<uint32_t>(list->size()));
      b.set_long(dtsv::dir_second, used);
      const uint32_t wanted = std::min<uint32_t>(b.word(dtsv::dir_wanted), dtsv::dir_entry_limit);
      const uint32_t n = std::min<uint32_t>(wanted, static_cast<uint32_t>(list->size()));
      for (uint32_t i = 0; i < n; ++i) {
        const DiskFile& f = (*list)[i];
        // Name, size in decimal digits and date lie back to back; their field sizes together must
        // not exceed dir_entry_size, or an entry would run into the next.
        std::vector<uint8_t> entry = field(f.name, dtsv::entry_name_size);
        const std::vector<uint8_t> size = field(std::to_string(f.size), dtsv::entry_size_size);
        const std::vector<uint8_t> date = field(f.date, dtsv::entry_date_size);
        entry.insert(entry.end(), size.begin(), size.end());
        entry.insert(entry.end(), date.begin(), date.end());
        b.set_bytes(dtsv::dir_entries + dtsv::dir_entry_size * i, entry);
      }
      // A zero byte where the next name would start ends the list: with 3 files and 10 wanted, it
      // goes to the start of entry 3 if the limit is above 3. A list of dir_entry_limit entries
      // gets no mark, as that would lie past the last entry.
      if (n < dtsv::dir_entry_limit) b.set_bytes(dtsv::dir_entries + dtsv::dir_entry_size * n, {0});
      return CommandReply::done();
    }
    case dtsv::read_settings:
      b.set_bytes(dtsv::settings, {settings_.begin(), settings_.end()});
      return CommandReply::done();
    case dtsv::write_settings: {
      std::vector<uint8_t> bytes(dtsv::settings_size);
      // The block is read by words, so each byte comes from the word at the even offset at or
      // below it, low half first: byte 5 is the high half of the word at offset 4.
      for (uint32_t i = 0; i < dtsv::settings_size; ++i)
        bytes[i] = static_cast<uint8_t>(b.word(dtsv::settings + (i & ~1u)) >> (8 * (i & 1)));
      std::copy(bytes.begin(), bytes.end(), settings_.begin());
      return CommandReply::done();
    }
    case dtsv::format_disk:
      // Without a disk this still reports success, unlike the file commands above.
      if (files_ != nullptr) files_->format();
      return CommandReply::done();
    case dtsv::check_disk:
      return CommandReply::done();
    default:
      return CommandReply::done(ds::unknown_command);
  }
}

CommandReply DtsvServer::cram(DataServerBlock&, uint16_t) {
  std::lock_guard lock(mutex_);
  // No data move here; only the duration of the save is played, and 0 means an immediate reply.
  return cram_ms_ == 0 ? CommandReply::done() : CommandReply::after(cram_ms_);
}

DtsvDecl preset_dtsv() {
  // The texts are matched to their fields by position in settings_area(), so swapping two of them
  // would swap what the fields hold.
  return {.settings = {"DS-01", "192.168.1.2", "secret", "/programs", "FTP", "kelvo", "21"},
          .message0 = "DATA SERVER READY",
          .message1 = "NO ERROR"};
}

std::shared_ptr<DtsvServer> install_dtsv_handlers(DataServerCnc& ds,
                                                  std::shared_ptr<DataServerFiles> files,
                                                  const DtsvDecl& decl) {
  // The registered handlers share ownership of side, while side holds ds by reference, so ds must
  // outlive it.
  auto side = std::make_shared<DtsvServer>(ds, std::move(files));
  side->set_settings(settings_area(decl));
  side->set_ftp_ms(decl.ftp_ms);
  side->set_cram_ms(decl.cram_ms);
  // A code must stand both here and in the switch of command(): one missing here is not routed to
  // it, and one missing there is answered with unknown_command.
  const uint16_t codes[] = {dtsv::ftp_get,     dtsv::ftp_put,       dtsv::delete_file,
                            dtsv::directory,   dtsv::read_settings, dtsv::write_settings,
                            dtsv::format_disk, dtsv::check_disk};
  for (uint16_t code : codes)
    ds.on_dtsv(ds::command, code,
               [side](DataServerBlock& b, uint16_t c) { return side->command(b, c); });
  ds.add_mailbox(dtsv::cram_command, dtsv::cram_zero);
  ds.on(dtsv::cram_command, dtsv::save_cram,
        [side](DataServerBlock& b, uint16_t c) { return side->cram(b, c); });
  // The first texts count as changes too: they set the flag of message 0 and renew message 1 once.
  // set_refusing() then leaves that count as it is.
  side->set_message(0, decl.message0);
  side->set_message(1, decl.message1);
  side->set_refusing(decl.refusing);
  return side;
}

void add_dtsv_data(Machine& m) {
  if (m.kind == Preset::mill || m.kind == Preset::loader) m.dtsv_server = preset_dtsv();
}

}  // namespace kelvo::sim
