/*
 * Programs are read and edited directly in simulated bus memory, where a directory slot holds a
 * program's number and the first of its linked chunks. Each operation looks the directory up
 * afresh, finds a slot by number and follows its chain, so changes made to memory by others are
 * seen. Nothing is cached and there is no free list: a chunk is free when no registered program's
 * chain reaches it. Changes end in after_change, which recounts the derived tables from the
 * directory and must therefore run after the slots are written.
 */
#include "sim/program_store.h"

#include <algorithm>
#include <array>
#include <exception>

#include "sim/cnc_layout.h"
#include "sim/cnc_server.h"
#include "sim/program_builder.h"

namespace kelvo::sim {

namespace dj = download_job;

// Space and address have to be resolved together. An entry with the window code has its address
// counted from the window base in the window space; other entries use their own space code and
// plain address.
uint8_t TableAccess::space() const {
  return e.space == default_window_space_code ? window_space : static_cast<uint8_t>(e.space);
}
uint32_t TableAccess::at(uint32_t offset) const {
  return (e.space == default_window_space_code ? window_base : 0u) + e.address + offset;
}
uint16_t TableAccess::word(uint32_t offset) const { return mem.peek16(space(), at(offset)); }
uint32_t TableAccess::slot(uint32_t offset, uint32_t width) const {
  return width == 4 ? mem.peek32(space(), at(offset)) : mem.peek16(space(), at(offset));
}
void TableAccess::set_slot(uint32_t offset, uint32_t width, uint32_t v) {
  if (width == 4)
    mem.poke32(space(), at(offset), v);
  else
    mem.poke16(space(), at(offset), static_cast<uint16_t>(v));
}
void TableAccess::put(uint32_t offset, const std::vector<uint8_t>& bytes) {
  mem.poke_bytes(space(), at(offset), bytes.data(), bytes.size());
}

// False, meaning 6-bit codes, is also the answer when the information ring or the field is
// missing. The coding field counts only if the option flag says it is there, so the flag is tested
// first.
bool program_byte_coded(BusMemory& mem, uint16_t path) {
  const RingLayout info = ring_layout_in(mem, path, channel::info);
  if (info.slots == 0) return false;
  const std::vector<uint8_t> record = RingView(mem, info).record(0);
  if (record.size() < system_info::program_coding + 4) return false;
  if ((load16(record.data() + system_info::option_flags) & system_info::option_program_coding) == 0)
    return false;
  return load32(record.data() + system_info::program_coding) != 0;
}

namespace {

// The table has one character for each of the 64 codes. When it is absent or short, ok is false
// and the array is all zeros, so callers must test ok before using it.
std::array<char, 64> code_table(BusMemory& mem, uint16_t path, bool& ok) {
  std::array<char, 64> chars{};
  const DirectoryEntry e = table_entry_in(mem, path, 54);
  ok = e.present() && e.size >= 64;
  if (!ok) return chars;
  TableAccess table{mem, e};
  for (uint32_t i = 0; i < 64; ++i)
    chars[i] = static_cast<char>(mem.peek8(table.space(), table.at(i)));
  return chars;
}

// The header holds the configuration block's place relative to the path's window, so the window's
// start is added to get an address that can be read.
uint32_t config_of(BusMemory& mem, uint16_t path) {
  return path_window(path) + mem.window32(path_window(path) + window_header::config_block);
}

}  // namespace

bool encode_program(BusMemory& mem, uint16_t path, bool bytes, const std::string& text,
                    std::vector<uint8_t>& codes) {
  bool ok = false;
  const std::array<char, 64> chars = code_table(mem, path, ok);
  if (!ok) return false;
  // The builder needs an image to work on, but only its encoder is wanted here; the scratch image
  // is dropped and the simulated memory is not touched.
  CncImage scratch;
  ProgramBuilder coder(scratch);
  coder.code_table(chars).byte_coding(bytes);
  try {
    codes = coder.encode(text);
  } catch (const std::exception&) {
    // The encoder throws on text it can't code. The caller's codes then keep their former content,
    // since the assignment never took place.
    return false;
  }
  return true;
}

struct ProgramStore::Directory {
  TableAccess numbers;
  TableAccess firsts;
  TableAccess area;
  uint32_t slots;
  uint32_t chunks;
  uint32_t width;
  uint32_t mask;

