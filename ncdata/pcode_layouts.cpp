/*
 * Maps a P-code macro variable number to the space, address and width of its cell, and moves
 * ranges of such cells between the CNC and the caller's 8-byte pairs. Each transfer builds a fresh
 * view of one layout, which reads the CNC's tables while it is constructed. range_of then checks
 * the first number and sets the clipping end, and place_of is asked only for numbers inside that
 * range. 16-bit cells are written one by one, while 5-byte cells go out as packed requests under
 * the request lock. The layout number that selects the view comes from pcode_macro_layout.
 */
#include "ncdata/pcode_layouts.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/bus.h"
#include "core/connection.h"
#include "core/conversions.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/frame.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/paths.h"
#include "core/rings.h"
#include "ncdata/macro_state.h"
#include "ncdata/macros.h"

namespace kelvo::ncdata {
namespace {

constexpr uint16_t table297 = 297;
constexpr int64_t narrow_range_cap = 85535;  // 20000 + 65536 - 1

// Looked up at each use and not cached, so a change of the connection's value type by the double
// forms takes effect here at once.
uint16_t value_type() { return macros_of(*core::current_connection()).pcode_value_type; }

// The P-code flags word F and where it lies.
struct flags_word {
  uint16_t space;
  uint32_t address;
  uint16_t value;
};
// The configuration area holds the word's address and space, so both must be read before the word
// itself.
flags_word read_flags() {
  flags_word f{};
  f.address = core::read_config_long(0xd0);
  f.space = core::read_config_word(0xd6);
  f.value = core::read_space_word(f.space, f.address);
  return f;
}

// An entry is usable only if the lookup succeeds and both size and address are nonzero; on false,
// e must not be used as a place.
bool table297_entry(core::table_directory_entry& e) {
  return core::get_table_entry(table297, e) == 0 && e.size != 0 && e.address != 0;
}

// A variable's place: its space, address and width (5-byte float or 16-bit integer).
struct pcode_place {
  uint16_t space;
  uint32_t address;
  bool word;
};

// Twelve 5-byte cells fill 60 bytes and 4 unused bytes follow, so each block takes 64: m = 11
// gives 55, m = 12 gives 64.
uint32_t five_byte_offset(uint32_t m) { return 5 * m + 4 * (m / 12); }
// With gaps, thirty words fill 60 bytes and 4 are skipped: m = 29 gives 58, m = 30 gives 64.
// Without gaps the words are contiguous.
uint32_t word_offset(uint32_t m, bool gaps) { return 2 * m + (gaps ? 4 * (m / 30) : 0); }

// A range of numbers with the same place rule: its end, and whether it is the local range.
struct pcode_range {
  // Stands first so that return {rc} or {-7} builds a failed range whose other fields keep their
  // defaults.
  int16_t error = 0;
  int64_t end = 0;
  bool local = false;
};

// The three ranges below 10000, tried in order.
pcode_range small_range(int32_t first, uint32_t w0, uint32_t w1, uint32_t w2) {
  // Each end is clipped to the number before the next range starts. A count of 0 makes an end
  // smaller than its start, so an empty range matches nothing: w1 = 0 gives 100 to 99.
  const struct {
    int64_t start, end;
    bool local;
  } ranges[3] = {{1, std::min<int64_t>(w0, 99), true},
                 {100, std::min<int64_t>(99 + int64_t{w1}, 499), false},
                 {500, std::min<int64_t>(499 + int64_t{w2}, 9999), false}};
  for (const auto& r : ranges) {
    // Catches the hole between two ranges: with w0 = 33, number 50 lies past 33 but before 100, so
    // the answer is 3.
    if (first < r.start) return {3, 0, false};
    if (first <= r.end) return {0, r.end, r.local};
  }
  return {3, 0, false};
}

// ----- the two layouts -----

class layout_view {
 public:
  virtual ~layout_view() = default;
  // 0 with the range of `first`, or 3, 6, -7.
  virtual pcode_range range_of(int32_t first) = 0;
  virtual pcode_place place_of(int32_t n) = 0;
  virtual bool lock_words() const = 0;  // 16-bit writes under the request lock
  // True sends the 5-byte writes through send_requests, false through run_requests.
  virtual bool detail_engine() const = 0;
};

class classic_layout final : public layout_view {
 public:
  // Members are initialized in declaration order, so t297_ must stay declared before has297_;
  // otherwise its own {} initializer would wipe the entry that table297_entry has just filled in.
  classic_layout() : flags_(read_flags()), has297_(table297_entry(t297_)) {
    t32_ = core::get_table_entry_at(0x100);
    t33_ = core::get_table_entry_at(0x108);
    has33_ = t33_.size != 0;
  }

