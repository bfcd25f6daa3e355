#include "core/program_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/bus.h"
#include "core/call_table.h"
#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/memory.h"
#include "core/param_cache.h"
#include "core/parameters.h"
#include "core/path_cache.h"
#include "platform/platform.h"

namespace kelvo::core {
namespace {

// ----- CNC memory -----

bool in_window(uint16_t space) {
  const connection* c = current_connection();
  return c != nullptr && space == c->window_space_code;
}

// n bytes in aligned pieces, in the window when the space is the window space code.
void read_block(uint16_t space, uint32_t addr, void* dst, uint32_t n) {
  if (in_window(space)) {
    read_window_raw_block(addr, dst, n);
  } else {
    bus_read_aligned(space, addr, dst, n);
  }
}

bool present(const table_directory_entry& e) { return e.size != 0 && e.address != 0; }

uint32_t now_seconds() { return platform::tick_ms() / 1000; }

// ----- chunk areas -----

constexpr uint32_t last_area_chunk_6bit = 29999;
constexpr uint16_t default_low_chunk = 40000;
constexpr uint32_t high_area_offset = 0x8000;
constexpr uint16_t last_high_chunk = program0_byte_chunk - 1;  // program 0's numbers lie above
constexpr uint32_t next_chunk_field = 60;
constexpr uint32_t previous_chunk_field = 62;
constexpr uint32_t codes_6bit = 80;
constexpr uint32_t codes_byte = 60;

// Where the chunks of the current path lie, read at the start of every call. Chunk n of the
// main area (table 53) lies at its address + (n - 1) x 64; the area holds chunks 1 to 29999
// (6-bit) or 1 to L - 1 (byte coding), and never more than program memory holds (configuration
// long 0x24, in chunks). Program 0 has up to 8 chunks in table 164, as far as its size reaches.
// Byte coding adds the chunks L to H at (u32 of table 367) + 0x8000 in space 0.
struct chunk_map {
  bool byte_coding = false;
  table_directory_entry area{};
  uint32_t area_chunks = 0;
  table_directory_entry zero{};
  uint32_t zero_chunks = 0;
  uint32_t low = 1;  // low..high, empty when high < low
  uint32_t high = 0;
  uint32_t high_base = 0;

  uint32_t per_chunk() const { return byte_coding ? chunk_bytes : codes_6bit; }
  uint32_t codes_per_chunk() const { return byte_coding ? codes_byte : codes_6bit; }
  uint16_t zero_first() const { return byte_coding ? program0_byte_chunk : program0_chunk; }
  // More chunk steps than this in one chain means the chain runs in a cycle.
  uint32_t total() const { return area_chunks + zero_chunks + (high >= low ? high - low + 1 : 0); }

  bool locate(uint16_t n, chunk_location& out) const {
    uint64_t address = 0;
    uint16_t space = 0;
    if (n == 0) return false;
    const uint32_t zero_index = uint32_t{n} - zero_first();  // wraps below program 0's chunks
    if (n >= zero_first() && zero_index < zero_chunks) {
      space = zero.space;
      address = uint64_t{zero.address} + uint64_t{zero_index} * chunk_bytes;
    } else if (n <= area_chunks) {
      space = area.space;
      address = uint64_t{area.address} + uint64_t{n - 1u} * chunk_bytes;
    } else if (byte_coding && n >= low && n <= high) {
      address = uint64_t{high_base} + high_area_offset + uint64_t{n - low} * chunk_bytes;
    } else {
      return false;
    }
    if (address == 0 || address + chunk_bytes > 0x100000000ull) return false;
    out = {space, static_cast<uint32_t>(address)};
    return true;
  }
};

chunk_map load_chunk_map(program_context& ctx) {
  chunk_map m;
  m.byte_coding = ctx.byte_coding != 0;
  m.area = table_entry(53);
  // The configuration long at 0x24 is the size of program memory in chunks.
  uint32_t memory = 0xffffffffu;
  if (config_block_size() >= 0x28) memory = read_config_long(0x24);
  uint32_t area_limit = last_area_chunk_6bit;
  if (m.byte_coding) {
    const table_directory_entry low_table = table_entry(402);
    const uint16_t low = present(low_table) && low_table.size >= 2
                             ? read_space_word(low_table.space, low_table.address)
                             : default_low_chunk;
    area_limit = low > 0 ? low - 1u : 0;
    ctx.low_chunk = low;
    ctx.high_chunk = 0;
    ctx.high_base = 0;
    const table_directory_entry high_table = table_entry(368);
    const table_directory_entry base_table = table_entry(367);
    if (present(high_table) && high_table.size >= 2 && present(base_table) &&
        base_table.size >= 4) {
      ctx.high_chunk = read_space_word(high_table.space, high_table.address);
      ctx.high_base = read_space_long(base_table.space, base_table.address);
      m.low = std::max<uint32_t>(low, 1);
      m.high = std::min(ctx.high_chunk, last_high_chunk);
      m.high_base = ctx.high_base;
    }
  }
  if (present(m.area)) m.area_chunks = std::min(area_limit, memory);
  m.zero = table_entry(164);
  if (present(m.zero)) {
    m.zero_chunks = std::min<uint32_t>(program0_chunk_count, m.zero.size / chunk_bytes);
  }
  return m;
}

bool chain_end(uint16_t chunk) { return chunk == 0 || chunk == no_chunk; }

// One chunk's codes, read in groups of 8 codes as they are needed.
class chunk_reader {
 public:
  explicit chunk_reader(const chunk_map& map) : map_(map) {}

