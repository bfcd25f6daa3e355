/*
 * Plays the data server's end of file transfers over channel 1, with the PC on the other side of
 * bus memory. A transfer command leads to start_send() or start_receive(), which set mode_; from
 * then on write hooks drive the work. Sending alternates between fill_ring() and the PC's read
 * index, receiving goes slot by slot until one is marked last. The hooks lock mutex_ first, and
 * fill_ring() relies on its caller holding it. The outcome shows in the transfer command word.
 */
#include "sim/ds_channel_handlers.h"

#include <algorithm>
#include <utility>

namespace kelvo::sim {
namespace {

namespace ch = ds_channel;
namespace ds = data_server;

}  // namespace

// Without a disk the channel makes its own from a default DataServerDisk.
DsChannelHandlers::DsChannelHandlers(DataServerCnc& ds, BusMemory& mem,
                                     std::shared_ptr<DataServerFiles> disk)
    : ds_(ds),
      mem_(mem),
      space_(static_cast<uint8_t>(ds.layout().block.space)),
      base_(ds.layout().block.address + ds::channel_offset(1)),
      disk_(disk != nullptr ? std::move(disk)
                            : std::make_shared<DataServerFiles>(DataServerDisk{})) {
  hooks_.push_back(mem_.on_write(space_, base_ + ch::read_index, 2,
                                 [this](uint8_t, uint32_t, uint32_t) { read_index_written(); }));
  hooks_.push_back(mem_.on_write(space_, base_ + ch::slot0_full, 2,
                                 [this](uint8_t, uint32_t, uint32_t) { slot_written(0); }));
  hooks_.push_back(mem_.on_write(space_, base_ + ch::slot1_full, 2,
                                 [this](uint8_t, uint32_t, uint32_t) { slot_written(1); }));
  hooks_.push_back(mem_.on_write(space_, base_ + ds::transfer_command, 2,
                                 [this](uint8_t, uint32_t, uint32_t) { command_written(); }));
}

DsChannelHandlers::~DsChannelHandlers() {
  for (int id : hooks_) mem_.remove_hook(id);
}

void DsChannelHandlers::put_file(const std::string& name, std::vector<uint8_t> bytes) {
  disk_->write_file(name, std::move(bytes));
}

std::optional<std::vector<uint8_t>> DsChannelHandlers::file(const std::string& name) const {
  return disk_->read_file(name);
}

void DsChannelHandlers::script(const DsChannelScript& script) {
  std::lock_guard lock(mutex_);
  script_ = script;
}

std::vector<DsRingChunk> DsChannelHandlers::chunks() const {
  std::lock_guard lock(mutex_);
  return chunks_;
}

std::vector<DsSlotBlock> DsChannelHandlers::blocks() const {
  std::lock_guard lock(mutex_);
  return blocks_;
}

uint16_t DsChannelHandlers::word(uint32_t offset) const {
  return mem_.peek16(space_, base_ + offset);
}
void DsChannelHandlers::set_word(uint32_t offset, uint16_t v) {
  mem_.poke16(space_, base_ + offset, v);
}

CommandReply DsChannelHandlers::start_send() {
  std::lock_guard lock(mutex_);
  DataServerBlock block = ds_.block();
  name_ = block.text(ds::channel_offset(1) + ch::name, ch::name_size);
  // Written before the file is looked up, so it stands even when the answer is missing_file. With
  // a scripted index the ring is never filled.
  if (script_.write_index) set_word(ch::write_index, *script_.write_index);
  std::optional<std::vector<uint8_t>> bytes = disk_->read_file(name_);
  if (!bytes) return CommandReply::done(ch::missing_file);
  mode_ = Mode::sending;
  data_ = std::move(*bytes);
  sent_ = 0;
  write_ = 0;
  read_ = 0;
  chunks_.clear();
  mem_.poke32(space_, base_ + ch::total,
              script_.total.value_or(static_cast<uint32_t>(data_.size())));
  if (!script_.write_index) fill_ring();
  return CommandReply::until_cancelled();
}

CommandReply DsChannelHandlers::start_receive() {
  std::lock_guard lock(mutex_);
  name_ = ds_.block().text(ds::channel_offset(1) + ch::name, ch::name_size);
  mode_ = Mode::receiving;
  data_.clear();
  taken_ = 0;
  blocks_.clear();
  return CommandReply::until_cancelled();
}

void DsChannelHandlers::fill_ring() {
  const auto size = static_cast<uint32_t>(data_.size());
  const uint32_t limit = std::min(size, script_.send_limit);
  while (sent_ < limit) {
    // One byte stays free: equal indexes mean an empty ring.
    const uint32_t room = (read_ + ch::ring_size - write_ - 1) % ch::ring_size;
    // A piece never crosses the ring's end: with 10 bytes left before it and 30 to send, 10 go
    // there and the other 20 start at offset 0, if room and fill_piece allow.
    const uint32_t n = std::min({room, ch::ring_size - write_, limit - sent_, ch::fill_piece});
    if (n == 0) break;
    mem_.poke_bytes(space_, base_ + ch::ring + write_, data_.data() + sent_, n);
    sent_ += n;
    write_ = (write_ + n) % ch::ring_size;
    // The index follows the bytes, since it tells the PC how far it may read.
    set_word(ch::write_index, static_cast<uint16_t>(write_));
  }
  // Success means the last byte is in the ring, not that it has been read; an empty file gets
  // there at once. A send_limit below the file's size leaves the word as it was.
  if (sent_ == size) set_word(ds::transfer_command, ds::success);
}

void DsChannelHandlers::read_index_written() {
  std::lock_guard lock(mutex_);
  if (mode_ != Mode::sending) return;
  const uint32_t r = word(ch::read_index);
  if (r >= ch::ring_size) return;  // not an index of the ring
  // Works across the wrap: from 5 bytes before the end to index 3 is 8 bytes. An unchanged index
  // makes no chunk.
  const uint32_t moved = (r + ch::ring_size - read_) % ch::ring_size;
  if (moved == 0) return;
  chunks_.push_back({read_, moved});
  read_ = r;
  // Once the command word holds success or the PC has changed it, nothing more is put in; the
  // chunk above is still recorded.
  if (word(ds::transfer_command) == ch::to_host && !script_.write_index) fill_ring();
}

void DsChannelHandlers::slot_written(unsigned slot) {
  std::lock_guard lock(mutex_);
  const uint32_t full = slot == 0 ? ch::slot0_full : ch::slot1_full;
  if (mode_ != Mode::receiving || word(full) == 0) return;
  // With fail_after 2, two blocks are taken and the third meets the failure.
  if (script_.fail_word && !script_.fail_at_end && taken_ == script_.fail_after) {
    set_word(ds::transfer_command, *script_.fail_word);  // the slot stays full
    mode_ = Mode::idle;
    return;
  }
  const uint32_t at = slot == 0 ? ch::slot0 : ch::slot1;
  // Clamped, so a length word beyond the slot size cannot make the copy run past the slot's data.
  const uint16_t length = std::min<uint16_t>(word(at + ch::slot_length), ch::slot_size);
  const bool last = word(at + ch::slot_last) != 0;
  const size_t old = data_.size();
  data_.resize(old + length);
  mem_.peek_bytes(space_, base_ + at + ch::slot_data, data_.data() + old, length);
  blocks_.push_back({slot, length, last});
  ++taken_;
  // Cleared after the copy, because a slot that is not full is free for the PC to fill again.
  set_word(full, 0);
  if (!last) return;
  mode_ = Mode::idle;
  if (script_.fail_word && script_.fail_at_end) {
    set_word(ds::transfer_command, *script_.fail_word);
    return;
  }
  // The file is written before success shows, and only once the last block has come; a scripted
  // failure leaves the disk alone.
  disk_->write_file(name_, data_);
  set_word(ds::transfer_command, ds::success);
}

void DsChannelHandlers::command_written() {
  std::lock_guard lock(mutex_);
  if (word(ds::transfer_command) == 0) mode_ = Mode::idle;  // the PC ended the transfer
}

std::shared_ptr<DsChannelHandlers> install_ds_channel_handlers(
    DataServerCnc& ds, BusMemory& mem, std::shared_ptr<DataServerFiles> disk) {
  auto files = std::make_shared<DsChannelHandlers>(ds, mem, std::move(disk));
  ds.on_transfer(ch::to_host, [files](DataServerBlock&, uint16_t) { return files->start_send(); });
  ds.on_transfer(ch::to_server,
                 [files](DataServerBlock&, uint16_t) { return files->start_receive(); });
  // The name check answers at once and leaves mode_ and the buffers alone.
  ds.on_transfer(ch::check_name, [files](DataServerBlock& b, uint16_t) {
    const std::string name = b.text(ds::channel_offset(1) + ch::name, ch::name_size);
    return CommandReply::done(files->file(name) ? ds::success : ch::missing_file);
  });
  return files;
}

}  // namespace kelvo::sim