  // The option check of the area that holds `first`: 0 or 6.
  int16_t check_area(int32_t first) const {
    // Numbers below 10000 need table 32 too, although their cells are found through table 297.
    if (first < 20000) return t32_.size != 0 ? 0 : 6;
    if (has33_) return 0;
    // Without table 33 the area from 20000 exists only if flag 0x80 is set together with 0x04 or
    // 0x08.
    return (flags_.value & 0x80) != 0 && (flags_.value & 0x0c) != 0 ? 0 : 6;
  }

  pcode_range range_of(int32_t first) override {
    if (const int16_t rc = check_area(first); rc != 0) return {rc};
    if (first < 10000) {
      // place_of reads table 297 for these numbers without a check of its own, so this return is
      // what keeps it from using an absent entry.
      if (!has297_) return {-7};
      return small_range(first, w16(3888), w16(3900), w16(3906));
    }
    if (first < 20000)
      return {0, std::min<int64_t>(9999 + int64_t{core::read_config_word(0x14)}, 19999), false};
    // One count serves both numberings. With c33 = 131072, a range from 200000 ends at 331071,
    // while one from 20000 would end at 151071 and is cut to 85535.
    if (has33_) {
      const uint32_t c33 = core::read_config_long(0x16);
      if (first >= 200000) return {0, 199999 + int64_t{c33}, false};
      return {0, std::min<int64_t>(19999 + int64_t{c33}, narrow_range_cap), false};
    }
    if (first >= 200000) return {3};
    const uint16_t c = core::read_space_word(flags_.space, flags_.address + 0xc);
    return {0, std::min<int64_t>(19999 + int64_t{c}, narrow_range_cap), false};
  }

  pcode_place place_of(int32_t n) override {
    const uint16_t s = t297_.space;
    if (n < 100) {
      // Local variables have one block of 166 bytes per level. At level 2, number 3 lies 332 + 10
      // = 342 bytes past the base.
      const uint8_t level = core::read_space_byte(s, l32(3890));
      return {s, l32(3884) + 166u * level + 5u * static_cast<uint32_t>(n - 1), false};
    }
    if (n < 500) return {s, l32(3896) + 5u * static_cast<uint32_t>(n - 100), false};
    if (n < 10000) return {s, l32(3902) + 5u * static_cast<uint32_t>(n - 500), false};
    if (n < 20000) return {t32_.space, t32_.address + 5u * static_cast<uint32_t>(n - 10000), false};
    // Both numberings start at the same table address, so 20007 and 200007 name the same cell, 14
    // bytes in.
    if (has33_) {
      const int32_t b = n >= 200000 ? 200000 : 20000;
      return {t33_.space, t33_.address + 2u * static_cast<uint32_t>(n - b), true};
    }
    const uint32_t base = core::read_space_long(flags_.space, flags_.address + 8);
    const auto m = static_cast<uint32_t>(n - 20000);
    // Flag 0x04 selects 5-byte cells; without it the area holds words. Both forms skip the 4 bytes
    // at the end of each 64-byte block.
    if ((flags_.value & 0x04) != 0) return {flags_.space, base + five_byte_offset(m), false};
    return {flags_.space, base + word_offset(m, true), true};
  }
  bool lock_words() const override { return true; }
  bool detail_engine() const override { return false; }

  uint16_t flags() const { return flags_.value; }
  bool has33() const { return has33_; }
  uint16_t flags_count() const { return core::read_space_word(flags_.space, flags_.address + 0xc); }

 private:
  uint16_t w16(uint32_t at) const { return core::read_space_word(t297_.space, t297_.address + at); }
  uint32_t l32(uint32_t at) const { return core::read_space_long(t297_.space, t297_.address + at); }

