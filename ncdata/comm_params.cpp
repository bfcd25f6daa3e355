// Communication parameters: cnc_rdcomparam gathers the settings of tables 210 to 223 into one
// record; cnc_wrcomparam sends such a record to the CNC as request 628.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "kelvo32.h"

namespace kelvo::ncdata {
namespace {

constexpr uint16_t write_comm_request = 628;
constexpr uint16_t first_table = 210, last_table = 223;
constexpr uint32_t text_limit = 64;

static_assert(sizeof(kv_comm_param) == 168);
static_assert(offsetof(kv_comm_param, text2) == 0x42);
static_assert(offsetof(kv_comm_param, values) == 0x84);
static_assert(offsetof(kv_comm_param, words) == 0x9c);
static_assert(offsetof(kv_comm_param, longs) == 0xa0);

core::table_directory_entry entry(uint16_t n) {
  core::table_directory_entry e{};
  core::get_table_entry(n, e);
  return e;
}
uint16_t word_of(uint16_t n) {
  const auto e = entry(n);
  return core::read_space_word(e.space, e.address);
}
uint32_t long_of(uint16_t n, uint32_t offset = 0) {
  const auto e = entry(n);
  return core::read_space_long(e.space, e.address + offset);
}
// At most 64 characters up to the CNC's NUL, then a NUL. The text is read in aligned pieces of
// up to four bytes, up to the piece that holds the NUL; the bytes after the NUL stay the caller's.
void text_of(uint16_t n, char* out) {
  const auto e = entry(n);
  uint32_t i = 0;
  while (i < text_limit) {
    char got[4];
    const uint32_t piece = std::min(4 - (e.address + i) % 4, text_limit - i);
    core::read_space_block(e.space, e.address + i, got, piece);
    for (uint32_t k = 0; k < piece; ++k, ++i)
      if ((out[i] = got[k]) == '\0') return;
  }
  out[i] = '\0';
}

int16_t read_comm_params(kv_comm_param* record) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  core::table_directory_entry e{};
  if (core::check_table_entry(last_table, e) == -7) return core::check_link_exit(-7);
  for (uint16_t n = last_table; n >= first_table; --n)
    if (core::table_present(n) != 0) return core::check_link_exit(6);
  kv_comm_param r{};
  std::memcpy(&r, record, sizeof r);  // the padding after each text stays as the caller had it
  text_of(210, r.text1);
  text_of(211, r.text2);
  for (uint16_t k = 0; k < 3; ++k)
    r.values[k] = uint32_t{word_of(static_cast<uint16_t>(212 + 2 * k))} << 16 |
                  word_of(static_cast<uint16_t>(213 + 2 * k));
  r.values[3] = long_of(218);
  r.values[4] = long_of(219);
  r.values[5] = long_of(219, 4);
  r.words[0] = word_of(220);
  r.words[1] = word_of(221);
  r.longs[0] = long_of(222);
  r.longs[1] = long_of(223);
  const int16_t result = core::check_link_exit(0);
  if (result == 0) *record = r;
  return result;
}

// The record goes out from a private copy whose texts end within their fields; the caller's
// record is never changed. A slot too small for the whole record refuses with 2 rather than
// sending a cut record.
int16_t write_comm_params(const kv_comm_param* record) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return core::check_link_exit(-6);
  if (core::request_room(12) < sizeof(kv_comm_param)) return core::check_link_exit(2);
  kv_comm_param copy = *record;
  copy.text1[text_limit] = '\0';
  copy.text2[text_limit] = '\0';
  uint32_t slot = 0;
  int16_t result = core::current_request_slot(slot);
  if (result == 0) {
    core::fill_request_12(slot, write_comm_request, 0, 0, 0, &copy, sizeof copy);
    result = core::post_and_wait(write_comm_request, true);
  }
  return core::check_link_exit(result);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::frame;
namespace nc = kelvo::ncdata;

static int16_t cnc_rdcomparam_worker([[maybe_unused]] uint16_t handle, kv_comm_param* record) {
  if (const int16_t rc = kelvo::core::check_option_flag(); rc != 0) return rc;
  return nc::read_comm_params(record);
}

static int16_t cnc_wrcomparam_worker([[maybe_unused]] uint16_t handle,
                                     const kv_comm_param* record) {
  if (const int16_t rc = kelvo::core::check_option_flag(); rc != 0) return rc;
  return nc::write_comm_params(record);
}

#define KELVO_EXPORTS_HERE_comm_params KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
