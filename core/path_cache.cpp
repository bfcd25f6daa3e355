#include "core/path_cache.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "core/connection.h"
#include "core/current.h"
#include "core/handles.h"
#include "core/memory.h"

namespace kelvo::core {
namespace {

constexpr uint8_t cache_nodes = 8;
constexpr uint8_t cache_paths = 8;

// Written only under the handle-table lock, before the node's flag is set; read without a lock
// once it is set, after which they never change.
path_config_entry config_records[cache_nodes][cache_paths];
bool config_loaded[cache_nodes];
table_record_cache table_records[cache_nodes][cache_paths];
bool tables_loaded[cache_nodes];

const table_record_cache empty_record{};

bool valid_path(uint16_t path) { return path >= 1 && path <= cache_paths; }
uint32_t path_window(uint16_t path) { return static_cast<uint32_t>(path - 1) << 16; }

// The information channel's header lies at this offset of the channel header table; its slot
// array field 4 bytes further on.
constexpr uint32_t info_slot_array_field = 0x104;

// One path's system information record and its length (the length word of slot 0 of the
// information channel), read in that path's window.
struct path_info {
  uint32_t record;  // absolute window offset
  uint16_t length;
};

path_info info_of_path(uint16_t path) {
  const uint32_t w = path_window(path);
  const uint32_t field =
      read_window_raw_long(w + window_header::channel_table) + w + info_slot_array_field;
  const uint32_t slot0 = read_window_raw_long(field) + w;
  return {read_window_raw_long(slot0 + 4) + w, read_window_raw_word(slot0)};
}

// A field the record's length does not cover reads as 0, as the system information getters do.
uint16_t info_word(const path_info& info, uint32_t offset) {
  return info.length >= offset + 2 ? read_window_raw_word(info.record + offset) : 0;
}
uint8_t info_byte(const path_info& info, uint32_t offset) {
  return info.length >= offset + 1 ? read_window_raw_byte(info.record + offset) : 0;
}

// The paths of the CNC from path 1's record, with the rules of path selection.
struct path_counts {
  uint16_t paths;
  uint16_t loaders;
};

path_counts counts_of_path1() {
  const path_info info = info_of_path(1);
  const uint8_t n = info_byte(info, 0x12);
  path_counts counts{};
  counts.paths = (n == 0 || n == 0x20) ? 1 : std::min<uint16_t>(n, max_main_paths);
  if ((info_word(info, 0x1a) & 0x01) != 0) {
    counts.loaders = std::min(info_word(info, 0x1c), max_loader_paths);
  }
  return counts;
}

bool slot_taken(uint32_t slot, const path_counts& counts) {
  return slot < counts.paths ||
         (slot >= first_loader_path - 1u && slot < first_loader_path - 1u + counts.loaders);
}

table_directory_entry entry_of(uint16_t path, uint16_t table) {
  table_directory_entry e{};
  copy_table_entry_of_path(path, table + 1u, e);
  return e;
}

void fill_record(uint16_t path, table_record_cache& r) {
  r.directory_count = directory_count_of_path(path);
  r.config_size = config_count_of_path(path);
  for (auto [table, field] : {std::pair{331, &r.table_331},
                              {332, &r.table_332},
                              {17, &r.table_17},
                              {22, &r.table_22},
                              {15, &r.table_15},
                              {26, &r.table_26}}) {
    *field = entry_of(path, static_cast<uint16_t>(table));
  }
  uint32_t word = 0;
  r.config_word_18 = read_config_item_of_path(path, 1, 18, word) != 0 ? word : 0;
  for (auto [table, field] : {std::pair{12, &r.table_12},
                              {14, &r.table_14},
                              {152, &r.table_152},
                              {28, &r.table_28},
                              {139, &r.table_139},
                              {153, &r.table_153},
                              {378, &r.table_378},
                              {163, &r.table_163},
                              {314, &r.table_314},
                              {154, &r.table_154},
                              {155, &r.table_155},
                              {157, &r.table_157},
                              {158, &r.table_158},
                              {160, &r.table_160},
                              {161, &r.table_161},
                              {387, &r.table_387}}) {
    *field = entry_of(path, static_cast<uint16_t>(table));
  }
  for (auto [table, field] : {std::pair{308, &r.table_308},
                              {311, &r.table_311},
                              {313, &r.table_313},
                              {315, &r.table_315},
                              {249, &r.table_249},
                              {250, &r.table_250},
                              {251, &r.table_251},
                              {13, &r.table_13},
                              {414, &r.table_414},
                              {415, &r.table_415},
                              {416, &r.table_416},
                              {426, &r.table_426},
                              {440, &r.table_440},
                              {53, &r.table_53},
                              {51, &r.table_51},
                              {52, &r.table_52},
                              {329, &r.table_329},
                              {445, &r.table_445},
                              {446, &r.table_446},
                              {29, &r.table_29}}) {
    *field = entry_of(path, static_cast<uint16_t>(table));
  }
  // The places in table 23 mean nothing without the table.
  const table_directory_entry modal = entry_of(path, 23);
  if (modal.size != 0 && modal.address != 0) {
    r.modal_program_reference = {2, modal.space, modal.address + 250};
    r.modal_program_position = {4, modal.space, modal.address + 252};
    r.code_ring_start = {r.table_308.size, modal.space,
                         modal.address + (r.table_308.size == 1 ? 256u : 268u)};
  }
}

const connection* current_with_node() {
  const connection* c = current_connection();
  return (c != nullptr && c->node < cache_nodes) ? c : nullptr;
}

const path_config_entry* current_config() {
  const connection* c = current_with_node();
  if (c == nullptr || !valid_path(c->current_path)) return nullptr;
  return &config_records[c->node][c->current_path - 1];
}

}  // namespace

// ----- one path's window -----

uint16_t directory_count_of_path(uint16_t path) {
  if (!valid_path(path)) return 0;
  return read_window_raw_word(path_window(path) + window_header::directory_count);
}

uint16_t config_count_of_path(uint16_t path) {
  if (!valid_path(path)) return 0;
  return read_window_raw_word(path_window(path) + window_header::config_size);
}

int copy_table_entry_of_path(uint16_t path, uint32_t number, table_directory_entry& out) {
  out = {};
  if (!valid_path(path) || number < 1 || number > directory_count_of_path(path)) return 0;
  const uint32_t w = path_window(path);
  const uint32_t at = w + read_window_raw_long(w + window_header::directory) + 8 * (number - 1);
  out.size = read_window_raw_word(at);
  out.space = read_window_raw_word(at + 2);
  out.address = read_window_raw_long(at + 4);
  return 1;
}

int read_config_item_of_path(uint16_t path, uint16_t kind, uint32_t offset, uint32_t& out) {
  if (!valid_path(path)) return 0;
  const uint32_t width = kind == 0 ? 1 : kind == 1 ? 2 : 4;
  if (uint64_t{offset} + width > config_count_of_path(path)) return 0;
  const uint32_t w = path_window(path);
  const uint32_t at = w + read_window_raw_long(w + window_header::config_block) + offset;
  out = width == 1   ? read_window_raw_byte(at)
        : width == 2 ? read_window_raw_word(at)
                     : read_window_raw_long(at);
  return 1;
}

uint32_t system_info_address_of_path(uint16_t path) {
  if (!valid_path(path)) return 0;
  return info_of_path(path).record;
}

// ----- the caches -----

void cache_path_config(uint8_t node) {
  if (node >= cache_nodes || current_connection() == nullptr) return;
  handle_table_guard guard;
  if (config_loaded[node]) return;
  const path_counts counts = counts_of_path1();
  path_config_entry built[cache_paths] = {};
  for (uint32_t slot = 0; slot < cache_paths; ++slot) {
    if (!slot_taken(slot, counts)) continue;
    const path_info info = info_of_path(static_cast<uint16_t>(slot + 1));
    built[slot] = {info_word(info, 0x18), info_word(info, 0x14), info_word(info, 0x02),
                   info_word(info, 0x16)};
  }
  std::copy(std::begin(built), std::end(built), config_records[node]);
  config_loaded[node] = true;
}

void cache_table_records(uint8_t node) {
  if (node >= cache_nodes || current_connection() == nullptr) return;
  handle_table_guard guard;
  if (tables_loaded[node]) return;
  const path_counts counts = counts_of_path1();
  table_record_cache built[cache_paths] = {};
  for (uint32_t slot = 0; slot < cache_paths; ++slot) {
    if (slot_taken(slot, counts)) fill_record(static_cast<uint16_t>(slot + 1), built[slot]);
  }
  std::copy(std::begin(built), std::end(built), table_records[node]);
  tables_loaded[node] = true;
}

void reset_path_caches() {
  handle_table_guard guard;
  for (uint8_t node = 0; node < cache_nodes; ++node) {
    std::fill(std::begin(config_records[node]), std::end(config_records[node]),
              path_config_entry{});
    std::fill(std::begin(table_records[node]), std::end(table_records[node]), table_record_cache{});
    config_loaded[node] = false;
    tables_loaded[node] = false;
  }
}

uint16_t cached_machine_type() {
  const path_config_entry* e = current_config();
  return e != nullptr ? e->machine_type : 0;
}
uint16_t cached_spindle_count() {
  const path_config_entry* e = current_config();
  return e != nullptr ? e->spindle_count : 0;
}
uint16_t cached_max_axes() {
  const path_config_entry* e = current_config();
  return e != nullptr ? e->axis_slots : 0;
}
uint16_t cached_controlled_axes() {
  const path_config_entry* e = current_config();
  return e != nullptr ? e->controlled_axes : 0;
}

const table_record_cache& cached_table_record() {
  const connection* c = current_with_node();
  return cached_table_record_of_path(c != nullptr ? c->current_path : 0);
}

const table_record_cache& cached_table_record_of_path(uint16_t path) {
  const connection* c = current_with_node();
  if (c == nullptr || !valid_path(path)) return empty_record;
  return table_records[c->node][path - 1];
}

}  // namespace kelvo::core