  flags_word flags_;
  core::table_directory_entry t297_{};
  bool has297_;
  core::table_directory_entry t32_{};
  core::table_directory_entry t33_{};
  bool has33_;
};

// The block of the extended layout inside table 297.
struct ext_config {
  uint16_t x;
  uint32_t n1, n2;
  uint64_t s20, s200;
};

// The constructor copies only the sizes from the block; the spaces and addresses of the areas are
// read from table 297 again at each place_of call.
class extended_layout final : public layout_view {
 public:
  extended_layout() {
    // The result is not tested: the view relies on layout 1, which pcode_macro_layout answers only
    // after it has found this entry.
    table297_entry(t297_);
    c_.x = w16(4088);
    c_.n1 = w16(4090);
    c_.n2 = w16(4098);
    // With bit 0x02 set and 0x40 clear, n2 counts units of 65536 cells: n2 = 2 stands for 131072.
    // Otherwise it is a plain cell count.
    const bool wide = (c_.x & 0x02) != 0 && (c_.x & 0x40) == 0;
    c_.s20 = wide ? uint64_t{c_.n2} * 65536 : c_.n2;
    // Bit 0x40 gives the numbers from 200000 a size of their own, a signed word in units of 65536
    // in which a negative value counts as 0. Without the bit they take over s20.
    const auto size200 = static_cast<int16_t>(w16(1994));
    c_.s200 =
        (c_.x & 0x40) != 0 ? static_cast<uint64_t>(std::max<int16_t>(size200, 0)) * 65536 : c_.s20;
  }
  const ext_config& config() const { return c_; }

  pcode_range range_of(int32_t first) override {
    if (first < 10000) {
      // A size in bytes, unlike the two counts below: 165 bytes make 33 variables. Negative sizes
      // and counts are taken as 0, which leaves the range empty.
      const int16_t local_bytes = static_cast<int16_t>(w16(4106));
      const uint32_t w0 = local_bytes > 0 ? static_cast<uint32_t>(local_bytes / 5) : 0;
      const auto w1 = static_cast<uint32_t>(std::max<int16_t>(static_cast<int16_t>(w16(4122)), 0));
      const auto w2 = static_cast<uint32_t>(std::max<int16_t>(static_cast<int16_t>(w16(4130)), 0));
      return small_range(first, w0, w1, w2);
    }
    if (first < 20000) return {0, std::min<int64_t>(9999 + int64_t{c_.n1}, 19999), false};
    // The sum is formed in 64 bits and capped, because s200 alone can come close to or exceed
    // INT32_MAX.
    if ((c_.x & 0x02) != 0 && first >= 200000)
      return {0, std::min<int64_t>(199999 + static_cast<int64_t>(c_.s200), INT32_MAX), false};
    // Numbers from 200000 also arrive here when bit 0x02 is clear. The end is then at most 85535,
    // so check_range answers 3 for them.
    return {0, std::min<int64_t>(19999 + static_cast<int64_t>(c_.s20), narrow_range_cap), false};
  }

  pcode_place place_of(int32_t n) override {
    if (n < 100) {
      // The level is fetched anew for each variable, so a change of level during a range read
      // affects the cells that follow.
      const uint16_t level = core::fetch_space_word(w16(4116), l32(4118));
      return {w16(4108), l32(4110) + 166u * level + 5u * static_cast<uint32_t>(n - 1), false};
    }
    if (n < 500) return {w16(4124), l32(4126) + 5u * static_cast<uint32_t>(n - 100), false};
    if (n < 10000) return {w16(4132), l32(4134) + 5u * static_cast<uint32_t>(n - 500), false};
    if (n < 20000) return {w16(4092), l32(4094) + 5u * static_cast<uint32_t>(n - 10000), false};
    // The order of these tests matters: 5-byte cells apply only below 200000, and the separate
    // area of bit 0x40 only from 200000 up. What is left shares one word area.
    if ((c_.x & 0x04) != 0 && n < 200000)
      return {w16(4100), l32(4102) + five_byte_offset(static_cast<uint32_t>(n - 20000)), false};
    if ((c_.x & 0x40) != 0 && n >= 200000)
      return {w16(1996), l32(1998) + 2u * static_cast<uint32_t>(n - 200000), true};
    // Without bit 0x40, numbers from 200000 use the base of those from 20000, so in the word form
    // 20030 and 200030 are one cell: offset 64 with gaps, 60 without.
    const int32_t b = n >= 200000 ? 200000 : 20000;
    return {w16(4100), l32(4102) + word_offset(static_cast<uint32_t>(n - b), (c_.x & 0x08) != 0),
            true};
  }
  bool lock_words() const override { return false; }
  bool detail_engine() const override { return true; }

