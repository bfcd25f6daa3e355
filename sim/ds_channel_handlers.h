// The data server's side of transfer channel 1 (sim/data_server_handlers.h serves its mailbox):
// the files of the data server's disk (sim/data_server_files.h, the one its commands use), sent
// to the PC through the channel's ring, taken from the PC through its two slots, and checked by
// name. The channel sees the disk's current directory, by the names the commands use.
//
//   auto files = sim::install_ds_channel_handlers(*ds, mem, disk);  // null: an empty disk
//   files->put_file("PART1.NC", bytes);  // into the disk's current directory
//   files->script({.total = 99999});  // reports a total other than the file's size
//
// Transfer code 3 (to the PC): the named file's size goes into the total, and the ring is
// filled as far as the PC's read index leaves room (one byte always free, so equal indexes mean
// empty), wrapping at its end; each write of the read index by the PC makes room for more. Once
// the whole file is in the ring the transfer word reads success, with data still in it. A
// missing file ends the transfer with the error value missing_file.
// Transfer code 2 (from the PC): each slot the PC marks full is taken at once (its length, cut
// to the slot, and its data) and marked empty; the block marked last stores the file on the disk
// and ends the transfer with success.
// Transfer code 0x15: success when the named file is on the disk, else missing_file.
//
// Every hook runs inline on the library's writing thread; indexes and lengths read from the
// library's side of the channel are checked against their room.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/data_server_files.h"
#include "sim/data_server_handlers.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// How the data server strays from a plain transfer (tests).
struct DsChannelScript {
  std::optional<uint32_t> total{};        // the total it reports instead of the file's size
  std::optional<uint16_t> write_index{};  // a write index it sets instead of filling the ring
  uint32_t send_limit = 0xffffffffu;      // bytes it puts into the ring before it stalls
  // A word it writes into the transfer word instead of taking the slot after `fail_after`
  // blocks were taken (the slot stays full), or instead of success after the last block.
  std::optional<uint16_t> fail_word{};
  uint32_t fail_after = 0;
  bool fail_at_end = false;
};

// A stretch of the ring the PC took: where its read index was and how far it moved.
struct DsRingChunk {
  uint32_t start = 0;
  uint32_t length = 0;
};

// A slot block as the data server took it.
struct DsSlotBlock {
  unsigned slot = 0;
  uint16_t length = 0;
  bool last = false;
};

class DsChannelHandlers {
 public:
  DsChannelHandlers(DataServerCnc& ds, BusMemory& mem, std::shared_ptr<DataServerFiles> disk);
  ~DsChannelHandlers();
  DsChannelHandlers(const DsChannelHandlers&) = delete;
  DsChannelHandlers& operator=(const DsChannelHandlers&) = delete;

  // The disk's current directory.
  void put_file(const std::string& name, std::vector<uint8_t> bytes);
  std::optional<std::vector<uint8_t>> file(const std::string& name) const;
  const std::shared_ptr<DataServerFiles>& disk() const { return disk_; }
  void script(const DsChannelScript& script);

  // What the PC moved: the length of each advance of its read index, each slot block taken.
  std::vector<DsRingChunk> chunks() const;
  std::vector<DsSlotBlock> blocks() const;

  // The transfers' starts, as the mailbox of channel 1 calls them.
  CommandReply start_send();
  CommandReply start_receive();

 private:
  enum class Mode : uint8_t { idle, sending, receiving };

  void fill_ring();
  void read_index_written();
  void slot_written(unsigned slot);
  void command_written();
  uint16_t word(uint32_t offset) const;
  void set_word(uint32_t offset, uint16_t v);

  DataServerCnc& ds_;
  BusMemory& mem_;
  uint8_t space_;
  uint32_t base_;  // channel 1
  mutable std::recursive_mutex mutex_;
  std::shared_ptr<DataServerFiles> disk_;
  DsChannelScript script_{};
  Mode mode_ = Mode::idle;
  std::string name_{};
  std::vector<uint8_t> data_{};
  uint32_t sent_ = 0;   // bytes put into the ring
  uint32_t write_ = 0;  // the ring's write index
  uint32_t read_ = 0;   // the PC's read index as last seen
  uint32_t taken_ = 0;  // slot blocks taken
  std::vector<DsRingChunk> chunks_;
  std::vector<DsSlotBlock> blocks_;
  std::vector<int> hooks_;
};

// Serves channel 1 of the data server on `disk` (an empty disk of its own when null); the
// server keeps the handlers for as long as it serves.
std::shared_ptr<DsChannelHandlers> install_ds_channel_handlers(
    DataServerCnc& ds, BusMemory& mem, std::shared_ptr<DataServerFiles> disk = nullptr);

}  // namespace kelvo::sim
