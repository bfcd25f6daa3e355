// Small calls around the program store: the program lock (cnc_setpglock, cnc_resetpglock,
// cnc_rdpglockstat), the MDI program (cnc_wrmdiprog, cnc_rdmdiprgstat) and the program counts
// (cnc_getregprgnum, cnc_getsysfolder_num).
#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/program_memory.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "programs/download.h"
#include "programs/wait_bound.h"
#include "state/program_state.h"

namespace kelvo::programs {
namespace {

using core::table_directory_entry;

constexpr uint16_t set_lock_request = 695;
constexpr uint16_t reset_lock_request = 696;
constexpr uint16_t lock_table = 297;
constexpr uint32_t lock_count_offset = 5540;
constexpr uint32_t lock_places_offset = 5544;
constexpr uint16_t run_state_table = 28;
constexpr uint16_t mdi_state_table = 153;
constexpr uint16_t program_number_table = 51;
constexpr uint32_t slot_count_word = 0x22;
constexpr int16_t mdi_program_limit = 500;
constexpr int32_t mdi_piece = 256;

bool present(const table_directory_entry& e) { return e.size != 0 && e.address != 0; }

uint8_t table_byte(const table_directory_entry& e, uint32_t offset) {
  return core::read_space_byte(e.space, e.address + offset);
}

// ----- program lock -----

int16_t lock_request(uint16_t handle, uint16_t code, int32_t number) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  int16_t status;
  {
    core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    status = core::send_one_request(code, 0, 0, 0, &number, sizeof number);
  }
  return core::check_link_after(status);
}

// The places the CNC keeps: its count byte, no more than the table holds behind it.
uint32_t lock_places(const table_directory_entry& e) {
  const uint32_t n = table_byte(e, lock_count_offset);
  const uint32_t room = e.size > lock_places_offset ? (e.size - lock_places_offset) / 4 : 0;
  return std::min(n, room);
}

int16_t read_lock_state(uint16_t handle, int32_t* count, int32_t* numbers) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  table_directory_entry e{};
  const int16_t found = core::check_table_entry(lock_table, e);
  // An absent table (no address) is -7 as one beyond the directory; an empty one has no places.
  if (found == -7 || e.address == 0) return core::check_link_after(-7);
  if (e.size == 0) return core::check_link_after(1);
  const uint32_t places = lock_places(e);
  if (places == 0) return core::check_link_after(1);
  if (*count < 0 || static_cast<uint32_t>(*count) < places) return core::check_link_after(2);
  int32_t held[255];  // the count is a byte
  core::read_space_block(e.space, e.address + lock_places_offset, held, places * 4);
  int32_t n = 0;
  for (uint32_t i = 0; i < places; ++i)
    if (held[i] != 0) numbers[n++] = held[i];
  *count = n;
  return core::check_link_after(0);
}

// ----- MDI program -----

// The CNC's index of the download ring: the mark of progress while the ring is full.
uint32_t download_index() {
  core::ring_position pos;
  if (core::read_ring_position(core::ring_id::download, pos) != 0) return UINT32_MAX;
  return pos.cnc;
}

// One record, put once the ring has room: a full ring is waited on while the CNC works through
// it, and gives up with 13 when it stops doing so.
int16_t put_when_room(const char* bytes, uint32_t n) {
  int16_t result = put_download_data(mdi_program_request, bytes, n);
  progress_bound bound(download_index());
  while (result == 10) {
    if (!bound.pause(download_index)) return 13;
    result = put_download_data(mdi_program_request, bytes, n);
  }
  return result;
}