  bool enter(uint16_t chunk) {
    if (!map_.locate(chunk, at_)) return false;
    chunk_ = chunk;
    loaded_ = 0;
    return true;
  }
  uint16_t chunk() const { return chunk_; }

  // Code i of the chunk (i below the codes per chunk).
  uint8_t code(uint32_t i) {
    load_group(i / 8);
    if (map_.byte_coding) return data_[i];
    // Code i is bits 6i to 6i + 5 of the data bytes, least significant bit first.
    const uint32_t byte = 6 * i / 8;
    const uint32_t shift = 6 * i % 8;
    uint32_t v = data_[byte];
    if (shift > 2) v |= uint32_t{data_[byte + 1]} << 8;
    return static_cast<uint8_t>((v >> shift) & 0x3f);
  }

  // The whole chunk in one read.
  void load_all() {
    if (loaded_ == all_groups) return;
    read_block(at_.space, at_.address, data_, chunk_bytes);
    loaded_ = all_groups;
  }

  uint16_t next() const { return link(next_chunk_field); }
  uint16_t previous() const { return link(previous_chunk_field); }

 private:
  static constexpr uint32_t all_groups = 0xffff;

  uint16_t link(uint32_t field) const {
    if (loaded_ == all_groups) return static_cast<uint16_t>(data_[field] | data_[field + 1] << 8);
    return read_space_word(at_.space, at_.address + field);
  }

  void load_group(uint32_t g) {
    if ((loaded_ & (1u << g)) != 0) return;
    const uint32_t size = map_.byte_coding ? 8 : 6;
    read_block(at_.space, at_.address + g * size, data_ + g * size, size);
    loaded_ |= 1u << g;
  }

  const chunk_map& map_;
  chunk_location at_{};
  uint16_t chunk_ = 0;
  uint32_t loaded_ = 0;  // bit g: group g is in data_
  uint8_t data_[chunk_bytes] = {};
};

enum class walk_result { ok, missing, damaged };

// Moves `chunk` on by `steps` chunks through the next (or previous) words. `entered` counts the
// chunk steps of the whole operation against the map's total.
walk_result walk_chain(const chunk_map& map, uint16_t& chunk, uint32_t steps, bool backward,
                       uint32_t& entered) {
  chunk_reader reader(map);
  for (; steps > 0; --steps) {
    if (!reader.enter(chunk)) return walk_result::missing;  // the text ends before
    const uint16_t next = backward ? reader.previous() : reader.next();
    if (chain_end(next)) return walk_result::missing;
    if (++entered >= map.total()) return walk_result::damaged;
    chunk = next;
  }
  return walk_result::ok;
}

// ----- the text decoder -----

// `more`: the decode goes on (used only between the steps of one decode).
enum class decode_end { more, full, terminator, chain_end, damaged };

class text_decoder {
 public:
  text_decoder(program_context& ctx, const chunk_map& map, program_cursor& cursor,
               uint32_t& entered, char* dst, uint32_t room, char terminator)
      : ctx_(ctx),
        map_(map),
        cur_(cursor),
        entered_(entered),
        dst_(dst),
        room_(room),
        terminator_(terminator),
        reader_(map) {}

  uint32_t count() const { return count_; }

  decode_end run() {
    if (cur_.pending != nullptr) {
      if (const decode_end end = deliver(cur_.pending); end != decode_end::more) return end;
    }
    if (count_ >= room_) return decode_end::full;
    if (!reader_.enter(cur_.chunk)) return end_text();
    const uint32_t codes = map_.codes_per_chunk();
    while (count_ < room_) {
      if (cur_.index >= codes) {
        const uint16_t next = reader_.next();
        if (chain_end(next)) return end_text();
        if (++entered_ >= map_.total()) return decode_end::damaged;  // a cycle
        if (!reader_.enter(next)) return end_text();                 // a chunk outside every area
        cur_.chunk = next;
        cur_.index = 0;
        continue;
      }
      const uint8_t code = reader_.code(cur_.index);
      const decode_end end = map_.byte_coding ? byte_code(code) : packed_code(code);
      if (end != decode_end::more) return end;
    }
    return decode_end::full;
  }

 private:
  static constexpr decode_end go_on = decode_end::more;
  static constexpr uint8_t no_colon_code = 0x40;

