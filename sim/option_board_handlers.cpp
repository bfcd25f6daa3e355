/*
 * Plays the board's side of file transfers by reacting to writes into its channels' memory. The
 * hooks set by attach call written, which takes the mutex and dispatches on the fields the write
 * touched. A channel's mode decides what counts: while receiving, full slots are collected until
 * the last block and stored as a file; while sending, each advance of the read index lets more of
 * the file into the ring. Answers go back through the command word, the slot flags and the write
 * index.
 */
#include "sim/option_board_handlers.h"

#include <algorithm>
#include <utility>

namespace kelvo::sim {
namespace {

namespace ob = option_board;
namespace ch = ds_channel;

constexpr uint32_t command = data_server::transfer_command, cancel = data_server::transfer_cancel;
// The + 2 takes in the whole flag word. The cancel word and slot 0's flag have to lie inside this
// range too, as no other hook reports them.
constexpr uint32_t watched = ch::slot1_full + 2 - command;  // command word to slot 1's flag

// A name field: up to its NUL, at most the field.
std::string text_at(const BusMemory& mem, uint8_t space, uint32_t addr, uint32_t size) {
  std::string s;
  for (uint32_t i = 0; i < size; ++i) {
    const auto c = static_cast<char>(mem.peek8(space, addr + i));
    if (c == '\0') break;
    s.push_back(c);
  }
  return s;
}

// Overlap of two half-open ranges, the field being two bytes wide: a write of 4 bytes at 10
// touches the field at 12 but not the one at 14.
bool covers(uint32_t addr, uint32_t size, uint32_t field) {
  return addr < field + 2 && field < addr + size;
}

}  // namespace

// The memory is kept by reference, so it has to outlive the handlers.
OptionBoardHandlers::OptionBoardHandlers(BusMemory& mem, const OptionBoardLayout& layout,
                                         std::shared_ptr<DataServerFiles> disk)
    : mem_(mem),
      layout_(layout),
      disk_(disk != nullptr ? std::move(disk)
                            : std::make_shared<DataServerFiles>(DataServerDisk{})) {}

void OptionBoardHandlers::attach(const std::shared_ptr<OptionBoardHandlers>& board) {
  const OptionBoardLayout& at = board->layout_;
  for (uint16_t k = 0; k < ob::channel_count; ++k) {
    const uint32_t base = at.channel(k);
    // Subtracting the base turns the address into the channel offset that the field constants are
    // given in.
    auto hook = [board, k, base](uint8_t, uint32_t addr, uint32_t size) {
      board->written(k, addr - base, size);
    };
    board->mem_.on_write(at.space, base + command, watched, hook);
    board->mem_.on_write(at.space, base + ch::read_index, 2, hook);
  }
}

void OptionBoardHandlers::put_file(const std::string& name, std::vector<uint8_t> bytes) {
  disk_->write_file(name, std::move(bytes));
}

std::optional<std::vector<uint8_t>> OptionBoardHandlers::file(const std::string& name) const {
  return disk_->read_file(name);
}

// A new script leaves the mode alone, so a running transfer follows it from its next event on. A
// channel number past the table throws from at().
void OptionBoardHandlers::script(uint16_t channel, const OptionChannelScript& script) {
  std::lock_guard lock(mutex_);
  channels_.at(channel).script = script;
}

// A copy made under the lock, so a caller can read it while hooks go on. Commands and cancels pile
// up over all transfers, whereas blocks and takes restart with each one.
std::vector<uint16_t> OptionBoardHandlers::commands(uint16_t channel) const {
  std::lock_guard lock(mutex_);
  return channels_.at(channel).commands;
}

std::vector<uint16_t> OptionBoardHandlers::cancels(uint16_t channel) const {
  std::lock_guard lock(mutex_);
  return channels_.at(channel).cancels;
}

std::vector<OptionSlotBlock> OptionBoardHandlers::blocks(uint16_t channel) const {
  std::lock_guard lock(mutex_);
  return channels_.at(channel).blocks;
}

std::vector<OptionRingTake> OptionBoardHandlers::takes(uint16_t channel) const {
  std::lock_guard lock(mutex_);
  return channels_.at(channel).takes;
}

uint16_t OptionBoardHandlers::word(uint16_t k, uint32_t offset) const {
  return mem_.peek16(layout_.space, layout_.channel(k) + offset);
}

void OptionBoardHandlers::set_word(uint16_t k, uint32_t offset, uint16_t v) {
  mem_.poke16(layout_.space, layout_.channel(k) + offset, v);
}

void OptionBoardHandlers::written(uint16_t k, uint32_t offset, uint32_t size) {
  std::lock_guard lock(mutex_);
  // One write may span several fields, hence separate tests. The command comes first, so a write
  // that both starts a transfer and fills a slot has that slot taken.
  if (covers(offset, size, command)) command_written(k);
  if (covers(offset, size, cancel)) cancel_written(k);
  if (covers(offset, size, ch::slot0_full)) slot_written(k, 0);
  if (covers(offset, size, ch::slot1_full)) slot_written(k, 1);
  if (covers(offset, size, ch::read_index)) read_index_written(k);
}

void OptionBoardHandlers::command_written(uint16_t k) {
  Channel& c = channels_[k];
  // The code is read back from memory, so the hook has to run after the written bytes are in
  // place.
  const uint16_t code = word(k, command);
  c.commands.push_back(code);
  switch (code) {
    case 0:
      c.mode = Mode::idle;
      break;
    case ob::open_code:
      c.mode = Mode::idle;
      if (c.script.open_word) set_word(k, command, *c.script.open_word);
      break;
    case ob::to_server:
      c.mode = Mode::receiving;
      c.name = text_at(mem_, layout_.space, layout_.channel(k) + ch::name, ch::name_size);
      c.data.clear();
      c.taken = 0;
      c.blocks.clear();
      break;
    case ob::to_host:
      start_send(k);
      break;
    default:
      break;
  }
}

void OptionBoardHandlers::cancel_written(uint16_t k) {
  Channel& c = channels_[k];
  const uint16_t v = word(k, cancel);
  c.cancels.push_back(v);
  // An idle channel keeps its command word, so a late cancel does not wipe out an answer already
  // standing there.
  if (v != ob::cancel_request || c.script.deaf || c.mode == Mode::idle) return;
  c.mode = Mode::idle;
  set_word(k, command, 0);
}

void OptionBoardHandlers::slot_written(uint16_t k, unsigned slot) {
  Channel& c = channels_[k];
  const uint32_t full = slot == 0 ? ch::slot0_full : ch::slot1_full;
  // Clearing a flag also fires the hook; a zero flag is no block.
  if (c.mode != Mode::receiving || word(k, full) == 0) return;
  // Compared before the count goes up: with fail_after 2, two blocks are taken and the third is
  // refused.
  if (c.script.fail_word && c.taken == c.script.fail_after) {
    set_word(k, command, *c.script.fail_word);  // the slot stays full
    c.mode = Mode::idle;
    return;
  }
  const uint32_t at = slot == 0 ? ch::slot0 : ch::slot1;
  // The length comes from the other side; a claim of 0xffff is cut to the slot, so the copy stays
  // inside it.
  const uint16_t length = std::min<uint16_t>(word(k, at + ch::slot_length), ch::slot_size);
  const bool last = word(k, at + ch::slot_last) != 0;
  const size_t old = c.data.size();
  c.data.resize(old + length);
  mem_.peek_bytes(layout_.space, layout_.channel(k) + at + ch::slot_data, c.data.data() + old,
                  length);
  c.blocks.push_back({slot, length, last});
  ++c.taken;
  // Cleared only after the copy, because an empty flag lets the sender overwrite the slot.
  set_word(k, full, 0);
  if (!last) return;
  // Stored before the answer, so whoever sees the end word finds the file. With a scripted end
  // word c.data is kept: later blocks append to it, and another last block stores the longer file.
  disk_->write_file(c.name, c.data);
  if (c.script.end_word) {
    set_word(k, command, *c.script.end_word);  // further blocks are taken as before
    return;
  }
  c.mode = Mode::idle;
  set_word(k, command, ob::done);
}

void OptionBoardHandlers::start_send(uint16_t k) {
  Channel& c = channels_[k];
  c.name = text_at(mem_, layout_.space, layout_.channel(k) + ch::name, ch::name_size);
  c.takes.clear();
  std::optional<std::vector<uint8_t>> bytes = disk_->read_file(c.name);
  if (!bytes) {
    set_word(k, command, ob::missing_file);
    return;
  }
  if (c.script.fail_word) {
    set_word(k, command, *c.script.fail_word);
    return;
  }
  c.mode = Mode::sending;
  c.data = std::move(*bytes);
  c.sent = 0;
  c.write = c.script.start_index % ch::ring_size;
  // Equal indexes mean an empty ring, so the file starts with ring_size - 1 bytes of room.
  c.read = c.write;
  set_word(k, ch::write_index, static_cast<uint16_t>(c.write));
  if (c.script.read_index) set_word(k, ch::read_index, *c.script.read_index);
  if (!c.script.stall) fill_ring(k);
}

void OptionBoardHandlers::fill_ring(uint16_t k) {
  Channel& c = channels_[k];
  const auto size = static_cast<uint32_t>(c.data.size());
  while (c.sent < size) {
    // One byte stays free: equal indexes mean an empty ring.
    const uint32_t room = (c.read + ch::ring_size - c.write - 1) % ch::ring_size;
    // With a ring of 10, read 2 and write 7, room is (2 + 10 - 7 - 1) % 10 = 4. The second bound
    // stops a piece at the ring's end, so 3 bytes go to 7..9 and the next round puts 1 at 0,
    // leaving position 1 free.
    const uint32_t n = std::min({room, ch::ring_size - c.write, size - c.sent, ch::fill_piece});
    // The ring is full; read_index_written resumes from c.sent.
    if (n == 0) break;
    mem_.poke_bytes(layout_.space, layout_.channel(k) + ch::ring + c.write, c.data.data() + c.sent,
                    n);
    c.sent += n;
    c.write = (c.write + n) % ch::ring_size;
    // Published after the bytes, so the index never runs ahead of the data.
    set_word(k, ch::write_index, static_cast<uint16_t>(c.write));
  }
  // An empty file skips the loop and is done at once. The mode stays sending, so reads of what is
  // still in the ring go on being recorded.
  if (c.sent == size) set_word(k, command, ob::done);
}

void OptionBoardHandlers::read_index_written(uint16_t k) {
  Channel& c = channels_[k];
  if (c.mode != Mode::sending) return;
  uint32_t r = word(k, ch::read_index);
  if (r > ch::ring_size) return;  // not an index of the ring
  if (r == ch::ring_size) r = 0;  // the PC took the ring's last byte
  // The distance is taken around the ring: with a ring of 10, going from 8 to 3 is 5 bytes.
  // Rewriting the same index gives 0 and is not recorded.
  const uint32_t moved = (r + ch::ring_size - c.read) % ch::ring_size;
  if (moved == 0) return;
  c.takes.push_back({c.read, moved});
  c.read = r;
  // Once the word no longer reads to_host the file is finished or was answered otherwise, and a
  // refill would write done over it.
  if (!c.script.stall && word(k, command) == ob::to_host) fill_ring(k);
}

std::shared_ptr<OptionBoardHandlers> install_option_board_handlers(
    BusMemory& mem, std::shared_ptr<DataServerFiles> disk) {
  // The layout is read once, here, so the board has to be in the memory before this call.
  const std::optional<OptionBoardLayout> layout = option_board_in(mem);
  if (!layout) return nullptr;
  auto board = std::make_shared<OptionBoardHandlers>(mem, *layout, std::move(disk));
  OptionBoardHandlers::attach(board);
  return board;
}

}  // namespace kelvo::sim
