// The rest of the tool management option: the magazine table (requests 682 to 685), the group
// values of the tool management data (table 208 read directly, written through request 639 in
// chunks), the tool geometry records (763, 764) and the pot search (762).
#include <algorithm>
#include <cstring>

#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/parameters.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "ncdata/tool_mgmt.h"

namespace kelvo::ncdata {
namespace {

constexpr uint16_t register_magazine_request = 682;
constexpr uint16_t write_magazine_request = 683;
constexpr uint16_t delete_magazine_request = 684;
constexpr uint16_t read_magazine_request = 685;
constexpr uint16_t write_group_request = 639;
constexpr uint16_t pot_search_request = 762;
constexpr uint16_t read_geometry_request = 763;
constexpr uint16_t write_geometry_request = 764;
// Holds one byte per data number, which is why read_group_data uses data numbers directly as byte
// offsets and byte counts.
constexpr uint16_t group_table = 208;
constexpr int16_t group_numbers = 500;

// The response record: {code, status, length}, then the answer from offset 6.
constexpr uint32_t answer_word = 8;
constexpr uint32_t answer_long = 10;

// One request {code, path, n, a1, a2, a3, data} built for the one item of an exchange.
int16_t one_request(uint16_t code, uint16_t a1, uint16_t a2, uint16_t a3, const void* data,
                    uint32_t n) {
  // The exchange covers the single item 0, and the builder steps `item` past it once the request
  // is filled in. `n` is the size of `data` in bytes and may be 0 with a null pointer, as
  // delete_magazine does.
  return core::send_requests(code, 0, 0, [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
    if (n > core::request_room(12)) return 2;  // a slot too small for the request's data
    core::fill_request_12(slot, c, a1, a2, a3, data, n);
    ++item;
    return 0;
  });
}

// The magazine calls report the CNC's status 3 as 5. Every other value passes unchanged, the
// negative link codes included.
int16_t magazine_status(int16_t status) { return status == 3 ? int16_t{5} : status; }

// Entry of the magazine calls; the caller takes the lock after it.
int16_t magazine_entry(uint16_t handle) {
  // The handle is checked before the option, so a bad handle answers its own code and not 6.
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return check_tool_mgmt_available() ? int16_t{0} : int16_t{6};
}

// The counted magazine calls: one request per record, stopping at the first failure.
template <class Send>
int16_t each_magazine(uint16_t handle, int16_t* count, Send send) {
  // `*count` goes in as the records wanted and comes out as the records done, which is also the
  // index of the failing one: with 5 records and the third refused it becomes 2. A count of 0 or
  // below sends nothing and comes back as 0. When the entry check or the lock fails, the count
  // keeps the caller's value.
  if (const int16_t rc = magazine_entry(handle); rc != 0) return rc;
  // One lock spans the whole loop, so the records of one call go out without the channel being
  // given up between them.
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  int16_t i = 0, result = 0;
  for (; i < *count; ++i)
    if ((result = send(i)) != 0) break;
  *count = i;
  return core::check_link_after(magazine_status(result));
}

int16_t register_magazine(uint16_t handle, int16_t* count, const kv_magazine* records) {
  return each_magazine(handle, count, [&](int16_t i) {
    const kv_magazine& m = records[i];
    // A local copy gives the request two bytes of data to point at; it lives until one_request
    // returns.
    const uint16_t c = static_cast<uint16_t>(m.c);
    return one_request(register_magazine_request, static_cast<uint16_t>(m.a), 0,
                       static_cast<uint16_t>(m.b), &c, 2);
  });
}

int16_t delete_magazine(uint16_t handle, int16_t* count, const kv_magazine_key* keys) {
  return each_magazine(handle, count, [&](int16_t i) {
    return one_request(delete_magazine_request, static_cast<uint16_t>(keys[i].a), 0,
                       static_cast<uint16_t>(keys[i].b), nullptr, 0);
  });
}

int16_t read_magazine(uint16_t handle, int16_t* count, kv_magazine* records) {
  return each_magazine(handle, count, [&](int16_t i) {
    // The record is both input and output: `a` and `b` select the entry and must be set by the
    // caller, and only `c` is filled in from the answer.
    kv_magazine& m = records[i];
    return core::send_read_requests(
        read_magazine_request, 0, 0,
        [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
          core::fill_request_12(slot, c, static_cast<uint16_t>(m.a), 0, static_cast<uint16_t>(m.b),
                                nullptr, 0);
          ++item;
          return 0;
        },
        [&](uint32_t buffer, uint16_t) -> int16_t {
          m.c = static_cast<int16_t>(core::read_window_word(buffer + answer_word));
          return 0;
        });
  });
}

int16_t write_magazine(uint16_t handle, int16_t a, int16_t b, int16_t c) {
  if (const int16_t rc = magazine_entry(handle); rc != 0) return rc;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  const uint16_t value = static_cast<uint16_t>(c);
  const int16_t result = one_request(write_magazine_request, static_cast<uint16_t>(a), 0,
                                     static_cast<uint16_t>(b), &value, 2);
  return core::check_link_after(magazine_status(result));
}

}  // namespace

// Group numbers of the data numbers 0 to 499 from the bases of blocks 1 to 4.
group_bases group_bases_of(const int32_t (&params)[4]) {
  // A base of 0 or below takes its default: 100 for block 1, else 100 above the last usable base.
  // Example: {100, 0, 250, 400} gives bases 100, 200, 250, 400. Block 2 spans 200 to 299, so block
  // 3 overlaps it by 200 + 100 - 250 = 50 numbers.
  group_bases g{};
  g.base[0] = params[0] > 0 ? params[0] : 100;
  int32_t previous = g.base[0];
  for (int j = 1; j < 4; ++j) {
    const int32_t base = params[j] > 0 ? params[j] : previous + 100;
    // Bases must rise. A block that breaks this is marked -1 and `previous` stays, so the next
    // block is measured from the last usable one: {100, 50, 0, 0} gives 100, -1, 200, 300.
    if (base <= previous) {
      g.base[j] = -1;
      continue;
    }
    g.base[j] = base;
    g.overlap[j] = std::max<int32_t>(0, previous + 100 - base);
    previous = base;
  }
  return g;
}

// Answers -1 for a data number that stands for no group. The range check comes first because it
// keeps the block index below within 0 to 3.
int32_t group_number(const group_bases& g, int32_t d) {
  if (d < 0 || d >= group_numbers) return -1;
  if (d < 100) {
    // Data numbers below 100 are their own group numbers, but end where block 1 begins. With a
    // first base of 40, 39 stays 39 and 40 gives -1, since group 40 is reached through data number
    // 100.
    const int32_t k0 = g.base[0] > 0 && g.base[0] <= 99 ? g.base[0] : 100;
    return d < k0 ? d : -1;
  }
  const int j = d / 100 - 1;  // 0 for block 1
  const int32_t k = d % 100;
  // Numbers in the overlap already belong to the block before. With base 250 and overlap 50, data
  // number 349 gives -1 and 350 gives 250 + 50 = 300.
  if (g.base[j] < 0 || k < g.overlap[j]) return -1;
  return g.base[j] + k;
}

namespace {

int16_t read_group_data(uint16_t handle, int16_t first, int16_t* count, kv_tool_group* records) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  core::table_directory_entry table{};
  if (const int16_t rc = core::check_table_entry(group_table, table); rc != 0)
    return core::check_link_exit(rc);
  // Must precede the clipping below: with `first` in 0 to 499 and a count of at least 1, `n` stays
  // within 1 to 500 and fits `values`.
  if (first < 0 || first >= group_numbers) return core::check_link_exit(3);
  if (*count < 1) return core::check_link_exit(2);
  int32_t params[4];
  // All four bases are needed, as a block's default and overlap depend on the blocks before it.
  // One unreadable parameter ends the call with 6 and leaves the caller's count and records
  // untouched.
  for (int j = 0; j < 4; ++j)
    if (core::read_param_long_axis(static_cast<uint16_t>(3441 + j), 0, params[j]) != 0)
      return core::check_link_exit(6);
  const group_bases bases = group_bases_of(params);
  // A read past the end is shortened, not refused: from 490 with a count of 50 it returns 10
  // records.
  const auto n = static_cast<int16_t>(std::min<int32_t>(*count, group_numbers - first));
  uint8_t values[group_numbers];
  core::read_space_block(table.space, table.address + static_cast<uint32_t>(first), values,
                         static_cast<uint32_t>(n));
  int16_t i = 0;
  for (int32_t d = first; i < n; ++i, ++d) {
    records[i].group = group_number(bases, d);
    records[i].value = values[i];
  }
  *count = i;
  return core::check_link_exit(0);
}

int16_t write_group_data(uint16_t handle, const kv_tool_group_write* data) {
  if (const int16_t rc = core::check_handle_and_link(handle); rc != 0) return rc;
  if (const int16_t rc = core::check_option_flag(); rc != 0) return rc;
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  const int32_t first = data->first, n = data->count;
  if (first < 0 || first >= group_numbers) return core::check_link_exit(3);
  // Unlike the read, a write running past the last data number is refused whole: first 490 with
  // count 11 answers 2 and nothing is sent.
  if (n < 1 || n > group_numbers || first + n > group_numbers) return core::check_link_exit(2);
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return core::check_link_exit(-6);
  // A slot that cannot carry one value refuses instead of looping on empty chunks.
  const auto fits = static_cast<int32_t>(core::request_room(12) / 2);
  if (fits < 1) return core::check_link_exit(2);
  int16_t result = 0;
  for (int32_t done = 0; done < n;) {
    // `fits` counts 2-byte values. If it were 128, 300 values would go out as 128, 128 and 44, the
    // last chunk starting at first + 256. A failure stops the loop with the earlier chunks already
    // sent, and the caller gets only the status, not how far it came.
    const int32_t chunk = std::min(n - done, fits);
    uint32_t slot = 0;
    if ((result = core::current_request_slot(slot)) != 0) break;
    core::fill_request_12(slot, write_group_request, static_cast<uint16_t>(first + done), 0,
                          static_cast<uint16_t>(chunk), data->values + done,
                          static_cast<uint32_t>(chunk) * 2);
    if ((result = core::post_and_wait(write_group_request, true)) != 0) break;
    // Advances only after the chunk's request has succeeded, since `done` sets both the next data
    // number and the next value taken.
    done += chunk;
  }
  return core::check_link_exit(result);
}

int16_t geometry_entry(uint16_t handle) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  return check_tool_mgmt_available() && check_tool_geometry_option() ? int16_t{0} : int16_t{6};
}