  // The text ends here; later reads of an open program find nothing more.
  decode_end end_text() {
    cur_ = {no_chunk, 0, 0, nullptr};
    return decode_end::chain_end;
  }

  decode_end packed_code(uint8_t code) {
    if (code == 0x3f) {  // end of the chunk's data
      cur_.index = static_cast<uint8_t>(map_.codes_per_chunk());
      return go_on;
    }
    ++cur_.index;
    if (cur_.prefix == 0) {
      if (code == 0x38) {
        cur_.prefix = 0x76;
        return go_on;
      }
      if (code == 0x3e) {
        cur_.prefix = 0x3e;
        return go_on;
      }
      return table_char(code, ctx_.code_table[code]);
    }
    const uint8_t prefix = cur_.prefix;
    cur_.prefix = 0;
    if (prefix == 0x3e && code <= 1) return table_char(no_colon_code, ctx_.code_table[62 + code]);
    return keyword(code + prefix - 0x40u);
  }

  decode_end byte_code(uint8_t code) {
    if (code == 0xff) {  // end of the chunk's data
      cur_.index = static_cast<uint8_t>(map_.codes_per_chunk());
      return go_on;
    }
    ++cur_.index;
    if (code < 0x40) return table_char(code, ctx_.code_table[code]);
    return keyword(code - 0x40u);
  }

  // A character from the code table, with the colon rule: while the state is 1, code 0x0c
  // gives ':'. After each such character the state becomes its own bit 0, so the rule applies
  // from the second character of a decode on.
  decode_end table_char(uint8_t code, char ch) {
    if (ctx_.colon_state == 1 && code == 0x0c) ch = ':';
    ctx_.colon_state &= 1;
    dst_[count_++] = ch;
    return ch == terminator_ ? decode_end::terminator : go_on;
  }

  // A keyword beyond the count, or whose text could not be allocated, ends the text.
  decode_end keyword(uint32_t index) {
    if (index >= ctx_.keyword_count || ctx_.keywords[index] == nullptr) return end_text();
    return deliver(ctx_.keywords[index]);
  }

  // As much of `text` as fits; the rest stays pending in the cursor.
  decode_end deliver(const char* text) {
    cur_.pending = nullptr;
    while (*text != '\0') {
      if (count_ >= room_) {
        cur_.pending = text;
        return decode_end::full;
      }
      const char ch = *text++;
      dst_[count_++] = ch;
      if (ch == terminator_) {
        if (*text != '\0') cur_.pending = text;
        return decode_end::terminator;
      }
    }
    return go_on;
  }

  program_context& ctx_;
  const chunk_map& map_;
  program_cursor& cur_;
  uint32_t& entered_;
  char* dst_;
  uint32_t room_;
  char terminator_;
  chunk_reader reader_;
  uint32_t count_ = 0;
};

// ----- the colon parameter -----

constexpr uint16_t colon_parameter = 3205;

void reload_colon_flag(program_context& ctx) {
  if (ctx.colon_located == 0) {
    ctx.colon_located =
        locate_parameter(colon_parameter, ctx.colon_space, ctx.colon_address) == 0 ? 1 : 2;
  }
  ctx.colon_state =
      ctx.colon_located == 1 ? 2 | (read_space_byte(ctx.colon_space, ctx.colon_address) & 1) : 0;
}

// ----- the program directory -----

// Tables 51 (numbers) and 52 (first chunks), slot by slot, u16 or in 8-digit mode u32 (a chunk
// in the low half). The slot count is configuration word 0x22, cut to what both tables hold.
struct program_directory {
  table_directory_entry numbers{};
  table_directory_entry chunks{};
  uint32_t width = 2;
  uint32_t slots = 0;

  uint32_t mask() const { return width == 4 ? 0x7fffffffu : 0x7fffu; }
  uint32_t program0() const { return width == 4 ? 100000000u : 10000u; }

  uint32_t number_at(uint32_t offset) const {
    return width == 4 ? read_space_long(numbers.space, numbers.address + offset)
                      : read_space_word(numbers.space, numbers.address + offset);
  }
  uint16_t chunk_at(uint32_t offset) const {
    return width == 4
               ? static_cast<uint16_t>(read_space_long(chunks.space, chunks.address + offset))
               : read_space_word(chunks.space, chunks.address + offset);
  }

