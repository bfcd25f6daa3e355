// System identity and configuration: cnc_sysinfo, cnc_statinfo, cnc_statinfo2, cnc_sysconfig,
// cnc_rdsyssoft, cnc_rdsyssoft2, cnc_rdmdlconfig, cnc_rdmdlconfig2, cnc_getcncmodel,
// cnc_rdcncid, cnc_chkversion and cnc_rdnspdl.
#include "state/identity.h"

#include <algorithm>
#include <cstring>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/rings.h"
#include "state/common.h"

namespace kelvo::state {
namespace {

static_assert(sizeof(kv_sysinfo) == 18);
static_assert(sizeof(kv_statinfo) == 18);
static_assert(sizeof(kv_statinfo2) == 26);
static_assert(sizeof(kv_sysconfig) == 402);
static_assert(sizeof(kv_syssoft) == 548);
static_assert(sizeof(kv_syssoft2) == 748);
static_assert(sizeof(kv_mdlconfig) == 184);

using core::table_directory_entry;

constexpr uint16_t status_table = 28;
constexpr uint16_t status_flag_table = 369;
constexpr uint16_t status_code_table = 501;
constexpr uint16_t version_table = 504;
constexpr uint16_t module_id_table = 140;
constexpr uint16_t module_text_table = 141;
constexpr uint16_t module_config_table = 142;
constexpr uint16_t slot_table = 145;
constexpr uint16_t cnc_id_request = 772;
constexpr uint8_t end_of_list = 0xff;

// Offsets in the system areas.
constexpr uint32_t area_flags = 3680;  // bit 0: software texts offered; bits 6, 7: lists
constexpr uint32_t area_system_code = 3681;
constexpr uint32_t area_system_texts = 3456;  // in the CNC-wide area
constexpr uint32_t area_software = 3684;
constexpr uint32_t area_pairs = 3756;
constexpr uint32_t area_path_texts = 3556;
constexpr uint32_t area_list_pointer = 8168;
constexpr uint32_t area_second_list = 5576;
constexpr uint32_t area_model = 0x400;

bool unknown(const table_directory_entry& area) {
  return area.space == core::unknown_area_space || area.address == core::unknown_area_address;
}

// A four-character text and its zero byte: five zero bytes, then the four characters over them
// unless the CNC holds none there (0 or 0xffffffff).
void short_text(char* field, uint32_t value) {
  std::memset(field, 0, 5);
  if (value != 0 && value != 0xffffffff) core::put_field(field, 0, value);
}
void stored_text(char* field, uint32_t value) {
  core::put_field(field, 0, value);
  field[4] = 0;
}

// The ID word of a slot code in the module ID table (second words from 0x40 on).
uint16_t module_id(const table_directory_entry& ids, uint8_t code, uint32_t base) {
  const uint32_t offset = base + ((code & 0x80) != 0 ? 0x20u : 0u) + 2u * (code & 0x0f);
  return table_word(ids, offset);
}

// The module position of each listed slot; 0xff at the first unlisted one, 0 after it.
template <class Find>
void module_positions(const uint8_t* codes, uint8_t* positions, Find find) {
  std::memset(positions, 0, KV_MODULE_SLOTS);
  for (uint32_t i = 0; i < KV_MODULE_SLOTS; ++i) {
    if (codes[i] == end_of_list) {
      positions[i] = end_of_list;
      return;
    }
    positions[i] = find(codes[i]);
  }
}

void module_ids(const table_directory_entry& ids, const uint8_t* codes, uint16_t* out,
                uint32_t base) {
  for (uint32_t i = 0; i < KV_MODULE_SLOTS; ++i) out[i] = 0xffff;
  for (uint32_t i = 0; i < KV_MODULE_SLOTS && codes[i] != end_of_list; ++i)
    out[i] = module_id(ids, codes[i], base);
}

// Series and version texts of the modules until the first position 0xff.
template <class Store>
void module_texts(const table_directory_entry& texts, const uint8_t* positions, char (*series)[5],
                  char (*version)[5], Store store) {
  std::memset(series, 0, KV_MODULE_SLOTS * 5);
  std::memset(version, 0, KV_MODULE_SLOTS * 5);
  for (uint32_t i = 0; i < KV_MODULE_SLOTS && positions[i] != end_of_list; ++i) {
    uint32_t text[2];  // the module's series and version, next to each other in its entry
    table_bytes(texts, 48u * positions[i], text, sizeof text);
    store(series[i], text[0]);
    store(version[i], text[1]);
  }
}

// ----- cnc_sysinfo, cnc_statinfo, cnc_statinfo2 -----

int16_t read_system_info(kv_sysinfo* r) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  r->option_flags = core::get_option_flags();
  r->max_axes = core::get_max_axes();
  core::put_field(r->cnc_type, 0, core::get_cnc_type_code());
  core::put_field(r->machine_type, 0, core::get_machine_type_word());
  core::put_field(r->series, 0, core::get_series_code());
  core::put_field(r->version, 0, core::get_version_code());
  core::put_field(r->axes, 0, core::get_axes_text());
  return core::check_link_exit(0);
}

// flag and the seven status words of both status records.
int16_t read_status_record(uint16_t* flag, uint16_t* status) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  table_directory_entry e{};
  if (core::get_table_entry(status_flag_table, e) == 0 && e.size != 0) *flag = table_byte(e, 0) & 1;
  for (uint32_t n = 0; n < 7; ++n) status[n] = read_status_byte(n);
  return core::check_link_exit(0);
}

