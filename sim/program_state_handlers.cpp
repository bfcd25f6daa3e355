/*
 * Each handler registered here checks a request's sizes and ranges, turns its data into a value
 * and writes that into a directory table of the path the request came in on. The handlers keep no
 * state between requests: bus memory holds the result, and later requests or readers find it
 * there. Refusals are returned before the first write, so a refused request leaves memory as it
 * was. The server keeps lambdas that hold a bare pointer to the memory, so the memory must outlive
 * them.
 */
#include "sim/program_state_handlers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/machine_state_handlers.h"
#include "sim/program_store.h"

namespace kelvo::sim {
namespace {

constexpr uint32_t modal_n_value = 96;    // the N item of modal block 0
constexpr uint32_t modal_position = 252;  // the current block's position in modal block 0
constexpr uint32_t running_program = 12;  // table: the running program's number

// Tables are written a long at a time, so a word is merged into the long that holds it. Writing 5
// at offset 2 over 0x00000005 gives shift 16 and stores 0x00050005, the lower half unchanged.
void set_table_word_in(BusMemory& mem, const DirectoryEntry& e, uint32_t offset, uint16_t v) {
  const uint32_t low = table_long_in(mem, e, offset & ~3u);
  const uint32_t shift = 8 * (offset & 3);
  if (shift > 16) return;  // the handlers write aligned words only
  set_table_long_in(mem, e, offset & ~3u, (low & ~(0xffffu << shift)) | (uint32_t{v} << shift));
}

// Byte 1 is bits 8 to 15 of the first long of table 28; the other three bytes are read back and
// kept, because they carry other status. Without the table nothing happens.
void set_status_byte1(BusMemory& mem, uint16_t path, uint8_t v) {
  const DirectoryEntry e = table_entry_in(mem, path, 28);
  if (e.address == 0) return;
  const uint32_t word = table_long_in(mem, e, 0);
  set_table_long_in(mem, e, 0, (word & ~0xff00u) | (uint32_t{v} << 8));
}

// False means the table is absent or too short for four bytes at the offset, and nothing was
// written. Callers turn that into an error answer where the table is essential and ignore it where
// the item is optional.
bool set_long(BusMemory& mem, uint16_t path, uint16_t table, uint32_t offset, uint32_t v) {
  const DirectoryEntry e = table_entry_in(mem, path, table);
  if (e.address == 0 || e.size < offset + 4) return false;
  set_table_long_in(mem, e, offset, v);
  return true;
}

// The code position where line `line` (0: the program number's line) of a program starts.
std::optional<uint32_t> line_position(BusMemory& mem, uint16_t path, uint32_t program,
                                      uint32_t line) {
  const std::optional<std::string> text = ProgramStore(mem, path).text(program);
  if (!text) return std::nullopt;
  size_t at = 0;
  for (uint32_t i = 0; i < line; ++i) {
    at = text->find('\n', at);
    if (at == std::string::npos || at + 1 >= text->size()) return std::nullopt;
    ++at;
  }
  std::vector<uint8_t> codes;
  const std::string before = text->substr(0, at);
  // The position counts codes, not characters, so the text before the line is encoded and its
  // codes counted. When it can't be encoded, for example without a code table, the character count
  // stands in.
  if (!encode_program(mem, path, program_byte_coded(mem, path), before, codes))
    return static_cast<uint32_t>(before.size());
  return static_cast<uint32_t>(codes.size());
}

}  // namespace

void install_program_state_handlers(CncServer& server, BusMemory& mem,
                                    const ProgramStateOptions& options) {
  BusMemory* m = &mem;
  server.on(set_clock_request, [m](const ReceivedRequest& r) {
    // The wide form: the type is the u32 at +6, the three values follow at +16.
    if (r.record.size() < 22) return Answer::fail(2);
    auto word = [&](size_t at) { return uint32_t(r.record[at] | (r.record[at + 1] << 8)); };
    const uint32_t type = word(6) | (word(8) << 16);
    // Type 0 is a date and type 1 a time; the type also picks the long of table 299 that is
    // written, at offset 0 or 4.
    if (type > 1) return Answer::fail(3);
    const uint32_t first = word(16), second = word(18), third = word(20);
    const bool valid = type == 0 ? (second >= 1 && second <= 12 && third >= 1 && third <= 31)
                                 : (first < 24 && second < 60 && third < 60);
    if (!valid) return Answer::fail(5);
    // The three values are packed as decimal digits: 2024, 5 and 17 become 20240517, and the time
    // 13, 45, 30 becomes 134530.
    if (!set_long(*m, r.ring_path, 299, 4 * type, first * 10000 + second * 100 + third))
      return Answer::fail(1);
    return Answer::ok();
  });
  // The pointer moves to a code position, or with the line argument to the start of a line of
  // the program (233: the running one); the current block and the next one both start there.
  auto set_pointer = [m](const ReceivedRequest& r) {
    if (r.data.size() < 8) return Answer::fail(2);
    uint32_t position = r.data_long(4);
    if (r.arguments[1] == sequence_search::line_argument) {
      // Request 249 names its program in the data. Request 233 takes the running program's number
      // from table 12 and falls back to the number in the data when that table is absent.
      const DirectoryEntry e = table_entry_in(*m, r.ring_path, running_program);
      const uint32_t program = r.code == set_pointer_request || e.address == 0
                                   ? r.data_long(0)
                                   : table_long_in(*m, e, 0);
      const std::optional<uint32_t> at = line_position(*m, r.ring_path, program, position);
      if (!at) return Answer::fail(sequence_search::no_such_line);
      position = *at;
    }
    // Table 155 is the pointer itself, so failing to write it fails the request. The copy in modal
    // block 0 is written after it, and its result does not affect the answer.
    if (!set_long(*m, r.ring_path, 155, 0, position)) return Answer::fail(6);
    set_long(*m, r.ring_path, 23, modal_position, position);
    return Answer::ok({static_cast<uint8_t>(position), static_cast<uint8_t>(position >> 8),
                       static_cast<uint8_t>(position >> 16), static_cast<uint8_t>(position >> 24)});
  };
  server.on(set_pointer_any_request, set_pointer);
  // The list is copied when the handler is installed, so later changes to the options have no
  // effect. The size is tested first because the program number is read from the data before
  // set_pointer makes its own test.
  server.on(set_pointer_request,
            [set_pointer, programs = options.programs](const ReceivedRequest& r) {
              if (r.data.size() < 8) return Answer::fail(2);
              if (std::find(programs.begin(), programs.end(), r.data_long(0)) == programs.end())
                return Answer::fail(1);
              return set_pointer(r);
            });
  auto search = [m](const ReceivedRequest& r) {
    if (r.data.size() < 4) return Answer::fail(2);
    // The signed cast makes a number such as 0xffffffff read as -1, so it is refused with the
    // other out-of-range numbers.
    const auto number = static_cast<int32_t>(r.data_long(0));
    if (number < 0 || number > 99999) return Answer::fail(3);
    set_long(*m, r.ring_path, 23, modal_n_value, static_cast<uint32_t>(number));
    return Answer::ok();
  };
  server.on(sequence_search_request, search);
  // Both arguments must be 0 or 1; they are tested before the shared search runs, so a bad one
  // leaves the modal N value alone.
  server.on(restart_search_request, [search](const ReceivedRequest& r) {
    if (r.arguments[0] > 1) return Answer::fail(3);
    if (r.arguments[1] > 1) return Answer::fail(4);
    return search(r);
  });
  server.on(set_mdi_pointer_request, [m](const ReceivedRequest& r) {
    if (r.data.size() < 2) return Answer::fail(2);
    // The CNC takes the pointer's 16 bits that the header's length covers.
    if (!set_long(*m, r.ring_path, 161, 0, r.data_word(0))) return Answer::fail(6);
    return Answer::ok();
  });
  server.on(start_request, [m](const ReceivedRequest& r) {
    set_status_byte1(*m, r.ring_path, 3);
    return Answer::ok();
  });
  server.on(reset_request, [m](const ReceivedRequest& r) {
    set_status_byte1(*m, r.ring_path, 0);
    return Answer::ok();
  });
  if (!options.acknowledge_resets) return;
  // The entry is looked up once, for path 1, and captured by the write hook. Table 405 must
  // therefore be in place before the handlers are installed; without it no hook is set.
  const DirectoryEntry e = table_entry_in(mem, 1, 405);
  if (e.address == 0) return;
  // The hook watches the two bytes of the first word and copies that word into the second, so the
  // acknowledgement equals the request whatever bits were raised or dropped.
  mem.on_write(static_cast<uint8_t>(e.space), e.address, 2, [m, e](uint8_t, uint32_t, uint32_t) {
    set_table_word_in(*m, e, 2, static_cast<uint16_t>(table_long_in(*m, e, 0)));
  });
}

}  // namespace kelvo::sim