  // Calls f(slot, raw number) for every slot until f answers true; the numbers are read in
  // blocks.
  template <class F>
  void scan(F f) const {
    constexpr uint32_t block_slots = 64;
    uint8_t block[block_slots * 4];
    for (uint32_t first = 0; first < slots; first += block_slots) {
      const uint32_t n = std::min(block_slots, slots - first);
      read_block(numbers.space, numbers.address + first * width, block, n * width);
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = 0;
        std::memcpy(&v, block + i * width, width);
        if (f(first + i, v)) return;
      }
    }
  }
};

constexpr uint32_t slot_count_word = 0x22;

program_directory load_directory(const program_context& ctx) {
  program_directory d;
  d.width = ctx.o8_mode != 0 ? 4 : 2;
  d.numbers = table_entry(51);
  d.chunks = table_entry(52);
  if (!present(d.numbers) || !present(d.chunks)) return d;
  if (config_block_size() < slot_count_word + 2) return d;
  d.slots = std::min<uint32_t>(
      {read_config_word(slot_count_word), d.numbers.size / d.width, d.chunks.size / d.width});
  return d;
}

void free_locations(program_context& ctx) {
  while (program_location* node = ctx.locations) {
    ctx.locations = node->next;
    platform::heap_free(node);
  }
}

// ----- position caches -----

// The path's table records hold what program memory needs of the CNC beyond the directory
// lookups, in entries that no other reader gives a meaning: the edit counter is table 440 (a
// u16; the table's presence enables the caches), the protected range is tables 251 (switch
// byte), 17 and 22 (u32 bounds); the chunk area is table 53. Tables 331 and 414 to 416 are not
// program memory's: they hold positions and spindle data for other readers.
//
// Caching is on for the current path when its edit counter is there.
struct cache_gate {
  bool enabled = false;
  uint16_t path = 0;
  table_directory_entry counter{};
};

cache_gate position_cache_gate() {
  cache_gate g;
  const connection* c = current_connection();
  if (c == nullptr || c->current_path >= position_cache_paths) return g;
  g.path = c->current_path;
  g.counter = cached_table_record().table_440;
  g.enabled = present(g.counter);
  return g;
}

// Process-wide per path, guarded by the handle-table lock.
edit_stamp edit_slots[position_cache_paths];

// True when the cache of `copy` is current; else `copy` takes the slot's value and the cache
// counts as stale.
bool cache_current(const cache_gate& g, edit_stamp& copy) {
  edit_stamp slot{};
  {
    handle_table_guard guard;
    const uint16_t counter = read_space_word(g.counter.space, g.counter.address);
    edit_stamp& shared = edit_slots[g.path];
    if (counter != shared.counter) shared = {counter, now_seconds()};
    slot = shared;
  }
  if (copy == slot) return true;
  copy = slot;
  return false;
}

// The entry to replace: the one with the key, else a free one, else the oldest (the first of
// equals).
template <class Entry, class Key>
Entry& replace_slot(Entry (&entries)[position_cache_size], Key key) {
  Entry* oldest = &entries[0];
  Entry* free_entry = nullptr;
  for (Entry& e : entries) {
    if (key(e) != 0 && key(e) == key.wanted) return e;
    if (key(e) == 0 && free_entry == nullptr) free_entry = &e;
    if (e.stamp < oldest->stamp) oldest = &e;
  }
  return free_entry != nullptr ? *free_entry : *oldest;
}

struct text_key {
  uint32_t wanted;
  uint32_t operator()(const text_position_entry& e) const { return e.number; }
};
struct block_key {
  uint32_t wanted;
  uint32_t operator()(const block_position_entry& e) const { return e.key; }
};

// The entry with the key, when the cache is still current; a stale cache is emptied.
template <class Entry, class Key>
const Entry* find_cached(Entry (&entries)[position_cache_size], edit_stamp& stamp,
                         const cache_gate& g, Key key) {
  if (!cache_current(g, stamp)) {
    std::fill(std::begin(entries), std::end(entries), Entry{});
    return nullptr;
  }
  for (const Entry& e : entries) {
    if (key(e) != 0 && key(e) == key.wanted) return &e;
  }
  return nullptr;
}

const text_position_entry* find_text_position(program_context& ctx, const cache_gate& g,
                                              uint32_t number) {
  return find_cached(ctx.text_positions[g.path], ctx.text_stamp[g.path], g, text_key{number});
}

void store_text_position(program_context& ctx, const cache_gate& g, uint32_t number,
                         uint32_t position, uint16_t chunk) {
  replace_slot(ctx.text_positions[g.path], text_key{number}) = {now_seconds(), number, position,
                                                                chunk};
}

const block_position_entry* find_block_position(program_context& ctx, const cache_gate& g,
                                                uint16_t first_chunk) {
  return find_cached(ctx.block_positions[g.path], ctx.block_stamp[g.path], g,
                     block_key{first_chunk});
}

void store_block_position(program_context& ctx, const cache_gate& g, uint32_t position,
                          uint16_t first_chunk, uint16_t chunk, uint32_t count) {
  replace_slot(ctx.block_positions[g.path], block_key{first_chunk}) = {now_seconds(), position,
                                                                       first_chunk, chunk, count};
}

// ----- reading text at a position -----

// Decodes from index `index` (a position's remainder) of `chunk`; `entered` continues the
// operation's chunk steps.
int16_t decode_at(program_context& ctx, const chunk_map& map, uint16_t chunk, uint32_t index,
                  uint32_t& entered, char* buffer, int32_t& length, char terminator) {
  const uint32_t room = length > 0 ? static_cast<uint32_t>(length) : 0;
  length = 0;
  if (index >= map.codes_per_chunk()) {  // byte coding: indexes 60 to 63 start the next chunk
    const walk_result w = walk_chain(map, chunk, 1, false, entered);
    if (w != walk_result::ok) return w == walk_result::missing ? 1 : damaged_program_code;
    index = 0;
  }
  chunk_location at{};
  if (!map.locate(chunk, at)) return 1;
  reload_colon_flag(ctx);
  program_cursor cursor{chunk, static_cast<uint8_t>(index), 0, nullptr};
  text_decoder decoder(ctx, map, cursor, entered, buffer, room, terminator);
  const decode_end end = decoder.run();
  length = static_cast<int32_t>(decoder.count());
  return end == decode_end::damaged ? damaged_program_code : 0;
}

// ----- counting -----

// End-of-block codes at positions [lo, hi) of a chain, `chunk` holding lo; `chunk_out` gets the
// chunk holding hi. A 6-bit code after a prefix is not an end of block; the chunk's end marker
// ends its codes.
int32_t count_forward(const chunk_map& map, uint16_t chunk, uint32_t lo, uint32_t hi,
                      uint16_t& chunk_out, uint32_t& entered) {
  const uint32_t per = map.per_chunk();
  const uint32_t codes = map.codes_per_chunk();
  const uint32_t last = hi / per;
  uint32_t ordinal = lo / per;
  uint32_t index = lo % per;
  uint32_t count = 0;
  bool prefix = false;
  chunk_reader reader(map);
  for (;;) {
    if (!reader.enter(chunk)) return -1;
    const uint32_t end = std::min(ordinal == last ? hi % per : per, codes);
    for (uint32_t i = index; i < end; ++i) {
      const uint8_t code = reader.code(i);
      if (map.byte_coding) {
        if (code == 0xff) break;
        count += code == end_of_block_code;
        continue;
      }
      if (code == 0x3f) break;
      if (prefix) {
        prefix = false;
      } else if (code == 0x38 || code == 0x3e) {
        prefix = true;
      } else {
        count += code == end_of_block_code;
      }
    }
    if (ordinal == last) {
      chunk_out = chunk;
      return static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
    }
    const uint16_t next = reader.next();
    if (chain_end(next) || ++entered >= map.total()) return -1;
    chunk = next;
    ++ordinal;
    index = 0;
  }
}

int32_t count_between(const chunk_map& map, uint32_t from, uint16_t chunk, uint32_t to,
                      uint16_t& chunk_out) {
  uint32_t entered = 0;
  if (to >= from) return count_forward(map, chunk, from, to, chunk_out, entered);
  const uint32_t per = map.per_chunk();
  if (walk_chain(map, chunk, from / per - to / per, true, entered) != walk_result::ok) return -1;
  entered = 0;  // a forward pass of its own over the chunks just walked
  uint16_t ignored = 0;
  const int32_t n = count_forward(map, chunk, to, from, ignored, entered);
  if (n >= 0) chunk_out = chunk;
  return n;
}

// ----- context -----

// Makes `c` the current connection for the life of the scope.
class current_as {
 public:
  explicit current_as(connection* c) : saved_(current_connection()) { set_current_connection(c); }
  ~current_as() { set_current_connection(saved_); }
  current_as(const current_as&) = delete;
  current_as& operator=(const current_as&) = delete;