int16_t read_status_ext(kv_statinfo2* r) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  r->zero_a[0] = r->zero_a[1] = r->code = r->zero_b = 0;
  table_directory_entry e{};
  if (core::get_table_entry(status_code_table, e) == 0 && e.size != 0) {
    static constexpr uint16_t codes[8] = {0, 3, 1, 0, 2, 0, 0, 0};
    r->code = codes[table_byte(e, 0) & 7];
  }
  return core::check_link_exit(0);
}

// ----- cnc_rdsyssoft, cnc_rdsyssoft2 -----

// The second text of tables 143 and 144: a short text, or a version word shown as "00" and its
// two characters.
void version_form(char* field, const table_directory_entry& e) {
  if ((core::get_option_flags() & 0x02) != 0) {
    short_text(field, table_long(e, 4));
    return;
  }
  std::memset(field, 0, 5);
  const uint16_t word = table_word(e, 4);
  if (word == 0 || word == 0xffff) return;
  if (word == 0x2020) {
    std::memcpy(field, "    ", 4);
  } else {
    field[0] = field[1] = '0';
    core::put_field(field, 2, word);
  }
}

int16_t read_system_software(uint16_t handle, kv_syssoft* r) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  table_directory_entry path_area{}, cnc_area{};
  core::locate_system_area_of_path(path_area);
  if (unknown(path_area)) return KV_VERSION;
  const auto area_byte = [&](uint32_t at) {
    return core::read_space_byte(path_area.space, path_area.address + at);
  };
  const auto area_long = [&](const table_directory_entry& a, uint32_t at) {
    return core::read_space_long(a.space, a.address + at);
  };
  if ((area_byte(area_flags) & 1) == 0) return KV_VERSION;
  // The module slots are searched in the CNC-wide area: a CNC type without one has nothing to
  // search (and no address to read the system texts at).
  core::locate_system_area(cnc_area);
  if (unknown(cnc_area)) return KV_VERSION;

  if (const int16_t rc = read_slot_table(r->slot_codes); rc != 0) return rc;
  module_positions(r->slot_codes, r->module_positions, core::find_module_slot);
  table_directory_entry ids{};
  std::memset(r->first_ids, 0xff, sizeof r->first_ids);
  if (const int16_t rc = core::check_table_entry(module_id_table, ids); rc != 0) return rc;
  module_ids(ids, r->slot_codes, r->first_ids, 0);
  if (const int16_t rc = read_module_ids(r->slot_codes, r->second_ids); rc != 0) return rc;
  table_directory_entry texts{};
  std::memset(r->series, 0, sizeof r->series);
  if (const int16_t rc = core::check_table_entry(module_text_table, texts); rc != 0) return rc;
  module_texts(texts, r->module_positions, r->series, r->version, stored_text);

  r->system_code = area_byte(area_system_code);
  short_text(r->system_texts[0], area_long(cnc_area, area_system_texts));
  short_text(r->system_texts[1], area_long(cnc_area, area_system_texts + 4));
  std::memset(r->table150_texts, 0, sizeof r->table150_texts);
  std::memset(r->table143_texts, 0, sizeof r->table143_texts);
  std::memset(r->table144_texts, 0, sizeof r->table144_texts);
  table_directory_entry e{};
  if (core::check_table_entry(150, e) == 0) {
    short_text(r->table150_texts[0], table_long(e, 0));
    short_text(r->table150_texts[1], table_long(e, 4));
  }
  if (core::check_table_entry(143, e) == 0) {
    short_text(r->table143_texts[0], table_long(e, 0));
    version_form(r->table143_texts[1], e);
  }
  if (core::check_table_entry(144, e) == 0) {
    short_text(r->table144_texts[0], table_long(e, 0));
    version_form(r->table144_texts[1], e);
  }
  for (uint32_t i = 0; i < 18; ++i)
    short_text(r->software[i], area_long(path_area, area_software + 4 * i));
  for (uint32_t i = 0; i < 15; ++i) {
    short_text(r->software_pairs[i][0], area_long(path_area, area_pairs + 8 * i));
    short_text(r->software_pairs[i][1], area_long(path_area, area_pairs + 8 * i + 4));
  }
  short_text(r->path_texts[0], area_long(path_area, area_path_texts));
  short_text(r->path_texts[1], area_long(path_area, area_path_texts + 4));
  return core::check_link_exit(0);
}

