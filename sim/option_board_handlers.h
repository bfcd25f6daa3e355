// The data server of an option board (sim/option_board_data.h lays it out): its eight transfer
// channels and the disk behind them, the current directory of a data-server disk model
// (sim/data_server_files.h) that the cnc_dtsv* commands reaching the board's block share.
//
//   auto board = sim::install_option_board_handlers(mem, disk);
//   board->script(1, {.end_word = 0});       // channel 1 asks for the end again and again
//   board->blocks(1);                        // the slot blocks channel 1 took
//
// A channel's transfer command word, when the library writes it:
// - 17 (open): answered -1 at once, or the scripted open word (none: it never answers).
// - 2 (a file from the PC): each slot the PC marks full is taken at once (its length cut to the
//   slot) and marked empty; the block marked last stores the file under the channel's name and
//   answers -1 (or the scripted end word, the channel then taking further blocks).
// - 1 (a file to the PC): the named file goes into the ring from the write index on, as far as
//   the PC's read index leaves room (one byte stays free), wrapping at the ring's end; each
//   write of the read index makes room for more; once all of it is in the ring the word reads
//   -1. A name missing from the disk answers missing_file.
// - 0: the channel is idle again.
// A transfer cancel word of -1 ends a running transfer (the word then 0) unless scripted deaf.
//
// The hooks own the handlers: they live as long as the memory keeps its hooks. Every index and
// length read from the library's side is checked against its room.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/data_server_files.h"
#include "sim/option_board_data.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// How a channel strays from a plain transfer (tests).
struct OptionChannelScript {
  std::optional<uint16_t> open_word = option_board::done;  // the open's answer; none: silent
  // A word written instead of taking a block once `fail_after` blocks were taken (the slot stays
  // full), or instead of filling the ring of a file to the PC.
  std::optional<uint16_t> fail_word{};
  uint32_t fail_after = 0;
  std::optional<uint16_t> end_word{};    // written after the last block instead of -1
  uint32_t start_index = 0;              // the write index a file to the PC starts at
  std::optional<uint16_t> read_index{};  // written into the read index as a file to the PC starts
  bool stall = false;  // a file to the PC stays in the working state without filling the ring
  bool deaf = false;   // the cancel word is not heeded
};

struct OptionSlotBlock {
  unsigned slot = 0;
  uint16_t length = 0;
  bool last = false;
};

struct OptionRingTake {
  uint32_t start = 0;  // the read index before the take
  uint32_t length = 0;
};

class OptionBoardHandlers {
 public:
  // A null disk: one of the board's own, empty.
  OptionBoardHandlers(BusMemory& mem, const OptionBoardLayout& layout,
                      std::shared_ptr<DataServerFiles> disk = nullptr);
  OptionBoardHandlers(const OptionBoardHandlers&) = delete;
  OptionBoardHandlers& operator=(const OptionBoardHandlers&) = delete;

  void put_file(const std::string& name, std::vector<uint8_t> bytes);
  std::optional<std::vector<uint8_t>> file(const std::string& name) const;
  void script(uint16_t channel, const OptionChannelScript& script);

  // What the library did on a channel: the codes and cancel words it wrote, the slot blocks
  // taken and the advances of its read index.
  std::vector<uint16_t> commands(uint16_t channel) const;
  std::vector<uint16_t> cancels(uint16_t channel) const;
  std::vector<OptionSlotBlock> blocks(uint16_t channel) const;
  std::vector<OptionRingTake> takes(uint16_t channel) const;
  const OptionBoardLayout& layout() const { return layout_; }

  // Registers the hooks on the memory, which then owns the handlers.
  static void attach(const std::shared_ptr<OptionBoardHandlers>& board);

 private:
  enum class Mode : uint8_t { idle, receiving, sending };
  struct Channel {
    OptionChannelScript script{};
    Mode mode = Mode::idle;
    std::string name{};
    std::vector<uint8_t> data{};
    uint32_t sent = 0;
    uint32_t write = 0;
    uint32_t read = 0;
    uint32_t taken = 0;
    std::vector<uint16_t> commands{}, cancels{};
    std::vector<OptionSlotBlock> blocks{};
    std::vector<OptionRingTake> takes{};
  };

  void written(uint16_t k, uint32_t offset, uint32_t size);
  void command_written(uint16_t k);
  void cancel_written(uint16_t k);
  void slot_written(uint16_t k, unsigned slot);
  void read_index_written(uint16_t k);
  void start_send(uint16_t k);
  void fill_ring(uint16_t k);
  uint16_t word(uint16_t k, uint32_t offset) const;
  void set_word(uint16_t k, uint32_t offset, uint16_t v);

  BusMemory& mem_;
  OptionBoardLayout layout_;
  mutable std::recursive_mutex mutex_;
  std::shared_ptr<DataServerFiles> disk_;
  std::array<Channel, option_board::channel_count> channels_{};
};

// Serves the option board that path 1's system area names, on `disk` (null: an empty one of its
// own); null when the memory shows no board.
std::shared_ptr<OptionBoardHandlers> install_option_board_handlers(
    BusMemory& mem, std::shared_ptr<DataServerFiles> disk = nullptr);

}  // namespace kelvo::sim