 private:
  connection* saved_;
};

// Keyword codes reach at most 0xbf texts (byte coding: 0x40 to 0xfe).
constexpr uint32_t keyword_limit = 0xff - 0x40;

void load_code_table(program_context& ctx) {
  const table_directory_entry t = table_entry(54);
  if (present(t)) {
    read_block(t.space, t.address, ctx.code_table, std::min<uint32_t>(t.size, code_table_size));
  }
  ctx.code_table[end_of_block_code] = '\n';
}

void load_keywords(program_context& ctx) {
  const table_directory_entry t = table_entry(55);
  if (!present(t)) return;
  const uint32_t count = std::min<uint32_t>(t.size / 2, keyword_limit);
  if (count == 0) return;
  ctx.keywords = static_cast<char**>(platform::heap_alloc_zeroed(count * sizeof(char*)));
  if (ctx.keywords == nullptr) return;
  ctx.keyword_count = static_cast<uint16_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    // A counted string: a length byte, then the characters; the entry holds the low 16 bits of
    // its address, the high 16 bits are those of the table's.
    const uint32_t at = (t.address & 0xffff0000u) | read_space_word(t.space, t.address + 2 * i);
    const uint8_t n = read_space_byte(t.space, at);
    auto* text = static_cast<char*>(platform::heap_alloc_zeroed(n + 1u));
    if (text == nullptr) continue;  // decoding ends at this keyword
    if (n != 0) read_block(t.space, at + 1, text, n);
    ctx.keywords[i] = text;
  }
}

}  // namespace

// ----- context -----