 private:
  uint16_t w16(uint32_t at) const { return core::read_space_word(t297_.space, t297_.address + at); }
  uint32_t l32(uint32_t at) const { return core::read_space_long(t297_.space, t297_.address + at); }

  core::table_directory_entry t297_{};
  ext_config c_{};
};

// ----- values -----

// A cell read until two readings agree (at most the bus's bound of readings).
core::stable_reading fetch_stable(uint16_t space, uint32_t address) {
  // Flag and value are fetched by two separate accesses, so the CNC may change the cell between
  // them. Two equal consecutive readings are taken as a consistent pair.
  core::stable_reading last{core::fetch_space_byte(space, address),
                            core::fetch_space_long(space, address + 1)};
  const uint32_t limit = core::bus_config().stable_reads.load();
  // With a limit of 0 or 1 the first reading is returned unconfirmed; if no two readings agree,
  // the last one is returned.
  for (uint32_t i = 1; i < limit; ++i) {
    const core::stable_reading now{core::fetch_space_byte(space, address),
                                   core::fetch_space_long(space, address + 1)};
    if (now == last) break;
    last = now;
  }
  return last;
}

constexpr uint32_t wide_head = 16;

// Request 86 for the variables from `item` up to `last`.
int16_t build_request(layout_view& view, uint32_t slot, int32_t& item, int32_t last,
                      int32_t first_of_call, const uint8_t* values) {
  const uint16_t buffer_size = core::descriptor(core::ring_id::request).buffer_size;
  // Room left after the 16-byte header and the 4-byte trailing address, at 6 bytes per variable: a
  // 256-byte buffer holds (256 - 20) / 6 = 39.
  const int32_t room = buffer_size > wide_head + 4 ? (buffer_size - wide_head - 4) / 6 : 0;
  if (room == 0) return 2;
  // The 64-bit sum keeps item + room - 1 from overflowing near INT32_MAX.
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(last, int64_t{item} + room - 1));
  uint8_t data[6 * 256 + 4];
  uint32_t count = 0;
  if (const int16_t rc =
          pack_values(value_type(), 0xff, item, end,
                      values + 8 * static_cast<int64_t>(item - first_of_call), data, count);
      rc != 0)
    return rc;
  const pcode_place head = view.place_of(item);
  // The cell address of the first variable in this request follows directly after the packed
  // records, so its offset depends on count.
  std::memcpy(data + 6 * count, &head.address, 4);
  // Taken from the count actually packed, not from end, so that the next request starts right
  // after the last variable sent.
  const int32_t sent_last = item + static_cast<int32_t>(count) - 1;
  uint8_t header[wide_head] = {};
  const uint16_t code = write_pcode_macros_request;
  const uint16_t path = core::current_path();
  // Covers the records alone. The word stored in the slot below also counts the header and the
  // address: 3 variables give 18 here and 38 there.
  const auto length = static_cast<uint16_t>(6 * count);
  std::memcpy(header, &code, 2);
  std::memcpy(header + 2, &path, 2);
  std::memcpy(header + 4, &length, 2);
  std::memcpy(header + 6, &item, 4);
  std::memcpy(header + 0x0c, &sent_last, 4);
  const uint32_t buffer = core::slot_buffer(slot);
  core::write_window_bytes(buffer, sizeof header, header);
  core::write_window_bytes(buffer + sizeof header, 6 * count + 4, data);
  core::write_window_word(slot, static_cast<uint16_t>(wide_head + 4 + 6 * count));
  item = sent_last + 1;
  return 0;
}

// The view of a layout for one call.
struct view_holder {
  // Optional because both constructors read from the CNC; only the chosen view is built. make_view
  // must run before get.
  std::optional<classic_layout> c;
  std::optional<extended_layout> e;
  layout_view& get() { return c ? static_cast<layout_view&>(*c) : *e; }
};
void make_view(int16_t layout, view_holder& h) {
  if (layout == 1)
    h.e.emplace();
  else
    h.c.emplace();
}

// The checks of a range: 0 with the clipped last number and whether it is the local range.
int16_t check_range(layout_view& view, int32_t first, int32_t& last, bool& local) {
  // Clips last but not first: a first number outside its range is an error, while a last number
  // beyond the end is shortened silently.
  if (first < 1 || first > last) return 3;
  const pcode_range r = view.range_of(first);
  if (r.error != 0) return r.error;
  if (first > r.end) return 3;
  last = static_cast<int32_t>(std::min<int64_t>(last, r.end));
  local = r.local;
  return 0;
}

// The final pair may lack its last two bytes: one value needs 6 bytes, three need 22. The 64-bit
// count avoids overflow for wide ranges.
bool length_fits(int32_t data_length, int32_t first, int32_t last) {
  return int64_t{data_length} >= (int64_t{last} - first + 1) * 8 - 2;
}

int16_t read_values(int16_t layout, int32_t first, int32_t last, int32_t data_length,
                    uint8_t* values, int32_t& last_read) {
  view_holder h;
  make_view(layout, h);
  layout_view& view = h.get();
  bool local = false;
  if (const int16_t rc = check_range(view, first, last, local); rc != 0) return rc;
  // Tested after the clipping, so the caller needs room only for the variables that exist, not for
  // all it asked for.
  if (!length_fits(data_length, first, last)) return 2;
  for (int32_t n = first; n <= last; ++n) {
    const pcode_place p = view.place_of(n);
    int32_t value = 0;
    int16_t places = 0;
    if (p.word) {
      const uint16_t w = layout == 1 ? core::fetch_space_word(p.space, p.address)
                                     : core::bus_read_word(p.space, p.address);
      // The cell is a signed word, so 0xFFFF reads as -1; places stays 0.
      value = static_cast<int16_t>(w);
    } else {
      const core::stable_reading cell = layout == 1 ? fetch_stable(p.space, p.address)
                                                    : core::bus_read_stable(p.space, p.address);
      decode_cell(value_type(), cell.flag, static_cast<int32_t>(cell.value), value, places);
    }
    store_pair(values + 8 * static_cast<int64_t>(n - first), value, places);
  }
  last_read = last;
  return 0;
}

int16_t write_values(int16_t layout, int32_t first, int32_t& last, int32_t data_length,
                     const uint8_t* values) {
  view_holder h;
  make_view(layout, h);
  layout_view& view = h.get();
  bool local = false;
  int32_t clipped = last;
  if (const int16_t rc = check_range(view, first, clipped, local); rc != 0) return rc;
  // The local variables, 1 to at most 99, can be read but not written through this path.
  if (local) return 3;
  if (!length_fits(data_length, first, clipped)) return 2;
  // Set before any transfer, so the clipped number reaches the caller even when a value is then
  // rejected with 5.
  if (layout == 1) last = clipped;
  // One look at the first cell is enough, since a clipped range never mixes words and 5-byte
  // cells.
  const bool words = view.place_of(first).word;
  if (words) {
    // Declared outside the if so that the lock, when the layout wants one, lasts for the whole
    // loop.
    std::optional<core::channel_lock> lock;
    if (view.lock_words()) {
      lock.emplace(core::request_channel);
      if (!lock->held()) return -6;
    }
    for (int32_t n = first; n <= clipped; ++n) {
      const int32_t value = load_pair(values + 8 * static_cast<int64_t>(n - first)).value;
      // Values are checked as they come to be written, so after a 5 the cells before the rejected
      // one already hold their new values.
      if (value < INT16_MIN || value > INT16_MAX) return 5;
      const pcode_place p = view.place_of(n);
      if (layout == 1)
        core::store_space_word(p.space, p.address, static_cast<uint16_t>(value));
      else
        core::bus_write_word(p.space, p.address, static_cast<uint16_t>(value));
    }
    return 0;
  }
  core::channel_lock lock(core::request_channel);
  if (!lock.held()) return -6;
  // The engine calls this for each request; build_request moves item past what it packed, and that
  // is how the range advances.
  auto build = [&](uint16_t, uint32_t slot, int32_t& item) -> int16_t {
    return build_request(view, slot, item, clipped, first, values);
  };
  return view.detail_engine()
             ? core::send_requests(write_pcode_macros_request, first, clipped, build)
             : core::run_requests(write_pcode_macros_request, first, clipped, build);
}

}  // namespace

