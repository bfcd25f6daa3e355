#include "core/open.h"

#include <cstring>
#include <span>

#include "core/bus.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/handles.h"
#include "core/link.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/parameters.h"
#include "core/paths.h"
#include "core/process.h"

namespace kelvo::core {
namespace {

// A run of directory indexes, first to last.
struct table_range {
  uint16_t first;
  uint16_t last;
};

// The directory tables a path must have (nonzero size word): the first lists by path kind and
// machine type, the second lists by path kind.
constexpr table_range main_first[] = {{0, 0},   {11, 23}, {25, 28}, {34, 34},  {37, 37},
                                      {40, 40}, {49, 82}, {87, 91}, {166, 166}};
constexpr table_range loader_first[] = {{0, 0},   {11, 23}, {25, 28}, {34, 34},  {37, 37},
                                        {40, 40}, {49, 80}, {87, 91}, {166, 166}};
constexpr table_range main_second[] = {{116, 118}, {125, 127}, {132, 166}};
constexpr table_range loader_second[] = {
    {116, 118}, {125, 127}, {132, 134}, {137, 147}, {150, 166}};
constexpr uint16_t non_m_extra_table = 97;  // machine types other than M also need it

constexpr uint16_t count_of(std::span<const table_range> ranges) {
  uint16_t n = 0;
  for (const table_range& r : ranges) n = static_cast<uint16_t>(n + r.last - r.first + 1);
  return n;
}
static_assert(count_of(main_first) == 61 && count_of(loader_first) == 59);
static_assert(count_of(main_second) == 41 && count_of(loader_second) == 37);

constexpr uint16_t option_param = 9968;
constexpr uint16_t second_option_param = 9985;
constexpr uint16_t copied_table_a = 381;
constexpr uint16_t copied_table_b = 382;

// Fields of the system information record read here as the CNC reports them.
constexpr uint32_t info_path_count = 0x12;
constexpr uint32_t info_loader_paths = 0x1c;
constexpr uint16_t info_checked_kind_length = 0x1a;  // from here on the machining kind is checked
constexpr uint16_t option_loader_paths = 0x01;

// PMC directory of a path window.
constexpr uint32_t pmc_directory_count = 0x30;
constexpr uint32_t pmc_directory = 0x34;
constexpr uint16_t pmc_entries_needed = 5;

// The path count as the CNC reports it, 0 or a blank counting as one path, not cut to the
// per-path tables.
uint16_t reported_path_count() {
  if (info_version() < info_path_count + 1) return 1;
  const uint8_t n = read_window_byte(current_system_info_address() + info_path_count);
  return n == 0 || n == ' ' ? 1 : n;
}

// The loader path count as the CNC reports it, not cut to the per-path tables.
uint16_t reported_loader_paths() {
  if ((get_option_flags() & option_loader_paths) == 0) return 0;
  if (info_version() < info_loader_paths + 2) return 0;
  return read_window_word(current_system_info_address() + info_loader_paths);
}

// The paths of the CNC as path 1 reports them: 1 to n, then 5 to 4 + L.
struct cnc_paths {
  uint16_t count = 0;
  uint16_t numbers[max_main_paths + max_loader_paths] = {};
};
cnc_paths paths_of_cnc() {
  cnc_paths list;
  const uint16_t mains = get_path_count();
  for (uint16_t p = 1; p <= mains; ++p) list.numbers[list.count++] = p;
  const uint16_t loaders = get_loader_path_count();
  for (uint16_t i = 0; i < loaders; ++i)
    list.numbers[list.count++] = static_cast<uint16_t>(first_loader_path + i);
  return list;
}

// Path p's window and tables.
void load_path(uint16_t path) {
  set_path_offset(path);
  reload_path_tables();
}

// A record of this series in a form this library reads.
bool version_accepted() {
  if (info_version() >= info_checked_kind_length) {
    const uint16_t kind = get_machining_kind();
    if (kind != 1 && kind != 2) return false;
  }
  return get_cnc_type_code() == two_chars(" Q");
}

// Every listed directory entry of the current window has a nonzero size word; the directory
// must reach past every index listed.
bool tables_present(std::span<const table_range> ranges, uint16_t extra) {
  if (directory_entry_count() < min_directory_entries) return false;
  const uint32_t directory = table_directory_address();
  auto present = [directory](uint16_t index) {
    return read_window_word(directory + 8u * index) != 0;
  };
  for (const table_range& r : ranges)
    for (uint32_t index = r.first; index <= r.last; ++index)
      if (!present(static_cast<uint16_t>(index))) return false;
  return extra == 0 || present(extra);
}

bool config_block_accepted() { return config_block_size() >= min_config_block_size; }

// The PMC directory of the current window, when the path has a PMC: entries 0 and 1 present,
// and at least 5 entries, one less for each of entries 3 and 4 that is absent.
bool pmc_directory_accepted() {
  if (get_pmc_flag() != '1') return true;
  const uint16_t count = read_window_word(pmc_directory_count);
  const uint32_t directory = read_window_long(pmc_directory);
  auto present = [directory](uint16_t n) { return read_window_word(directory + 8u * n) != 0; };
  uint16_t needed = pmc_entries_needed;
  if (!present(3)) --needed;
  if (!present(4)) --needed;
  return count >= needed && present(0) && present(1);
}

struct required_tables {
  std::span<const table_range> ranges;
  uint16_t extra;  // one more index, or 0 for none
};

required_tables first_required_tables(uint16_t path, bool machine_type_m) {
  const uint16_t extra = machine_type_m ? 0 : non_m_extra_table;
  if (path >= first_loader_path) return {loader_first, extra};
  return {main_first, extra};
}

std::span<const table_range> second_required_tables(uint16_t path) {
  if (path >= first_loader_path) return loader_second;
  return main_second;
}

}  // namespace

int16_t open_link() {
  connection* c = current_connection();
  if (check_driver() < 0) return -3;
  const int32_t type = query_board_type();
  if (type < 0) return -3;
  process().board_type = static_cast<uint16_t>(type);
  if (type != 1) {
    if (const int16_t rc = check_link_register(); rc != 0) return rc;
  }
  c->window_space_code = window_space_code();
  if (type != 1) {
    if (const int16_t rc = check_link_ready(); rc != 0) return rc;
    c->session_word = cnc_session_word();
  }
  set_path_number(0);
  return 0;
}

void load_option_flags() {
  connection* c = current_connection();
  uint8_t value = 0;
  c->option_byte = read_param_byte_axis(option_param, 0, value) == 0 ? value : 0;
  value = 0;
  c->second_option_byte = read_param_byte_axis(second_option_param, 0, value) == 0 ? value : 0;
}

// A failed check leaves the connection on whichever window it reached: the open then frees it.
int16_t check_path_tables() {
  if (const int16_t rc = check_link(); rc != 0) return rc;
  connection* c = current_connection();
  set_path_number(1);
  load_path(1);
  if (!version_accepted()) return -7;

  // The per-path tables hold paths 1 to 8 with the loader paths from 5 on: a CNC that reports
  // more, or main paths reaching into the loader paths, cannot be served.
  const uint16_t mains = reported_path_count();
  const uint16_t loaders = reported_loader_paths();
  if (mains > max_main_paths || loaders > max_loader_paths) return -7;
  if (loaders != 0 && mains >= first_loader_path) return -7;

  const cnc_paths list = paths_of_cnc();
  for (uint16_t i = 0; i < list.count; ++i) {
    const uint16_t p = list.numbers[i];
    load_path(p);
    if (!version_accepted()) return -7;
    const required_tables first = first_required_tables(p, get_machine_type() == two_chars(" M"));
    if (!tables_present(first.ranges, first.extra) || !config_block_accepted()) return -7;
  }
  load_path(1);

  load_option_flags();
  c->servo_feedback_present = 1;
  table_directory_entry entry;
  if (get_table_entry(copied_table_a, entry) == 0) {
    std::memcpy(c->table381_entry, &entry, sizeof entry);
    if (get_table_entry(copied_table_b, entry) == 0)
      std::memcpy(c->table382_entry, &entry, sizeof entry);
  }
  c->program_search_hint = 0;
  locate_transfer_area();
  return check_link();
}

int16_t check_table_lists() {
  const cnc_paths list = paths_of_cnc();
  for (uint16_t i = 0; i < list.count; ++i) {
    const uint16_t p = list.numbers[i];
    set_path_offset(p);
    if (!tables_present(second_required_tables(p), 0) || !config_block_accepted()) return -7;
  }
  set_path_offset(current_path());
  return 0;
}

int16_t check_loader_paths() {
  if (const int16_t rc = check_link(); rc != 0) return rc;
  if (!pmc_directory_accepted()) return -7;
  const uint16_t loaders = get_loader_path_count();
  if (loaders != 0) {
    for (uint16_t i = 0; i < loaders; ++i) {
      load_path(static_cast<uint16_t>(first_loader_path + i));
      if (!pmc_directory_accepted()) return -7;
    }
    load_path(1);
  }
  return check_link();
}

int16_t init_cnc() {
  if (load_port_base() < 0) return -3;
  if (const int16_t rc = open_link(); rc != 0) return rc;
  if (const int16_t rc = check_path_tables(); rc != 0) return rc;
  if (const int16_t rc = check_table_lists(); rc != 0) return rc;
  if (const int16_t rc = check_loader_paths(); rc != 0) return rc;
  return 0;
}

void build_open_param_locations(uint8_t node) {
  set_cache_path_switch(&switch_to_path);
  build_param_location_cache(node);
}

}  // namespace kelvo::core
