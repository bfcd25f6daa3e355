/*
 * Plays the board's half of the mode exchange: a write hook on the one command byte reads the
 * command back from memory, logs it, updates the current mode and leaves an answer byte. One mutex
 * guards the log and the scripted answer, which callers reach through the accessors.
 */
#include "sim/pmc_profibus_handlers.h"

#include "sim/cnc_layout.h"
#include "sim/cnc_reader.h"

namespace kelvo::sim {

namespace pb = profibus;

void ProfibusHandlers::script_answer(std::optional<uint8_t> answer) {
  std::lock_guard lock(mutex_);
  answer_ = answer;
}

std::vector<uint8_t> ProfibusHandlers::commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

void ProfibusHandlers::attach(const std::shared_ptr<ProfibusHandlers>& board) {
  board->mem_.on_write(board->space_, board->area_ + pb::mode_command, 1,
                       [board](uint8_t, uint32_t, uint32_t) { board->command_written(); });
}

void ProfibusHandlers::command_written() {
  std::lock_guard lock(mutex_);
  const uint8_t command = mem_.peek8(space_, area_ + pb::mode_command);
  commands_.push_back(command);
  uint8_t answer = 44;
  // 0x80 equals m * 0x40 at m = 2, so it becomes the current mode and takes the third answer; 0x41
  // matches no m and keeps 44.
  for (uint8_t m = 0; m < 4; ++m) {
    if (command == m * 0x40) {
      mem_.poke8(space_, area_ + pb::mode_current, command);
      answer = pb::mode_answers[m];
    }
  }
  mem_.poke8(space_, area_ + pb::mode_answer, answer_.value_or(answer));
}

std::shared_ptr<ProfibusHandlers> install_profibus_handlers(BusMemory& mem) {
  const CncPath path(mem, 1);
  DirectoryEntry e;
  if (!path.entry(pb::area_table, e) || !e.present()) return nullptr;
  uint8_t space = 0;
  uint32_t address = 0;
  path.resolve(e.space, e.address, space, address);
  auto board = std::make_shared<ProfibusHandlers>(mem, space, address);
  ProfibusHandlers::attach(board);
  return board;
}

}  // namespace kelvo::sim