int16_t pcode_macro_layout() {
  if ((read_flags().value & 0x80) == 0) return -1;
  core::table_directory_entry e{};
  // Without table 297 the layout is still classic: numbers from 10000 may work, while those below
  // get -7 from range_of.
  if (!table297_entry(e)) return 0;
  return (core::read_space_word(e.space, e.address + 4088) & 0x80) != 0 ? 1 : 0;
}

int16_t pcode_range_end(int16_t layout, int32_t first, int32_t& end) {
  view_holder h;
  make_view(layout, h);
  // The largest possible last number makes check_range clip to the true end of the range.
  int32_t last = INT32_MAX;
  bool local = false;
  const int16_t rc = check_range(h.get(), first, last, local);
  if (rc == 0) end = last;
  return rc;
}

int16_t read_pcode_macros(int16_t layout, int32_t first, int32_t last, int32_t data_length,
                          uint8_t* values, int32_t& last_read) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  return core::check_link_exit(read_values(layout, first, last, data_length, values, last_read));
}

int16_t write_pcode_macros(int16_t layout, int32_t first, int32_t& last, int32_t data_length,
                           const uint8_t* values) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  return core::check_link_exit(write_values(layout, first, last, data_length, values));
}

int16_t read_pcode_macro_info(int16_t layout, kv_pmacro_info* info) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  kv_pmacro_info out{};
  if (layout == 1) {
    const extended_layout view;
    const ext_config& c = view.config();
    out.count_10000 = static_cast<uint16_t>(c.n1);
    if ((c.x & 0x02) != 0) {
      // Reported in units of 65536 cells: s200 = 131072 gives size 2 and kind 3, s200 = 65536
      // gives size 1 and kind 2.
      out.size_20000 = static_cast<uint16_t>(c.s200 / 65536);
      out.kind_20000 = (c.s200 >> 16) > 1 ? 3 : 2;
    } else {
      out.size_20000 = static_cast<uint16_t>(c.n2);
      out.kind_20000 = (c.x & 0x04) != 0 ? 0 : 1;
    }
  } else {
    const classic_layout view;
    const bool has10000 = view.check_area(10000) == 0;
    const bool has20000 = view.check_area(20000) == 0;
    // One missing area is reported as size 0; only the absence of both is an error, and *info is
    // then left as it was.
    if (!has10000 && !has20000) return core::check_link_exit(6);
    out.count_10000 = has10000 ? core::read_config_word(0x14) : 0;
    if (view.has33()) {
      const uint32_t c33 = core::read_config_long(0x16);
      out.size_20000 = has20000 ? static_cast<uint16_t>(c33 >> 16) : 0;
      out.kind_20000 = (c33 >> 16) > 1 ? 3 : 2;
    } else {
      out.size_20000 = has20000 ? view.flags_count() : 0;
      out.kind_20000 = (view.flags() & 0x04) != 0 ? 0 : 1;
    }
  }
  *info = out;
  return core::check_link_exit(0);
}

