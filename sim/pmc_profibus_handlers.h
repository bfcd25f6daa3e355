// The PROFIBUS-DP board's side of the operation mode: when the library writes a mode command
// (0x00, 0x40, 0x80 or 0xc0) at table 348 + 5744, the board takes that mode (+ 5747) and puts
// its answer at + 5745 (41, 42, 4 or 43 by the mode), or the scripted answer byte; a command of
// another value changes no mode and is answered with 44.
//
//   auto board = sim::install_profibus_handlers(mem);
//   board->script_answer(99);   // a byte the library does not know
//   board->commands();          // the command bytes the library wrote
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/sim_board.h"

namespace kelvo::sim {

class ProfibusHandlers {
 public:
  ProfibusHandlers(BusMemory& mem, uint8_t space, uint32_t area)
      : mem_(mem), space_(space), area_(area) {}
  ProfibusHandlers(const ProfibusHandlers&) = delete;
  ProfibusHandlers& operator=(const ProfibusHandlers&) = delete;

  // The answer byte of every command from now on; none: the board's own by the mode.
  void script_answer(std::optional<uint8_t> answer);
  std::vector<uint8_t> commands() const;

  // Registers the hook on the memory, which then owns the handlers.
  static void attach(const std::shared_ptr<ProfibusHandlers>& board);

 private:
  void command_written();

  BusMemory& mem_;
  uint8_t space_;
  uint32_t area_;
  mutable std::mutex mutex_;
  std::optional<uint8_t> answer_{};
  std::vector<uint8_t> commands_{};
};

// Serves the board of path 1's table 348; null when the path has no table 348.
std::shared_ptr<ProfibusHandlers> install_profibus_handlers(BusMemory& mem);

}  // namespace kelvo::sim