int16_t upload_init(connection* c) {
  if (c == nullptr) return 1;
  current_as current(c);
  free_program_context(c);
  void* block = platform::heap_alloc_zeroed(sizeof(program_context));
  if (block == nullptr) return 1;
  // Owned by the connection at once, so that a link error raised below frees it with it.
  c->program = new (block) program_context{};
  program_context& ctx = *c->program;
  load_code_table(ctx);
  load_keywords(ctx);
  ctx.byte_coding = get_info_ext_a() != 0 ? 1 : 0;
  load_o8_mode(&ctx);
  return 0;
}

void free_program_context(connection* c) {
  if (c == nullptr || c->program == nullptr) return;
  program_context* ctx = c->program;
  c->program = nullptr;
  if (ctx->keywords != nullptr) {
    for (uint32_t i = 0; i < ctx->keyword_count; ++i) platform::heap_free(ctx->keywords[i]);
    platform::heap_free(ctx->keywords);
  }
  free_locations(*ctx);
  ctx->~program_context();
  platform::heap_free(ctx);
}

program_context* program_context_of() {
  connection* c = current_connection();
  return c != nullptr ? c->program : nullptr;
}

uint8_t byte_coded_programs() {
  const program_context* ctx = program_context_of();
  return ctx != nullptr ? ctx->byte_coding : 0;
}

uint8_t o8_mode() {
  const program_context* ctx = program_context_of();
  return ctx != nullptr ? ctx->o8_mode : 0;
}

uint32_t program_name_room() { return o8_mode() != 0 ? 9 : 6; }

int16_t load_o8_mode(program_context* ctx) {
  if (ctx == nullptr) return -1;
  uint8_t value = 0;
  const int16_t r = read_param_byte(9964, value);
  ctx->o8_mode = (r == 0 && (value & 0x40) != 0) ? 1 : 0;
  return r;
}

int16_t reload_o8_mode() {
  program_context* ctx = program_context_of();
  if (ctx == nullptr) return 0;
  // Parameter 3205 lies elsewhere on the new path: locate it again at the next decode.
  ctx->colon_located = 0;
  return load_o8_mode(ctx);
}

int16_t refuse_o8_mode(uint16_t handle) {
  const int16_t r = check_call_entry(handle);
  if (r != 0) return r;
  return check_link_after(o8_mode() != 0 ? 1 : 0);
}

// ----- chunks and the directory -----

chunk_location chunk_address(uint16_t chunk) {
  program_context* ctx = program_context_of();
  if (ctx == nullptr) return {};
  chunk_location at{};
  if (!load_chunk_map(*ctx).locate(chunk, at)) return {};
  return at;
}

uint16_t find_program(uint32_t number, program_context* ctx) {
  if (ctx == nullptr) return no_chunk;
  if (number == 0) return ctx->byte_coding != 0 ? program0_byte_chunk : program0_chunk;
  const program_directory d = load_directory(*ctx);
  if (d.slots == 0) return no_chunk;

  // A remembered slot is used when it still holds the number; otherwise the list is dropped.
  for (program_location** link = &ctx->locations; *link != nullptr; link = &(*link)->next) {
    program_location* node = *link;
    if (node->number != number) continue;
    *link = node->next;
    node->next = ctx->locations;
    ctx->locations = node;
    const uint32_t offset = node->slot_offset;
    if (offset % d.width == 0 && offset / d.width < d.slots &&
        (d.number_at(offset) & d.mask()) == number) {
      return d.chunk_at(offset);
    }
    free_locations(*ctx);
    break;
  }

  uint32_t found = UINT32_MAX;
  d.scan([&](uint32_t slot, uint32_t value) {
    if ((value & d.mask()) != number) return false;
    found = slot;
    return true;
  });
  if (found == UINT32_MAX) return no_chunk;
  const uint32_t offset = found * d.width;
  if (auto* node =
          static_cast<program_location*>(platform::heap_alloc_zeroed(sizeof(program_location)))) {
    *node = {ctx->locations, number, offset};
    ctx->locations = node;
  }
  return d.chunk_at(offset);
}

uint16_t find_program_current(uint32_t number) {
  return find_program(number, program_context_of());
}

uint32_t list_program_numbers(uint32_t* numbers, uint32_t room) {
  const program_context* ctx = program_context_of();
  if (ctx == nullptr) return 0;
  const program_directory d = load_directory(*ctx);
  if (numbers == nullptr) return d.slots;
  std::vector<uint32_t> found;
  found.reserve(d.slots);
  d.scan([&](uint32_t, uint32_t value) {
    value &= d.mask();
    if (value != 0) found.push_back(value == d.program0() ? 0 : value);
    return false;
  });
  std::sort(found.begin(), found.end());
  const uint32_t n = std::min(static_cast<uint32_t>(found.size()), room);
  std::copy_n(found.begin(), n, numbers);
  return n;
}

// ----- text -----

