/*
 * Prints what another process's simulator holds, read through its shared-memory board.
 * dump_simulator opens the board, picks the nodes whose window has a table directory and gives
 * each a BusMemory over SharedPages, so CncPath can walk that memory like a CNC's own. For each
 * path the numbers come first, then the PMC bytes. values_at reads a datum and print_values
 * formats it, so the raw reading and the layout of the text can change apart from each other.
 */
#include "sim/dump.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/shared_board.h"
#include "sim/cnc_layout.h"
#include "sim/cnc_reader.h"
#include "sim/sim_board.h"

namespace kelvo::sim {
namespace {

namespace shared_board = platform::shared_board;

// Indexed by the type bits of a parameter's attribute, so the order is fixed: 0 is a bit, 2 a
// word, 3 a long.
const char* const type_names[] = {"bit", "byte", "word", "long"};

// A node's pages in the shared-memory board, read as they are: the dump makes no page.
class SharedPages : public PageStore {
 public:
  // Keeps a reference, so the board must outlive the BusMemory that owns this store.
  SharedPages(shared_board::SharedBoard& shared, uint8_t node) : shared_(shared), node_(node) {}
  uint8_t* page(uint8_t space, uint32_t page_number, bool) override {
    return shared_.page(node_, space, page_number, false);
  }

 private:
  shared_board::SharedBoard& shared_;
  uint8_t node_;
};

// The values of one parameter or diagnosis datum as the CNC holds them.
struct Values {
  uint8_t type = 0;
  bool several = false;  // by axis or spindle
  std::vector<int64_t> values;
};

// Steps from the first address by the stride: first 0x100, stride 4 and count 3 read 0x100, 0x104
// and 0x108. A count of 0 gives an empty list.
Values values_at(const BusMemory& mem, const ValuePlace& p, bool diagnosis) {
  namespace attr = index_attribute;
  Values v;
  v.type = static_cast<uint8_t>(p.attribute & attr::type_mask);
  v.several = (p.attribute & (attr::per_axis | attr::per_spindle)) != 0;
  // A diagnosis datum may stand for one bit of its byte. A parameter of type 0 keeps the whole
  // byte, which print_values shows in hex.
  const bool single_bit = diagnosis && v.type == 0 && (p.attribute & attr::single_bit) != 0;
  for (uint32_t i = 0; i < p.count; ++i) {
    const uint32_t at = p.first + i * p.stride;
    int64_t value = 0;
    switch (index_value_size(v.type)) {
      case 1:
        // Bytes stay unsigned, so 0xFF reads as 255; the casts below give words and longs their
        // sign, so a word 0xFFFF reads as -1.
        value = mem.peek8(p.space, at);
        break;
      case 2:
        value = static_cast<int16_t>(mem.peek16(p.space, at));
        break;
      default:
        value = static_cast<int32_t>(mem.peek32(p.space, at));
        break;
    }
    if (single_bit) {
      // With bit number 3, a byte 0x28 gives (0x28 >> 3) & 1 = 1.
      value = (value >> ((p.attribute & attr::bit_number_mask) >> attr::bit_number_shift)) & 1;
    }
    v.values.push_back(value);
  }
  return v;
}

// Makes one line per datum: a parameter 3741 of type long holding 12000 prints as "3741 long:
// 12000". Data by axis or spindle carry their count in brackets, such as [3], even when it is 1;
// diagnosis data show no type.
void print_values(std::FILE* out, uint16_t number, const Values& v, bool parameter) {
  const char* type = parameter ? type_names[v.type] : "";
  std::string text;
  for (int64_t value : v.values) {
    // The longest item is a space, a sign and 19 digits, 22 bytes with the NUL.
    char item[32];
    if (parameter && v.type == 0) {
      std::snprintf(item, sizeof item, " 0x%02" PRIX64, value & 0xff);
    } else {
      std::snprintf(item, sizeof item, " %" PRId64, value);
    }
    text += item;
  }
  std::string count;
  if (v.several) count = "[" + std::to_string(v.values.size()) + "]";
  std::fprintf(out, "    %5u%s%s%s:%s\n", unsigned{number}, parameter ? " " : "", type,
               count.c_str(), text.c_str());
}

// The parameters and diagnosis data of a path.
void dump_numbers(std::FILE* out, const BusMemory& mem, const CncPath& path) {
  std::fprintf(out, "  parameters:\n");
  for (uint16_t n : path.param_numbers()) {
    // A number that is listed but not found, or has no values, gets no line.
    if (auto p = path.find_param(n); p && p->count != 0) {
      print_values(out, n, values_at(mem, *p, false), true);
    }
  }
  std::fprintf(out, "  diagnosis:\n");
  for (uint16_t n : path.diag_numbers()) {
    if (auto p = path.find_diag(n); p && p->count != 0) {
      print_values(out, n, values_at(mem, *p, true), false);
    }
  }
}

// The PMC areas of a path in letter and number order, with their bytes that are not zero, 16 a
// line.
void dump_pmc(std::FILE* out, const BusMemory& mem, const CncPath& path) {
  // A local copy is sorted, so the path's own layout keeps its order.
  PmcLayout pmc = path.pmc();
  std::stable_sort(pmc.areas.begin(), pmc.areas.end(),
                   [](const PmcAreaEntry& a, const PmcAreaEntry& b) {
                     // Compared as unsigned, so the order does not depend on whether char is
                     // signed on the platform.
                     return static_cast<uint8_t>(a.letter) != static_cast<uint8_t>(b.letter)
                                ? static_cast<uint8_t>(a.letter) < static_cast<uint8_t>(b.letter)
                                : a.first < b.first;
                   });
  std::fprintf(out, "  PMC:\n");
  for (const PmcAreaEntry& a : pmc.areas) {
    // Letter 0 needs its own test because strchr would find the string's closing NUL. A count of 0
    // must go too, or the last number below would come out one under the first.
    if (a.letter == 0 || std::strchr(pmc_letters, a.letter) == nullptr || a.count == 0) continue;
    // The range is inclusive: first 100 and count 20 print as 100 to 119.
    const uint16_t last = static_cast<uint16_t>(a.first + a.count - 1);
    std::fprintf(out, "    %c%u-%c%u%s\n", a.letter, unsigned{a.first}, a.letter, unsigned{last},
                 (a.flags & pmc_area::read_only) != 0 ? " (read-only)" : "");
    std::vector<uint8_t> bytes(a.count);
    mem.peek_bytes(pmc.data_space, pmc.data_base + a.offset, bytes.data(), bytes.size());
    for (uint32_t row = 0; row < a.count; row += 16) {
      // The last row may be short: 20 bytes make rows of 16 and 4.
      const uint32_t n = std::min<uint32_t>(16, a.count - row);
      bool any = false;
      for (uint32_t i = 0; i < n; ++i) any = any || bytes[row + i] != 0;
      // Only the row is dropped; the area's heading is already out, so an area full of zeros still
      // shows that it exists.
      if (!any) continue;
      std::fprintf(out, "      %c%-5u", a.letter, unsigned(a.first + row));
      for (uint32_t i = 0; i < n; ++i) std::fprintf(out, " %02X", bytes[row + i]);
      std::fprintf(out, "\n");
    }
  }
}

// The code word has to be read before the status word, since it gives the place: a code of 0xD000
// puts the status at 0xD0004. The words start at 0, so one that a read leaves unfilled prints as
// 0.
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
  // Starting from 0 makes a node whose read fills nothing count as one without a CNC.
  uint16_t count = 0;
  board.read(node, window_space, window_base + window_header::directory_count, &count,
             sizeof count);
  return count != 0;
}

}  // namespace