int16_t read_geometry(uint16_t handle, int16_t first, int16_t* count, kv_tool_geometry* records) {
  if (const int16_t rc = geometry_entry(handle); rc != 0) return rc;
  // Here a count below 1 is an error, where the magazine calls accept it as nothing to do.
  if (*count < 1) return 2;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  int16_t i = 0, result = 0;
  for (; i < *count; ++i) {
    const uint16_t tool = static_cast<uint16_t>(first + i);
    result = core::send_read_requests(
        read_geometry_request, 0, 0,
        [&](uint16_t c, uint32_t slot, int32_t& item) -> int16_t {
          core::fill_request_12(slot, c, tool, 0, 0, nullptr, 0);
          ++item;
          return 0;
        },
        [&](uint32_t buffer, uint16_t) -> int16_t {
          // The raw block read is given the path offset explicitly, while read_window_word and
          // read_window_long in this file take the buffer offset alone.
          core::read_window_raw_block(core::current_path_offset() + buffer + answer_word,
                                      records[i].data, sizeof records[i].data);
          return 0;
        });
    if (result != 0) break;
  }
  *count = i;
  // With a count of 10 and a fifth tool that answers 3, the call returns 0 and a count of 4. A 3
  // on the first tool is still reported.
  if (result == 3 && i > 0) result = 0;  // the tools after the last one the CNC knows
  return core::check_link_after(result);
}