int16_t read_system_software2(uint16_t handle, kv_syssoft2* r) {
  if (const int16_t rc = read_system_software(handle, &r->soft); rc != 0) return rc;
  std::memset(r->first_list, 0, sizeof r->first_list);
  std::memset(r->second_list, 0, sizeof r->second_list);
  table_directory_entry area{};
  core::locate_system_area_of_path(area);
  if (unknown(area)) return KV_VERSION;
  const uint8_t flags = core::read_space_byte(area.space, area.address + area_flags);
  const auto pairs = [](char(*list)[2][5], uint16_t space, uint32_t at) {
    for (uint32_t i = 0; i < 10; ++i) {
      short_text(list[i][0], core::read_space_long(space, at + 8 * i));
      short_text(list[i][1], core::read_space_long(space, at + 8 * i + 4));
    }
  };
  if ((flags & 0x40) != 0) {
    const uint32_t p = core::read_space_long(area.space, area.address + area_list_pointer);
    const auto space = static_cast<uint16_t>((p >> 24) & 0x0f);
    const uint32_t address = (((p >> 4) & 0x3000000) | (p & 0xffffff)) + 24;
    pairs(r->first_list, space, address);
  }
  if ((flags & 0x80) != 0) pairs(r->second_list, area.space, area.address + area_second_list);
  return core::check_link_exit(0);
}

// ----- cnc_rdmdlconfig, cnc_rdmdlconfig2 -----

struct word_source {
  uint8_t word;  // record word index
  uint8_t byte;  // module configuration byte
};
constexpr word_source path1_words[] = {{0, 0}, {1, 1}, {2, 2},  {3, 3}, {4, 4},
                                       {5, 5}, {6, 6}, {7, 57}, {9, 7}, {10, 8}};
constexpr word_source path2_words[] = {{0, 15}, {1, 16}, {2, 17},  {5, 18}, {6, 19},
                                       {7, 61}, {9, 20}, {10, 21}, {11, 22}};
constexpr word_source path5_words[] = {{0, 49}, {1, 50}, {3, 51}, {5, 52}, {6, 53}};

int16_t read_module_config(uint16_t handle, kv_mdlconfig* r) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(module_config_table, e); rc != 0) return rc;
  std::memset(r->words, 0xff, sizeof r->words);
  const auto set = [&](uint32_t word, uint32_t byte) {
    r->words[word] = static_cast<int8_t>(table_byte(e, byte));
  };
  const auto set_all = [&](const auto& list) {
    for (const word_source& w : list) set(w.word, w.byte);
  };
  switch (core::current_connection()->current_path) {
    case 1:
      set_all(path1_words);
      break;
    case 2:
      set_all(path2_words);
      break;
    case 5:
      set_all(path5_words);
      break;
    default:
      break;
  }
  // Words 24 to 29 from bytes 9 to 14, 30 to 39 from 23 to 32, 40 to 49 from 39 to 48.
  for (uint32_t i = 0; i < 6; ++i) set(24 + i, 9 + i);
  for (uint32_t i = 0; i < 10; ++i) set(30 + i, 23 + i);
  for (uint32_t i = 0; i < 10; ++i) set(40 + i, 39 + i);
  for (uint32_t i = 0; i < 3; ++i) {
    set(50 + i, 54 + i);
    set(53 + i, 58 + i);
    set(56 + i, 62 + i);
  }
  return core::check_link_exit(0);
}

int16_t copy_module_config_table(uint16_t handle, uint8_t* out) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  table_directory_entry e{};
  if (core::get_table_entry(module_config_table, e) != 0) return KV_VERSION;
  // The caller's buffer has no length: the copy stops at the documented maximum whatever size
  // the CNC's directory states.
  table_bytes(e, 0, out, std::min<uint32_t>(e.size, KV_MDLCONFIG_MAX));
  return core::check_link_exit(0);
}

// ----- cnc_getcncmodel, cnc_rdcncid, cnc_chkversion -----