int16_t write_mdi_program(int16_t length, const char* text) {
  if (const int16_t option = core::check_option_flag(); option != 0) return option;
  if (length < 1 || length > mdi_program_limit) return 2;
  if (const int16_t start = start_download_transfer(mdi_program_request); start != 0) return start;
  // The CNC takes the text as program 0: a text of bare blocks gets the program's name first.
  const bool bare = text[0] == 'N';
  int16_t result = put_when_room(bare ? "\nO0" : "\n", bare ? 3 : 1);
  // Pieces no longer than a slot holds, so that a ring of small slots takes the text as well.
  const int32_t slot = static_cast<int32_t>(core::descriptor(core::ring_id::download).buffer_size);
  const int32_t piece = std::max(1, std::min(mdi_piece, slot));
  for (int32_t taken = 0; result == 0 && taken < length; taken += piece) {
    const int32_t n = std::min(piece, length - taken);
    result = put_when_room(text + taken, static_cast<uint32_t>(n));
  }
  const int16_t end = end_download_transfer(mdi_program_request, end_percent, nullptr);
  return result != 0 ? result : end;
}

// One read of the MDI state: the call's code, and the status word when it is 0.
struct mdi_state {
  int16_t code;
  int16_t word;
  bool operator==(const mdi_state&) const = default;
};

mdi_state read_mdi_state_once() {
  const table_directory_entry run = core::table_entry(run_state_table);
  if (present(run) && table_byte(run, 0) != 0) return {12, 0};
  table_directory_entry e{};
  const int16_t found = core::check_table_entry(mdi_state_table, e);
  if (found == -7) return {-7, 0};
  if (found != 0 || !present(e)) return {-6, 0};
  const uint8_t bits = table_byte(e, 0);
  if ((bits & 0x08) == 0) return {0, 4};
  char head[10] = {};
  int32_t n = sizeof head;
  if (core::read_program_text(0, 0, head, n, '%') != 0) return {-6, 0};
  const std::string_view text(head, static_cast<size_t>(std::clamp<int32_t>(n, 0, sizeof head)));
  const bool empty = text == "O0000%" || text == "O00000000%";
  return {0, static_cast<int16_t>((bits & 0x04) + (empty ? 1 : 2))};
}

int16_t read_mdi_state(uint16_t handle, int16_t* status) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  // A failed read ends the call: it is kept, so the next read repeats it and the snapshot stops.
  mdi_state failed{0, 0};
  mdi_state s{};
  const bool settled = state::stable_snapshot(s, [&](mdi_state& r) {
    r = failed.code != 0 ? failed : read_mdi_state_once();
    if (r.code != 0) failed = r;
  });
  if (!settled) return core::check_link_after(13);
  if (s.code != 0) return core::check_link_after(s.code);
  *status = s.word;
  return core::check_link_after(0);
}

// ----- program counts -----

int16_t count_programs(uint16_t handle, int16_t* unprotected, int16_t* lifted, int16_t* locked) {
  const int16_t rc = core::check_call_entry(handle);
  if (rc != 0) return rc;
  *unprotected = *lifted = *locked = 0;
  const table_directory_entry e = core::table_entry(program_number_table);
  const uint32_t width = core::o8_mode() != 0 ? 4 : 2;
  uint32_t slots = 0;
  if (present(e) && core::config_block_size() >= slot_count_word + 2)
    slots = std::min<uint32_t>(core::read_config_word(slot_count_word), e.size / width);
  constexpr uint32_t block_slots = 64;
  uint8_t block[block_slots * 4];
  for (uint32_t first = 0; first < slots; first += block_slots) {
    const uint32_t n = std::min(block_slots, slots - first);
    core::read_space_block(e.space, e.address + first * width, block, n * width);
    for (uint32_t i = 0; i < n; ++i) {
      int32_t number = 0;
      if (width == 4) {
        std::memcpy(&number, block + i * 4, 4);
      } else {
        int16_t narrow = 0;
        std::memcpy(&narrow, block + i * 2, 2);
        number = narrow;
      }
      if (number == 0) continue;
      if (core::check_program_protect(number, 1) == 0) {
        ++*unprotected;
      } else if (core::check_program_protect(number, 0) == 0) {
        ++*lifted;
      } else {
        ++*locked;
      }
    }
  }
  return core::check_link_after(0);
}

int16_t count_system_folders(uint16_t handle, int16_t* folders) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  *folders = 0;
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::programs

#define KELVO_EXPORTS_HERE_lock_mdi KELVO_PP_PROBE
#include "core/call_exports.h"
#include "programs/calls.def"