int16_t write_geometry(uint16_t handle, int16_t first, int16_t* count,
                       const kv_tool_geometry* records) {
  if (const int16_t rc = geometry_entry(handle); rc != 0) return rc;
  if (*count < 1) return 2;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  int16_t i = 0, result = 0;
  for (; i < *count; ++i) {
    result = one_request(write_geometry_request, static_cast<uint16_t>(first + i), 0, 0,
                         records[i].data, sizeof records[i].data);
    if (result != 0) break;
  }
  *count = i;
  // This mapping must come before the next test, so that a 13 after the first tool also ends as 0.
  // The count is then the caller's only sign that the write stopped early.
  if (result == 13) result = 7;
  if ((result == 3 || result == 7) && i > 0) result = 0;
  return core::check_link_after(result);
}

// *value is replaced only when the CNC answers 0: a failing answer's words are no pot number.
int16_t search_pot(uint16_t handle, int16_t first, int16_t second, int16_t third, int16_t* value) {
  if (const int16_t rc = geometry_entry(handle); rc != 0) return rc;
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  const uint16_t data = static_cast<uint16_t>(third);
  uint32_t remaining = 1;
  int16_t found = 0;
  int16_t result = core::send_requests_counted(
      pot_search_request, remaining,
      [&](uint16_t c, uint32_t slot, uint32_t& left) -> int16_t {
        if (core::request_room(12) < sizeof data) return 2;
        // The caller's arguments are not sent in their own order: `second` comes before `first`,
        // then the incoming `*value`, and `third` travels as the data. `*value` is therefore an
        // input too and must be set before the call.
        core::fill_request_12(slot, c, static_cast<uint16_t>(second), static_cast<uint16_t>(first),
                              static_cast<uint16_t>(*value), &data, sizeof data);
        left = 0;
        return 0;
      },
      [&](int16_t status, uint32_t buffer, uint16_t) -> int16_t {
        if (status == 0)
          found = static_cast<int16_t>(core::read_window_long(buffer + answer_long) & 0xffff);
        return status;
      });
  // A status of 4 is reported to the caller as 3.
  if (result == 4) result = 3;
  if (result == 0) *value = found;
  return core::check_link_after(result);
}

}  // namespace
}  // namespace kelvo::ncdata

using kelvo::core::counted;
using kelvo::core::frame;
namespace nc = kelvo::ncdata;

#define KELVO_EXPORTS_HERE_magazines KELVO_PP_PROBE
#include "core/call_exports.h"
#include "ncdata/calls.def"
