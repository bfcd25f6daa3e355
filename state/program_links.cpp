// The program numbers and the group-4 modal byte, read as the CNC's number and modal tables
// hold them.
#include "state/program_links.h"

#include "core/directory.h"
#include "core/frame.h"
#include "core/program_memory.h"
#include "kelvo32.h"
#include "state/common.h"

namespace kelvo::state {
namespace {

constexpr uint16_t running_table = 12, main_table = 13;
constexpr uint16_t modal_table = 23;
// Modal items lie two bytes apart from offset 154, so item 4 is the byte at 162.
constexpr uint32_t group_4_byte = 154 + 2 * 4;

// In 8-digit mode the number fills a long; otherwise the first word alone is read and
// zero-extended, and the bytes behind it do not count.
uint32_t program_width_value(const core::table_directory_entry& e) {
  return core::o8_mode() != 0 ? table_long(e, 0) : table_word(e, 0);
}

}  // namespace

int16_t read_program_numbers(int32_t& running, int32_t& main) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  const core::table_directory_entry r = required_table(running_table);
  const core::table_directory_entry m = required_table(main_table);
  // Both sizes are checked before either output is set, so this failure leaves the caller's
  // numbers as they were; a failing exit check comes after both are set.
  if (r.size < 2 || m.size < 2) return KV_DRIVER;
  running = static_cast<int32_t>(program_width_value(r));
  main = static_cast<int32_t>(program_width_value(m));
  return core::check_link_exit(0);
}

int16_t read_feed_modal_byte(uint16_t, uint8_t& byte) {
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  byte = table_byte(required_table(modal_table), group_4_byte);
  return 0;
}

}  // namespace kelvo::state