int16_t read_pcode_macro_info2(kv_pmacro_info2* info) {
  if (const int16_t link = core::check_link_entry(); link != 0) return link;
  // Cleared after the link check but before the layout tests, so the codes 6 and 1 come with a
  // zeroed record while a link error leaves it untouched.
  std::memset(info, 0, 18);
  const int16_t layout = pcode_macro_layout();
  if (layout == -1) return core::check_link_exit(6);
  if (layout == 0) return core::check_link_exit(1);
  const extended_layout view;
  const ext_config& c = view.config();
  const bool bit1 = (c.x & 0x02) != 0, bit2 = (c.x & 0x04) != 0, bit3 = (c.x & 0x08) != 0;
  const bool bit6 = (c.x & 0x40) != 0;
  if ((c.x & 0x01) != 0) {
    info->count_10000 = c.n1;
    info->kind_10000 = 0;
  }
  // When n2 counts units of 65536, the size is reported under 200000 instead, and these two fields
  // stay 0.
  if ((bit2 || bit3) && !(bit1 && !bit6)) {
    info->size_20000 = static_cast<uint32_t>(c.s20);
    info->kind_20000 = bit2 ? 0 : 1;
  }
  // Exclusive with the next line through bit6. Sizes here are in cells, not in units of 65536 as
  // in read_pcode_macro_info.
  if (bit1 && !bit6) info->size_200000 = static_cast<uint32_t>(c.s20);
  if (bit6 && (bit2 || bit3)) info->size_200000 = static_cast<uint32_t>(c.s200);
  if (info->size_200000 > 0) info->kind_200000 = (info->size_200000 >> 16) > 1 ? 3 : 2;
  return core::check_link_exit(0);
}

}  // namespace kelvo::ncdata
