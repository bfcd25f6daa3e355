// The cnc_dtsv* side of the simulated data server: the commands that come on the command word
// while the owner word reads that side's id (10), the C-RAM word at 0xc000, the state word, the
// two messages with their change words and the settings area (sim/cnc_layout.h's dtsv
// constants).
//
//   auto dtsv = sim::install_dtsv_handlers(*ds, files);
//   dtsv->set_ftp_ms(2000);                     // an FTP command runs for 2 s
//   dtsv->set_message(0, "HOST NOT REACHED");   // message 0 renewed
//   dtsv->set_refusing(true);                   // bit 0 of the state word
//
// FTP get (0x21) copies a host file into the disk's current directory and FTP put (0x22) a disk
// file to the host, taking effect when they start and then running for the FTP time; delete
// (0x23) removes a disk file; the listing (0x24) writes up to the asked number of entries of the
// named directory (its name at 0xb104, empty: the current one), then an empty one; 0x25 lays the
// settings the data server keeps into the settings area, 0x26 takes them from it; format
// (0x31) empties the disk; check (0x32) and the C-RAM save (0x71 on the C-RAM word, for the
// C-RAM time) only end. A missing file ends with dtsv::not_found. Without a disk model the file
// commands end with it too. Every field read from the block is cut to its room.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "sim/data_server_files.h"
#include "sim/data_server_handlers.h"

namespace kelvo::sim {

// What the cnc_dtsv* side of a data server starts with.
struct DtsvDecl {
  // The texts of the seven settings fields (16, 32, 32, 128, 13, 16, 16 bytes: one that fills
  // its field is cut to leave a NUL).
  std::array<std::string, 7> settings{};
  std::string message0{}, message1{};  // 480 bytes each
  uint32_t ftp_ms = 0;                 // how long an FTP command runs
  uint32_t cram_ms = 0;                // how long the C-RAM save runs
  bool refusing = false;               // bit 0 of the state word
};

// The settings fields' places in the settings area and their sizes.
inline constexpr std::array<std::pair<uint32_t, uint32_t>, 7> dtsv_setting_fields{
    {{0x00, 16}, {0x10, 32}, {0x30, 32}, {0x50, 128}, {0xd0, 13}, {0xe0, 16}, {0xf0, 16}}};

class DtsvServer {
 public:
  DtsvServer(DataServerCnc& ds, std::shared_ptr<DataServerFiles> files);

  void set_ftp_ms(uint32_t ms);
  void set_cram_ms(uint32_t ms);
  // Bit 0 of the state word: the data server refuses every command.
  void set_refusing(bool refusing);
  // A new text of message 0 or 1 (cut to 480 bytes), with its change word renewed.
  void set_message(int kind, const std::string& text);
  // The settings area's 256 bytes as the data server keeps them (read by 0x25, set by 0x26).
  std::array<uint8_t, dtsv::settings_size> settings() const;
  void set_settings(const std::array<uint8_t, dtsv::settings_size>& bytes);
  // The header words of transfer channel 1.
  void set_channel_header(uint16_t word, uint32_t total, uint16_t read_index, uint16_t write_index);

  CommandReply command(DataServerBlock& b, uint16_t code);
  CommandReply cram(DataServerBlock& b, uint16_t code);

 private:
  DataServerCnc& ds_;
  std::shared_ptr<DataServerFiles> files_;
  mutable std::mutex mutex_;
  uint32_t ftp_ms_ = 0;
  uint32_t cram_ms_ = 0;
  std::array<uint8_t, dtsv::settings_size> settings_{};
};

DtsvDecl preset_dtsv();

// Registers the side on `ds` (which keeps it alive), with the disk model `files` (may be null)
// and the C-RAM word as a mailbox, starting as `decl` says.
std::shared_ptr<DtsvServer> install_dtsv_handlers(DataServerCnc& ds,
                                                  std::shared_ptr<DataServerFiles> files,
                                                  const DtsvDecl& decl = preset_dtsv());

struct Machine;
// The presets' side (Machine::dtsv_server, preset_dtsv()): settings texts and two messages, on
// the machines with a data server (the machining centre and the loader machine).
void add_dtsv_data(Machine& machine);

}  // namespace kelvo::sim