  // The mask removes the top bit of the slot, which is a flag and not part of the number.
  uint32_t number(uint32_t s) const { return numbers.slot(s * width, width) & mask; }
  // Whether chunk c lies in the chunk area. A directory entry's size holds 16 bits, so an area
  // of more than 0xffff bytes shows 0xffff there: its chunk count bounds it then.
  bool in_area(uint32_t c) const {
    // Chunks are numbered from 1, so chunk c ends at c times the chunk size. The product is taken
    // in 64 bits so that a large number can't wrap and seem to fit.
    const uint64_t end = uint64_t{c} * program_chunk::size;
    return area.e.size == 0xffff ? end <= uint64_t{chunks} * program_chunk::size
                                 : end <= area.e.size;
  }
  uint32_t first(uint32_t s) const { return firsts.slot(s * width, width); }
  // The chain from a first chunk, each chunk at most once and only chunks of the area.
  std::vector<uint16_t> chain(uint32_t c) const {
    std::vector<uint16_t> out;
    std::vector<bool> seen(chunks + 1, false);
    // The tests run left to right: the range test guards the index into seen, which has one place
    // more than there are chunks. A next link of 0, a link out of range or a loop ends the chain,
    // so damaged memory can't hang the walk.
    while (c >= 1 && c <= chunks && !seen[c] && in_area(c)) {
      seen[c] = true;
      out.push_back(static_cast<uint16_t>(c));
      c = area.word((c - 1) * program_chunk::size + program_chunk::next);
    }
    return out;
  }
  std::optional<uint32_t> slot_of(uint32_t n) const {
    // A number of 0 marks an empty slot, so 0 must never be found as a program.
    if (n == 0) return std::nullopt;
    for (uint32_t s = 0; s < slots; ++s)
      if (number(s) == n) return s;
    return std::nullopt;
  }
};

std::optional<ProgramStore::Directory> ProgramStore::directory() const {
  Directory d{{mem_, table_entry_in(mem_, path_, 51)},
              {mem_, table_entry_in(mem_, path_, 52)},
              {mem_, table_entry_in(mem_, path_, 53)},
              0,
              0,
              2,
              0x7fff};
  if (!d.numbers.e.present() || !d.firsts.e.present() || !d.area.e.present()) return std::nullopt;
  const uint32_t config = config_of(mem_, path_);
  d.slots = mem_.window16(config + config::program_slots);
  // The cap keeps each chunk number within the 16 bits that links and chains use for it.
  d.chunks = std::min<uint32_t>(mem_.window32(config + dj::program_chunks), 0xffef);
  if (d.slots == 0) return std::nullopt;
  // The slot width follows from the size of table 51: 100 slots in 400 bytes are 4 bytes wide, in
  // 200 bytes they are 2. Zero slots are refused above, before this division.
  d.width = d.numbers.e.size / d.slots >= 4 ? 4 : 2;
  // Both tables must hold all slots at the chosen width, which lets later slot accesses go without
  // bounds tests.
  if (uint64_t{d.slots} * d.width > d.numbers.e.size ||
      uint64_t{d.slots} * d.width > d.firsts.e.size)
    return std::nullopt;
  d.mask = d.width == 4 ? 0x7fffffffu : 0x7fffu;
  return d;
}

bool ProgramStore::wide() const {
  const auto d = directory();
  return d && d->width == 4;
}

std::vector<uint32_t> ProgramStore::numbers() const {
  std::vector<uint32_t> out;
  const auto d = directory();
  if (!d) return out;
  for (uint32_t s = 0; s < d->slots; ++s)
    if (d->number(s) != 0) out.push_back(d->number(s));
  return out;
}

bool ProgramStore::contains(uint32_t number) const {
  const auto d = directory();
  return d && d->slot_of(number).has_value();
}

std::optional<std::string> ProgramStore::text(uint32_t number) const {
  const auto d = directory();
  if (!d) return std::nullopt;
  const auto s = d->slot_of(number);
  if (!s) return std::nullopt;
  bool ok = false;
  const std::array<char, 64> chars = code_table(mem_, path_, ok);
  const bool bytes = program_byte_coded(mem_, path_);
  std::string out;
  // A chain that runs out without an end code simply ends the text. A program with no valid first
  // chunk reads as an empty text, not as absent.
  for (const uint16_t c : d->chain(d->first(*s))) {
    const uint32_t base = (c - 1u) * program_chunk::size;
    const uint32_t per = bytes ? program_chunk::codes : program_chunk::six_bit_codes;
    for (uint32_t i = 0; i < per; ++i) {
      uint8_t code = 0;
      if (bytes) {
        code = d->area.mem.peek8(d->area.space(), d->area.at(base + i));
        if (code == program_chunk::byte_end) return out;
      } else {
        // Codes are packed from the low bits up, and one can straddle two bytes, so two bytes are
        // read and shifted. Code 1 starts at bit 6: byte 0, shift 6, its upper four bits coming
        // from byte 1.
        const uint32_t bit = 6 * i;
        const uint32_t v =
            d->area.mem.peek8(d->area.space(), d->area.at(base + bit / 8)) |
            (uint32_t{d->area.mem.peek8(d->area.space(), d->area.at(base + bit / 8 + 1))} << 8);
        code = static_cast<uint8_t>((v >> (bit % 8)) & 0x3f);
        if (code == program_chunk::six_bit_end) return out;
      }
      out.push_back(ok && code < 64 ? chars[code] : '?');
    }
  }
  return out;
}

void ProgramStore::after_change(std::optional<uint32_t> cleared_slot) {
  namespace pd = program_directory;
  TableAccess counter{mem_, table_entry_in(mem_, path_, dj::edit_counter_table)};
  // The counter is 16 bits wide and wraps from 65535 to 0, so only a difference between two
  // readings means something.
  if (counter.e.present() && counter.e.size >= 2)
    counter.set_slot(0, 2, static_cast<uint16_t>(counter.word(0) + 1));
  const auto d = directory();
  if (!d) return;
  TableAccess sizes{mem_, table_entry_in(mem_, path_, pd::size_table)};
  TableAccess times{mem_, table_entry_in(mem_, path_, pd::time_table)};
  uint32_t registered = 0, chunks = 0;
  for (uint32_t s = 0; s < d->slots; ++s) {
    uint32_t length = 0;
    if (d->number(s) != 0) {
      ++registered;
      length = static_cast<uint32_t>(d->chain(d->first(s)).size());
      chunks += length;
    }
    // Sizes are in chunks, and empty slots get 0. Slots beyond the end of the size table are
    // skipped.
    if (sizes.e.present() && uint64_t{s + 1} * 2 <= sizes.e.size) sizes.set_slot(s * 2, 2, length);
  }
  if (cleared_slot && times.e.present() && uint64_t{*cleared_slot + 1} * 4 <= times.e.size)
    times.set_slot(*cleared_slot * 4, 4, 0);
  const uint32_t per =
      program_byte_coded(mem_, path_) ? program_chunk::codes : program_chunk::six_bit_codes;
  TableAccess count{mem_, table_entry_in(mem_, path_, pd::count_table)};
  // The count is stored as bytes of directory in use, not as programs: three programs in 4-byte
  // slots give 12.
  if (count.e.present() && count.e.size >= 2)
    count.set_slot(0, 2, static_cast<uint16_t>(registered * d->width));
  TableAccess used{mem_, table_entry_in(mem_, path_, pd::used_table)};
  // Memory in use is counted in codes of whole chunks, so a partly filled last chunk counts in
  // full.
  if (used.e.present() && used.e.size >= 4) used.set_slot(0, 4, chunks * per);
}

bool ProgramStore::erase(uint32_t number) {
  auto d = directory();
  if (!d) return false;
  const auto s = d->slot_of(number);
  if (!s) return false;
  // The chunks themselves are not cleared; with number and first chunk zeroed, no chain reaches
  // them and store can take them again.
  d->numbers.set_slot(*s * d->width, d->width, 0);
  d->firsts.set_slot(*s * d->width, d->width, 0);
  after_change(*s);
  return true;
}

bool ProgramStore::rename(uint32_t from, uint32_t to) {
  auto d = directory();
  // The new number must fit under the mask, or it would spill into the flag bit.
  if (!d || to == 0 || (to & d->mask) != to) return false;
  const auto s = d->slot_of(from);
  if (!s || (from != to && d->slot_of(to))) return false;
  // The flag bit survives the rename: in a 2-byte slot 0x800c renamed to 13 becomes 0x800d.
  // Renaming a program to its own number succeeds and still counts as an edit.
  const uint32_t flags = d->numbers.slot(*s * d->width, d->width) & ~d->mask;
  d->numbers.set_slot(*s * d->width, d->width, flags | to);
  after_change();
  return true;
}

uint16_t ProgramStore::store(uint32_t number, const std::string& text) {
  const bool bytes = program_byte_coded(mem_, path_);
  std::vector<uint8_t> codes;
  // Encoding comes first, and nothing is written until slot and chunks are found, so a refused
  // store leaves the replaced program intact.
  if (!encode_program(mem_, path_, bytes, text, codes)) return dj::bad_character;
  auto d = directory();
  if (!d || number == 0 || (number & d->mask) != number) return dj::memory_full;

  // The chunks the other programs use, and a free slot (the replaced program's own first).
  std::vector<bool> used(d->chunks + 1, false);
  std::optional<uint32_t> free_slot = d->slot_of(number);
  for (uint32_t s = 0; s < d->slots; ++s) {
    const uint32_t n = d->number(s);
    if (n == 0) {
      if (!free_slot) free_slot = s;
      continue;
    }
    // The replaced program's chunks are not marked as used, so the new text may take them over
    // even when memory is otherwise full.
    if (n == number) continue;
    for (const uint16_t c : d->chain(d->first(s))) used[c] = true;
  }
  if (!free_slot) return dj::memory_full;
  const uint32_t per = bytes ? program_chunk::codes : program_chunk::six_bit_codes;
  // The division rounds up, and an empty text still gets one chunk. If a chunk held 100 codes, 250
  // codes would need (250 + 99) / 100 = 3.
  const size_t count = std::max<size_t>(1, (codes.size() + per - 1) / per);
  std::vector<uint16_t> chain;
  for (uint32_t c = 1; c <= d->chunks && chain.size() < count; ++c) {
    if (!used[c] && d->in_area(c)) chain.push_back(static_cast<uint16_t>(c));
  }
  if (chain.size() < count) return dj::memory_full;

  for (size_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> piece(
        codes.begin() + static_cast<std::ptrdiff_t>(std::min(codes.size(), i * per)),
        codes.begin() + static_cast<std::ptrdiff_t>(std::min(codes.size(), (i + 1) * per)));
    // Each chunk links to the next and the previous one, with 0 at either end. In the chain 2, 5,
    // 6 the middle chunk gets next 6 and previous 2.
    d->area.put((chain[i] - 1u) * program_chunk::size,
                ProgramBuilder::chunk_bytes(piece, bytes, i + 1 < count ? chain[i + 1] : 0,
                                            i > 0 ? chain[i - 1] : 0));
  }
  // The slot is filled in after the chunks, and after_change runs last because it walks the new
  // chain to count it.
  d->numbers.set_slot(*free_slot * d->width, d->width, number);
  d->firsts.set_slot(*free_slot * d->width, d->width, chain.front());
  after_change();
  return 0;
}

}  // namespace kelvo::sim
