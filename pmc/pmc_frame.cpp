#include "pmc/pmc_frame.h"

#include <algorithm>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/paths.h"
#include "core/pmc_area.h"
#include "pmc/pmc_state.h"

namespace kelvo::pmc {
namespace {

constexpr uint16_t pmc_host_path = 1;  // the window that holds the PMC of paths 1 to 4
constexpr uint16_t last_shared_path = 4;
constexpr uint64_t address_end = uint64_t{1} << 32;

static_assert(sizeof(kv_pmc_area_entry) == 6);
static_assert(sizeof(kv_pmc_area_info) == 2 + 6 * core::pmc_area_limit);
static_assert(KV_PMC_MAX_AREAS == core::pmc_area_limit);

}  // namespace

pmc_path_switch::pmc_path_switch() : c_(core::current_connection()) {
  if (c_ == nullptr) return;
  if (c_->current_path <= pmc_host_path || c_->current_path > last_shared_path) return;
  pmc_state& state = pmc_of(*c_);
  if (state.path_switched != 0) return;  // a worker around this one switched already
  // The guard is made first: a link error raised by the reads below unwinds through it and
  // leaves the connection as it was (the flag is set only once the switch is complete).
  restore_.emplace(c_);
  core::set_path_offset(pmc_host_path);
  core::reload_path_tables();
  core::set_pmc_window_offset(pmc_host_path);
  core::load_pmc_map(pmc_host_path);
  state.path_switched = 1;
}

pmc_path_switch::~pmc_path_switch() {
  if (!restore_) return;
  restore_->restore();  // reads nothing of the CNC
  pmc_of(*c_).path_switched = 0;
}

// ----- detail words -----

void set_pmc_detail(uint16_t number, uint16_t data) {
  if (core::connection* c = core::current_connection()) {
    c->pmc_detail_words[0] = number;
    c->pmc_detail_words[1] = data;
  }
}

void clear_pmc_detail() { set_pmc_detail(0, 0); }

kv_pmc_detail_error pmc_detail() {
  const core::connection* c = core::current_connection();
  if (c == nullptr) return {};
  return {static_cast<int16_t>(c->pmc_detail_words[0]),
          static_cast<int16_t>(c->pmc_detail_words[1])};
}

// ----- keep memory -----

int16_t check_keep_memory_range(uint32_t start, uint32_t length, keep_memory_run& run) {
  const core::connection* c = core::current_connection();
  if (c == nullptr || c->keep_memory_size == 0) return 6;
  const uint64_t size = c->keep_memory_size;
  const uint64_t first = uint64_t{c->keep_memory_address} + start;
  if (start >= size || first >= address_end) return 3;
  if (length == 0 || uint64_t{start} + length > size || first + length > address_end) return 2;
  run = {c->keep_memory_space, static_cast<uint32_t>(first)};
  return 0;
}

// ----- area information -----

int16_t read_pmc_area_info(int16_t type, kv_pmc_area_info* info) {
  return on_pmc_path([&]() -> int16_t {
    if (type < -1 || type >= static_cast<int16_t>(core::pmc_address_type_count)) return 4;
    const core::connection* c = core::current_connection();
    const uint16_t count = std::min(c->pmc_area_count, core::pmc_area_limit);
    const uint16_t first_type = type < 0 ? 0 : static_cast<uint16_t>(type);
    const uint16_t last_type = type < 0 ? core::pmc_address_type_count - 1 : first_type;
    kv_pmc_area_info out{};
    uint16_t n = 0;
    for (uint16_t t = first_type; t <= last_type; ++t) {
      const auto letter = static_cast<uint8_t>(core::pmc_letter_of(t));
      for (uint16_t i = 0; i < count && n < core::pmc_area_limit; ++i) {
        const core::pmc_area& a = c->pmc_areas[i];
        if (a.letter != letter) continue;
        const uint16_t last =
            a.count == 0 ? 0 : static_cast<uint16_t>(uint32_t{a.first} + a.count - 1);
        out.areas[n++] = {a.letter, a.flags, a.first, last};
      }
    }
    out.count = n;
    std::memcpy(info, &out, sizeof(out.count) + sizeof(kv_pmc_area_entry) * n);
    return 0;
  });
}

}  // namespace kelvo::pmc