int16_t read_cnc_model(uint16_t handle, uint16_t* model) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  table_directory_entry area{};
  core::locate_system_area(area);
  if (unknown(area)) return KV_VERSION;  // no address to read the model at
  *model = core::read_space_byte(area.space, area.address + area_model) & 0x0f;
  return core::check_link_exit(0);
}

int16_t read_cnc_id(uint16_t handle, uint32_t* id) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  if (core::take_lock(core::request_channel) != 0) return KV_LOCK_HELD;
  int16_t result;
  {
    core::code_lock held(core::request_channel);
    auto build = [](uint16_t code, uint32_t slot, int32_t& item) {
      core::fill_request_12(slot, code, 0, 0, 0, nullptr, 0);
      core::write_window_word(core::slot_buffer(slot) + 2, 1);  // path 1 whatever is current
      ++item;
      return int16_t{0};
    };
    auto read = [id](uint32_t buffer, uint16_t) {
      for (uint32_t i = 0; i < 4; ++i)
        id[i] = core::read_window_long(buffer + sizeof(core::response_header) + 4 * i);
      return int16_t{0};
    };
    result = core::send_read_requests(cnc_id_request, 0, 0, build, read);
  }
  return core::check_link_exit(result);
}

int16_t read_version_word(uint16_t handle, uint32_t* version) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(version_table, e); rc != 0) return rc;
  *version = table_long(e, 0);
  return core::check_link_exit(0);
}

}  // namespace

uint8_t read_status_byte(uint32_t n) {
  const table_directory_entry e = core::table_entry(status_table);
  return core::bus_read_byte(e.space, e.address + n);
}

int16_t read_slot_table(uint8_t* codes) {
  table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(slot_table, e); rc != 0) return rc;
  table_bytes(e, 0, codes, KV_MODULE_SLOTS);
  return 0;
}

int16_t read_module_ids(const uint8_t* codes, uint16_t* ids) {
  for (uint32_t i = 0; i < KV_MODULE_SLOTS; ++i) ids[i] = 0xffff;
  table_directory_entry e{};
  if (const int16_t rc = core::check_table_entry(module_id_table, e); rc != 0) return rc;
  module_ids(e, codes, ids, 0x40);
  return 0;
}

int16_t read_spindle_count(uint16_t handle, uint16_t* count) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  *count = core::get_spindle_count();
  return core::check_link_exit(0);
}

int16_t read_system_config(kv_sysconfig* r) {
  if (const int16_t rc = core::check_link_entry(); rc != 0) return rc;
  const core::config_area area = core::locate_config_area();
  if (area.address == core::unknown_area_address) return KV_VERSION;
  table_bytes(core::table_entry(slot_table), 0, r->slot_codes, KV_MODULE_SLOTS);
  module_positions(r->slot_codes, r->module_positions,
                   [](uint8_t code) { return static_cast<uint8_t>(core::find_config_slot(code)); });
  const table_directory_entry ids = core::table_entry(module_id_table);
  module_ids(ids, r->slot_codes, r->first_ids, 0);
  module_ids(ids, r->slot_codes, r->second_ids, 0x40);
  module_texts(core::table_entry(module_text_table), r->module_positions, r->series, r->version,
               stored_text);
  table_bytes(core::table_entry(146), 0, r->table146, 2);
  if (core::get_path_count() > 1) table_bytes(core::table_entry(147), 0, r->table147, 2);
  table_bytes(core::table_entry(150), 0, r->table150, 8);
  table_bytes(core::table_entry(143), 0, r->table143, 6);
  table_bytes(core::table_entry(144), 0, r->table144, 6);
  table_bytes(core::table_entry(151), 0, r->table151, 7);
  table_bytes(core::table_entry(148), 0, r->table148, 6);
  table_bytes(core::table_entry(149), 0, r->table149, 6);
  // Bytes 0 to 32 and 39 to 48 of the module configuration, each widened with its sign.
  const table_directory_entry config = core::table_entry(module_config_table);
  int8_t bytes[43];
  table_bytes(config, 0, bytes, 33);
  table_bytes(config, 39, bytes + 33, 10);
  for (uint32_t i = 0; i < 43; ++i) r->module_config[i] = bytes[i];
  return core::check_link_exit(0);
}

}  // namespace kelvo::state

using kelvo::core::frame;
namespace st = kelvo::state;

static int16_t cnc_statinfo2_worker([[maybe_unused]] uint16_t handle, kv_statinfo2* info) {
  const int16_t rc = st::read_status_record(&info->flag, info->status);
  return rc != 0 ? rc : st::read_status_ext(info);
}

#define KELVO_EXPORTS_HERE_identity KELVO_PP_PROBE
#include "core/call_exports.h"
#include "state/calls.def"