int16_t open_program(uint32_t number) {
  program_context* ctx = program_context_of();
  if (ctx == nullptr || ctx->open != 0) return 1;
  const uint16_t first = find_program(number, ctx);
  if (first == no_chunk) return 1;
  ctx->cursor = {first, 0, 0, nullptr};
  ctx->cursor_chunks = 0;
  ctx->open = 1;
  reload_colon_flag(*ctx);
  return 0;
}

int16_t read_open_program(char* buffer, int32_t& length) {
  program_context* ctx = program_context_of();
  if (ctx == nullptr || ctx->open == 0) return 1;
  const uint32_t room = length > 0 ? static_cast<uint32_t>(length) : 0;
  const chunk_map map = load_chunk_map(*ctx);
  text_decoder decoder(*ctx, map, ctx->cursor, ctx->cursor_chunks, buffer, room, '%');
  const decode_end end = decoder.run();
  length = static_cast<int32_t>(decoder.count());
  return end == decode_end::damaged ? damaged_program_code : 0;
}

int16_t close_program() {
  program_context* ctx = program_context_of();
  if (ctx == nullptr || ctx->open == 0) return 1;
  ctx->open = 0;
  return 0;
}

int16_t read_program_text(uint32_t number, uint32_t position, char* buffer, int32_t& length,
                          char terminator) {
  program_context* ctx = program_context_of();
  if (ctx == nullptr) {
    length = 0;
    return 1;
  }
  const chunk_map map = load_chunk_map(*ctx);
  uint16_t chunk = find_program(number, ctx);
  uint32_t entered = 0;
  const walk_result w = chunk == no_chunk
                            ? walk_result::missing
                            : walk_chain(map, chunk, position / map.per_chunk(), false, entered);
  if (w != walk_result::ok) {
    length = 0;
    return w == walk_result::missing ? 1 : damaged_program_code;
  }
  return decode_at(*ctx, map, chunk, position % map.per_chunk(), entered, buffer, length,
                   terminator);
}

int16_t read_program_text_cached(uint32_t number, uint32_t position, char* buffer, int32_t& length,
                                 char terminator) {
  program_context* ctx = program_context_of();
  if (ctx == nullptr) {
    length = 0;
    return 1;
  }
  const chunk_map map = load_chunk_map(*ctx);
  const uint16_t first = find_program(number, ctx);
  if (first == no_chunk) {
    length = 0;
    return 1;
  }
  const uint32_t per = map.per_chunk();
  const uint32_t ordinal = position / per;
  const cache_gate gate = position_cache_gate();
  const text_position_entry* hit = gate.enabled ? find_text_position(*ctx, gate, number) : nullptr;

  uint16_t chunk = first;
  uint32_t entered = 0;
  walk_result w = walk_result::missing;
  if (hit != nullptr && position >= hit->position) {
    chunk = static_cast<uint16_t>(hit->chunk);
    w = walk_chain(map, chunk, ordinal - hit->position / per, false, entered);
  } else if (hit != nullptr && position > hit->position / 2) {
    chunk = static_cast<uint16_t>(hit->chunk);
    w = walk_chain(map, chunk, hit->position / per - ordinal, true, entered);
    entered = 0;  // the decode is a forward pass of its own
  }
  if (w != walk_result::ok) {  // no entry, near the start, or an entry that does not hold
    chunk = first;
    entered = 0;
    w = walk_chain(map, chunk, ordinal, false, entered);
  }
  if (w != walk_result::ok) {
    length = 0;
    return w == walk_result::missing ? 1 : damaged_program_code;
  }
  if (gate.enabled && number != 0) store_text_position(*ctx, gate, number, position, chunk);
  return decode_at(*ctx, map, chunk, position % per, entered, buffer, length, terminator);
}

int16_t read_program_head(uint16_t first_chunk, char* buffer, int32_t& length) {
  program_context* ctx = program_context_of();
  if (ctx == nullptr || first_chunk == no_chunk) {
    length = 0;
    return 1;
  }
  const chunk_map map = load_chunk_map(*ctx);
  uint32_t entered = 0;
  return decode_at(*ctx, map, first_chunk, 0, entered, buffer, length, '%');
}

// ----- counting -----

int16_t count_program_lines(uint32_t number, uint32_t positions, uint32_t& count) {
  program_context* ctx = program_context_of();
  if (ctx == nullptr) return 1;
  const chunk_map map = load_chunk_map(*ctx);
  uint16_t chunk = find_program(number, ctx);
  if (chunk == no_chunk) return 1;
  const uint32_t per = map.per_chunk();
  const uint32_t codes = map.codes_per_chunk();
  chunk_reader reader(map);
  uint32_t remaining = positions;
  uint32_t lines = 0;
  uint32_t entered = 0;
  bool skip = false;
  while (remaining > 0) {
    if (!reader.enter(chunk)) return 1;
    reader.load_all();
    const uint32_t n = std::min(remaining, per);
    for (uint32_t i = 0; i < std::min(n, codes); ++i) {
      const uint8_t code = reader.code(i);
      if (map.byte_coding) {
        lines += code < 0x40 && ctx->code_table[code] == '\n';
      } else if (skip) {
        skip = false;
      } else if (code == 0x38 || code == 0x3e) {
        skip = true;
      } else {
        lines += ctx->code_table[code] == '\n';
      }
    }
    remaining -= n;
    if (remaining == 0) break;
    chunk = reader.next();
    if (++entered >= map.total()) return 1;
  }
  count = lines;
  return 0;
}

