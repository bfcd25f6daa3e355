#include "sim/dump.h"

#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/current.h"
#include "core/diagnosis_map.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/parameters.h"
#include "core/pmc_window.h"
#include "kelvo32.h"
#include "platform/posix/shared_board.h"
#include "sim/sim_board.h"

namespace kelvo::sim {
namespace {

namespace shared_board = platform::shared_board;

constexpr uint32_t dump_module_handle = 0x10000000;
constexpr uint16_t last_param = 29999;
constexpr uint16_t last_diag = 1349;
constexpr int16_t max_value_axis = 32;

const char* const type_names[] = {"bit", "byte", "word", "long"};

// The values of one parameter or diagnosis datum: its record type and one value per axis or
// spindle (one value when it has a single one).
struct Values {
  uint8_t type = 0;
  bool per_axis = false;
  std::vector<int64_t> values;
};

int64_t value_of(const uint8_t* at, int32_t size) {
  if (size == 1) return at[0];
  if (size == 2) {
    int16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }
  int32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// Reads a number through `read` (a record reader of the library): axis 0 first, then axes 1, 2, ...
// until the reader refuses the axis. False when the number does not exist.
template <class Read>
bool read_values(uint16_t number, Read read, Values& out) {
  uint8_t record[16] = {};
  int32_t left = sizeof record;
  int16_t rc = read(number, 0, record, left);
  if (rc == 0) {
    out.type = record[3];
    out.values.push_back(value_of(record + 4, int32_t{sizeof record} - left - 4));
    return true;
  }
  if (rc != 4) return false;
  out.per_axis = true;
  for (int16_t axis = 1; axis <= max_value_axis; ++axis) {
    left = sizeof record;
    if (read(number, axis, record, left) != 0) break;
    out.type = record[3];
    out.values.push_back(value_of(record + 4, int32_t{sizeof record} - left - 4));
  }
  return !out.values.empty();
}

void print_values(std::FILE* out, uint16_t number, const Values& v, bool parameter) {
  const char* type = parameter && v.type < 4 ? type_names[v.type] : "";
  std::string text;
  for (int64_t value : v.values) {
    char item[32];
    if (parameter && v.type == 0) {
      std::snprintf(item, sizeof item, " 0x%02" PRIX64, value & 0xff);
    } else {
      std::snprintf(item, sizeof item, " %" PRId64, value);
    }
    text += item;
  }
  std::string count;
  if (v.per_axis) count = "[" + std::to_string(v.values.size()) + "]";  // by axis or spindle
  std::fprintf(out, "    %5u%s%s%s:%s\n", unsigned{number}, parameter ? " " : "", type,
               count.c_str(), text.c_str());
}

// The parameters and diagnosis data of the handle's current path.
void dump_numbers(std::FILE* out, uint16_t h) {
  core::frame("kelvo-sim dump", h, [&]() -> int16_t {
    std::fprintf(out, "  parameters:\n");
    for (uint32_t n = 0; n <= last_param; ++n) {
      Values v;
      if (read_values(static_cast<uint16_t>(n), core::read_param_to_record, v))
        print_values(out, static_cast<uint16_t>(n), v, true);
    }
    std::fprintf(out, "  diagnosis:\n");
    for (uint32_t n = 0; n <= last_diag; ++n) {
      Values v;
      if (read_values(static_cast<uint16_t>(n), core::read_diag_to_record, v))
        print_values(out, static_cast<uint16_t>(n), v, false);
    }
    return 0;
  });
}

// The PMC areas of the handle's current path, with their bytes that are not zero, 16 a line.
void dump_pmc(std::FILE* out, uint16_t h) {
  std::vector<core::pmc_area> areas;
  core::frame("kelvo-sim dump", h, [&]() -> int16_t {
    const core::connection* c = core::current_connection();
    areas.assign(c->pmc_areas, c->pmc_areas + c->pmc_area_count);
    return 0;
  });
  std::fprintf(out, "  PMC:\n");
  for (const core::pmc_area& a : areas) {
    const char* letters = core::pmc_address_letters;
    const char* at = std::strchr(letters, a.letter);
    if (at == nullptr || a.count == 0) continue;
    const auto type = static_cast<int16_t>(at - letters);
    std::vector<uint8_t> record(8 + a.count);
    const uint16_t last = static_cast<uint16_t>(a.first + a.count - 1);
    const int16_t rc = pmc_rdpmcrng(h, type, 0, a.first, last, static_cast<uint16_t>(record.size()),
                                    record.data());
    std::fprintf(out, "    %c%u-%c%u%s", a.letter, unsigned{a.first}, a.letter, unsigned{last},
                 (a.flags & core::pmc_read_only) != 0 ? " (read-only)" : "");
    if (rc != 0) {
      std::fprintf(out, ": read answers %d\n", rc);
      continue;
    }
    std::fprintf(out, "\n");
    for (uint32_t row = 0; row < a.count; row += 16) {
      const uint32_t n = std::min<uint32_t>(16, a.count - row);
      bool any = false;
      for (uint32_t i = 0; i < n; ++i) any = any || record[8 + row + i] != 0;
      if (!any) continue;
      std::fprintf(out, "      %c%-5u", a.letter, unsigned(a.first + row));
      for (uint32_t i = 0; i < n; ++i) std::fprintf(out, " %02X", record[8 + row + i]);
      std::fprintf(out, "\n");
    }
  }
}

void dump_board(std::FILE* out, shared_board::SharedBoard& board, uint8_t node) {
  uint16_t link = 0, code = 0, status = 0;
  board.read(node, board_registers, link_register_addr, &link, sizeof link);
  board.read(node, board_area, window_space_code_word, &code, sizeof code);
  board.read(node, board_area, (uint32_t{code} << 4) + 4, &status, sizeof status);
  std::fprintf(out, "node %u: link %s, CNC %s, board error %s, status word 0x%04X\n",
               unsigned{node}, (link & link_up_bit) != 0 ? "up" : "down",
               (link & cnc_ready_bit) != 0 ? "ready" : "not ready",
               (link & board_error_bit) != 0 ? "pending" : "none", status);
}

// Whether the node's memory holds a CNC (a path window with a table directory).
bool has_cnc(shared_board::SharedBoard& board, uint8_t node) {
  uint16_t count = 0;
  board.read(node, window_space, window_base + 0x1c, &count, sizeof count);
  return count != 0;
}

}  // namespace

int dump_simulator(std::FILE* out) {
  std::unique_ptr<shared_board::SharedBoard> board = shared_board::SharedBoard::open();
  if (board == nullptr) {
    std::fprintf(stderr, "kelvo-sim: no simulator serves %s\n",
                 shared_board::SharedBoard::shm_name().c_str());
    return 1;
  }
  std::fprintf(out, "board type %u\n",
               unsigned{std::atomic_ref<uint32_t>(board->head().board_type).load()});
  std::vector<uint8_t> nodes;
  for (uint8_t node = 0; node < node_count; ++node) {
    if (!has_cnc(*board, node)) continue;
    nodes.push_back(node);
  }
  if (core::process_attach(dump_module_handle) != 1) {
    std::fprintf(stderr, "kelvo-sim: the library does not load\n");
    return 1;
  }
  for (uint8_t node : nodes) {
    dump_board(out, *board, node);
    uint16_t h = 0;
    const int16_t rc = cnc_allclibhndl2(node, &h);
    if (rc != 0) {
      std::fprintf(out, "  no handle: the open answers %d\n", rc);
      continue;
    }
    int16_t current = 0, highest = 0;
    cnc_getpath(h, &current, &highest);
    for (int16_t p = 1; p <= highest; ++p) {
      if (cnc_setpath(h, p) != 0) continue;
      std::fprintf(out, " path %d\n", p);
      dump_numbers(out, h);
      if (p == 1 || p >= 5) dump_pmc(out, h);  // paths 2 to 4 use path 1's PMC
    }
    cnc_freelibhndl(h);
  }
  core::process_detach();
  return 0;
}

}  // namespace kelvo::sim