int dump_simulator(std::FILE* out) {
  std::unique_ptr<shared_board::SharedBoard> board = shared_board::SharedBoard::open();
  if (board == nullptr) {
    // The message goes to standard error and nothing has yet been written to the output, so a
    // failed dump leaves it empty.
    std::fprintf(stderr, "kelvo-sim: no simulator serves %s\n",
                 shared_board::SharedBoard::shm_name().c_str());
    return 1;
  }
  // Loaded atomically because the word is shared with the running simulator, which is another
  // process.
  std::fprintf(out, "board type %u\n",
               unsigned{std::atomic_ref<uint32_t>(board->head().board_type).load()});
  std::vector<uint8_t> nodes;
  for (uint8_t node = 0; node < node_count; ++node) {
    if (!has_cnc(*board, node)) continue;
    nodes.push_back(node);
  }
  for (uint8_t node : nodes) {
    dump_board(out, *board, node);
    const BusMemory mem(std::make_unique<SharedPages>(*board, node));
    // Path 1's view supplies the list of path numbers; each path then gets a view of its own.
    for (uint16_t p : CncPath(mem, 1).paths()) {
      const CncPath path(mem, p);
      std::fprintf(out, " path %u\n", unsigned{p});
      dump_numbers(out, mem, path);
      if (p == 1 || p >= first_loader_path) dump_pmc(out, mem, path);  // 2 to 4 use path 1's PMC
    }
  }
  return 0;
}

}  // namespace kelvo::sim
