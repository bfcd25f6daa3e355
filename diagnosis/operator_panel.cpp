// The software operator panel: eight general switches with eight-character names and thirteen
// panel signal words, selected by a mask. The switches, names and signals are read from CNC
// tables 129, 130 and 128; switches and signals are written through requests 618 and 617, names
// as the byte parameters 7220 + 8i to 7227 + 8i. Every table lookup checks the directory's count
// first (a table beyond it answers -7).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/parameters.h"

namespace kelvo::diagnosis {
namespace {

static_assert(sizeof(kv_opnl_general) == 6);
static_assert(sizeof(kv_opnl_names) == 76);
static_assert(offsetof(kv_opnl_names, names) == 4);
static_assert(sizeof(kv_opnl_signals) == 30);
static_assert(offsetof(kv_opnl_signals, signals) == 4);

constexpr uint16_t signal_table = 128, switch_table = 129, name_table = 130;
constexpr uint16_t write_signals_request = 617, write_switches_request = 618;
constexpr int switches = 8;
constexpr uint32_t name_length = 8;
constexpr int16_t first_name_parameter = 7220;
constexpr int signal_words = 13;
constexpr int no_signal_byte = 6;     // signal 6 has no byte in table 128
constexpr uint32_t signal_data = 32;  // the 26 bytes of the 13 words, then 6 zeros

uint8_t table_byte(const core::table_directory_entry& e, uint32_t offset) {
  return core::read_space_byte(e.space, e.address + offset);
}

// check_call_entry, then table `index`: 0 with its entry, -7 beyond the directory, 6 absent.
int16_t enter(uint16_t handle, uint16_t index, core::table_directory_entry& e) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return core::check_link_after(core::check_table_entry(index, e));
}

int16_t read_switches(uint16_t handle, int16_t mask, kv_opnl_general* record) {
  core::table_directory_entry e{};
  if (const int16_t rc = enter(handle, switch_table, e); rc != 0) return rc;
  auto word = static_cast<uint16_t>(record->switches);
  for (int i = 0; i < switches; ++i) {
    if ((mask & (1 << i)) == 0) continue;
    word = static_cast<uint16_t>(word & ~(1u << i));
    if (table_byte(e, static_cast<uint32_t>(i)) != 0) word = static_cast<uint16_t>(word | 1u << i);
  }
  record->mask = mask;
  record->switches = word;
  return core::check_link_after(0);
}

int16_t read_names(uint16_t handle, int16_t mask, kv_opnl_names* record) {
  core::table_directory_entry e{};
  if (const int16_t rc = enter(handle, name_table, e); rc != 0) return rc;
  char names[switches][name_length + 1];
  std::memcpy(names, record->names, sizeof names);
  for (int i = 0; i < switches; ++i) {
    if ((mask & (1 << i)) == 0) continue;
    for (uint32_t j = 0; j < name_length; ++j)
      names[i][j] = static_cast<char>(table_byte(e, name_length * static_cast<uint32_t>(i) + j));
    names[i][name_length] = '\0';
  }
  std::memcpy(record->names, names, sizeof names);
  record->mask = mask;
  return core::check_link_after(0);
}

// The table 128 byte of signal k: bytes 0 to 5 for signals 0 to 5, 6 to 11 for 7 to 12.
uint32_t signal_byte(int k) { return static_cast<uint32_t>(k < no_signal_byte ? k : k - 1); }

int16_t read_signals(uint16_t handle, int16_t mask, kv_opnl_signals* record) {
  core::table_directory_entry e{};
  if (const int16_t rc = enter(handle, signal_table, e); rc != 0) return rc;
  uint16_t words[signal_words];
  std::memcpy(words, record->signals, sizeof words);
  for (int k = 0; k < signal_words; ++k)
    if (k != no_signal_byte && (mask & (1 << k)) != 0) words[k] = table_byte(e, signal_byte(k));
  std::memcpy(record->signals, words, sizeof words);
  record->mask = mask;
  return core::check_link_after(0);
}

int16_t write_switches(uint16_t handle, const kv_opnl_general* record) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const uint16_t bits = record->switches;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return core::check_link_after(-6);
  uint32_t remaining = 1;
  const core::request_bytes_filler fill{
      .argument2 = static_cast<uint16_t>(record->mask), .data = &bits, .n = sizeof bits};
  return core::check_link_after(
      core::send_requests_counted(write_switches_request, remaining, fill,
                                  [](int16_t status, uint32_t, uint16_t) { return status; }));
}

int16_t write_signals(uint16_t handle, const kv_opnl_signals* record) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  uint8_t data[signal_data] = {};
  std::memcpy(data, record->signals, sizeof record->signals);
  const auto mask = static_cast<uint16_t>(record->mask);
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return core::check_link_after(-6);
  return core::check_link_after(
      core::send_one_request(write_signals_request, 0, mask, 0, data, sizeof data));
}

// One byte parameter's write record, padded to 8 bytes as the multi-parameter write takes it.
struct name_parameter {
  uint16_t number;
  uint8_t axis;
  uint8_t type;
  uint8_t value;
  uint8_t padding[3];
};
static_assert(sizeof(name_parameter) == 8);

int16_t write_names(uint16_t handle, const kv_opnl_names* record) {
  core::table_directory_entry e{};
  if (const int16_t rc = enter(handle, name_table, e); rc != 0) return rc;
  for (int i = 0; i < switches; ++i) {
    if ((record->mask & (1 << i)) == 0) continue;
    name_parameter params[name_length] = {};
    for (uint32_t j = 0; j < name_length; ++j) {
      params[j].number = static_cast<uint16_t>(
          first_name_parameter + static_cast<int>(name_length) * i + static_cast<int>(j));
      params[j].type = 1;
      params[j].value = static_cast<uint8_t>(record->names[i][j]);
    }
    const int16_t rc = ncdata::write_params_multi(static_cast<int16_t>(sizeof params), params);
    if (rc != 0) return core::check_link_after(rc);
  }
  return core::check_link_after(0);
}

}  // namespace
}  // namespace kelvo::diagnosis

namespace dg = kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_operator_panel KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