int32_t count_blocks(uint32_t from, uint16_t chunk, uint32_t to, uint16_t& chunk_out) {
  program_context* ctx = program_context_of();
  if (ctx == nullptr) return -1;
  return count_between(load_chunk_map(*ctx), from, chunk, to, chunk_out);
}

int32_t count_blocks_cached(bool store, uint16_t first_chunk, uint32_t position) {
  program_context* ctx = program_context_of();
  if (ctx == nullptr) return -1;
  const chunk_map map = load_chunk_map(*ctx);
  cache_gate gate = position_cache_gate();
  if (first_chunk == 0 || first_chunk >= program0_byte_chunk) gate.enabled = false;
  const block_position_entry* hit =
      gate.enabled ? find_block_position(*ctx, gate, first_chunk) : nullptr;

  uint16_t reached = first_chunk;
  int32_t count = -1;
  if (hit != nullptr && position == hit->position) {
    reached = hit->chunk;
    count = static_cast<int32_t>(std::min<uint32_t>(hit->count, INT32_MAX));
  } else if (hit != nullptr && position > hit->position) {
    const int32_t more = count_between(map, hit->position, hit->chunk, position, reached);
    if (more >= 0)
      count = static_cast<int32_t>(std::min<int64_t>(int64_t{hit->count} + more, INT32_MAX));
  } else if (hit != nullptr && position > hit->position / 2) {
    const int32_t fewer = count_between(map, hit->position, hit->chunk, position, reached);
    if (fewer >= 0 && static_cast<uint32_t>(fewer) <= hit->count) {
      count = static_cast<int32_t>(std::min<uint32_t>(hit->count - fewer, INT32_MAX));
    }
  }
  if (count < 0) count = count_between(map, 0, first_chunk, position, reached);
  if (count >= 0 && gate.enabled && store) {
    store_block_position(*ctx, gate, position, first_chunk, reached, static_cast<uint32_t>(count));
  }
  return count;
}

// ----- small helpers -----

char code_to_char(uint8_t code) {
  const program_context* ctx = program_context_of();
  if (ctx == nullptr || code >= code_table_size) return 0;
  return ctx->code_table[code];
}

void program_number_to_name(int32_t number, char* buffer, uint32_t room) {
  if (buffer == nullptr || room == 0) return;
  if (number == -1) {
    std::snprintf(buffer, room, "MDI");
  } else {
    std::snprintf(buffer, room, "O%u", static_cast<unsigned>(static_cast<uint32_t>(number)));
  }
}

int16_t check_program_protect(int32_t number, int all_ranges) {
  if (number == 0) return 0;
  const param_location_cache& locations = current_param_locations();
  auto byte_at = [](const param_location& at) -> uint8_t {
    return at.space == 0 && at.address == 0 ? 0 : read_space_byte(at.space, at.address);
  };
  const uint8_t p3202 = byte_at(locations.loc_3202);
  if (all_ranges != 0 || (p3202 & 0x40) == 0) {
    if ((p3202 & 0x01) != 0 && number >= 8000 && number <= 8999) return 7;
    if ((p3202 & 0x10) != 0 && number >= 9000 && number <= 9999) return 7;
    if (o8_mode() != 0) {
      const uint8_t p3204 = byte_at(locations.loc_3204);
      if ((p3204 & 0x08) != 0 && number >= 80000000 && number <= 89999999) return 7;
      if ((p3204 & 0x10) != 0 && number >= 90000000 && number <= 99999999) return 7;
    }
  }
  // The path's own protected range: the switch byte in table 251 and the inclusive bounds in
  // tables 17 and 22 of the path's table records.
  const table_record_cache& r = cached_table_record();
  const table_directory_entry& on = r.table_251;
  const table_directory_entry& lowest = r.table_17;
  const table_directory_entry& highest = r.table_22;
  if (!present(on) || !present(lowest) || !present(highest) || lowest.size < 4 ||
      highest.size < 4) {
    return 0;
  }
  if ((read_space_byte(on.space, on.address) & 0x01) == 0) return 0;
  const uint32_t low = read_space_long(lowest.space, lowest.address);
  const uint32_t high = read_space_long(highest.space, highest.address);
  const auto n = static_cast<uint32_t>(number);
  return n >= low && n <= high ? 7 : 0;
}

void reset_program_edit_counters() {
  handle_table_guard guard;
  std::fill(std::begin(edit_slots), std::end(edit_slots), edit_stamp{});
}

}  // namespace kelvo::core
