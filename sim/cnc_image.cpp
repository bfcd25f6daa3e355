/*
 * Builds the memory a simulated CNC shows on the bus and copies it to a board. CncImage::path sets
 * up a path's window on first use, with its header, directory and rings; the PathRef methods then
 * fill it and note in the path's state what was allocated. Tables and the system area come from
 * one allocator shared by all paths, window blocks from one per path, and neither takes space
 * back. The system info stays a struct until write_to puts its bytes into the info ring, so it can
 * be changed up to that call.
 */
#include "sim/cnc_image.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

// Addresses are 24 bits wide and wrap: 0x1000010 is the same byte as 0x10.
constexpr uint32_t address_mask = 0xffffff;

uint32_t align_up(uint32_t v, uint32_t align) {
  if (align <= 1) return v;
  // Rounds up to the next multiple: 0x11 with align 8 gives (0x11 + 7) / 8 * 8 = 0x18. The
  // alignment need not be a power of two.
  return (v + align - 1) / align * align;
}

template <class T>
void put(uint8_t* out, uint32_t offset, T v) {
  // A copy rather than a cast, since offsets in a record need not be aligned for T. The bytes land
  // in the host's order.
  std::memcpy(out + offset, &v, sizeof v);
}

// Directory indexes as inclusive ranges.
using ranges = std::initializer_list<std::pair<uint16_t, uint16_t>>;

// The tables the open requires on main paths (1 to 4) and loader paths (5 on); machine types
// other than M also need table 97.
constexpr ranges main_tables = {{0, 0},   {11, 23}, {25, 28},   {34, 34},   {37, 37},   {40, 40},
                                {49, 82}, {87, 91}, {166, 166}, {116, 118}, {125, 127}, {132, 166}};
constexpr ranges loader_tables = {{0, 0},     {11, 23},   {25, 28},   {34, 34},   {37, 37},
                                  {40, 40},   {49, 80},   {87, 91},   {166, 166}, {116, 118},
                                  {125, 127}, {132, 134}, {137, 147}, {150, 166}};
constexpr uint32_t required_table_size = 0x40;

// Fills the listed tables with zero bytes. The ranges may overlap, as 166 does in both lists: the
// second call finds a block that is large enough and writes the same zeros into it again.
void add_tables(PathRef path, const ranges& list, bool mill) {
  for (const auto& [first, last] : list) {
    for (uint32_t n = first; n <= last; ++n) {
      if (n != 169) path.empty_table(static_cast<uint16_t>(n), required_table_size);
    }
  }
  if (!mill) path.empty_table(97, required_table_size);
}

// Changes only what sets a lathe apart; the other fields keep their defaults.
void make_lathe_info(SystemInfo& info) {
  info.machine_type = two_chars(" T");
  info.machining_kind = 2;
  info.axes_text = two_chars(" 2");
  info.controlled_axes = 2;
}

}  // namespace

// ----- ImageMemory -----

void ImageMemory::write(uint8_t space, uint32_t addr, const void* data, size_t n) {
  const auto* in = static_cast<const uint8_t*>(data);
  while (n != 0) {
    const uint32_t a = addr & address_mask;
    // Each pass stops at the page end, so a write across a boundary is split over two or more
    // pages.
    const size_t run = std::min<size_t>(n, page_size - a % page_size);
    // The key is the space above a 12-bit page number, which copy_to takes apart again. Indexing
    // creates the page if it is new.
    Page& page = pages_[uint32_t{space} << 12 | a / page_size];
    std::copy_n(in, run, page.bytes.begin() + a % page_size);
    // Marks the bytes as given, which is how copy_to tells a written zero from a byte nobody set.
    std::fill_n(page.written.begin() + a % page_size, run, true);
    in += run;
    addr += static_cast<uint32_t>(run);
    n -= run;
  }
}

void ImageMemory::read(uint8_t space, uint32_t addr, void* data, size_t n) const {
  auto* out = static_cast<uint8_t*>(data);
  while (n != 0) {
    const uint32_t a = addr & address_mask;
    const size_t run = std::min<size_t>(n, page_size - a % page_size);
    const auto it = pages_.find(uint32_t{space} << 12 | a / page_size);
    // A page that was not written reads as zeros, and reading does not create it.
    if (it == pages_.end()) {
      std::fill_n(out, run, 0);
    } else {
      std::copy_n(it->second.bytes.begin() + a % page_size, run, out);
    }
    out += run;
    addr += static_cast<uint32_t>(run);
    n -= run;
  }
}

// Copies only written bytes, so the rest of the board's memory keeps its content. Neighbouring
// bytes go as one block: with bytes 2 to 5 and 9 written, the page makes two pokes, of 4 bytes and
// of 1.
void ImageMemory::copy_to(BusMemory& mem) const {
  for (const auto& [key, page] : pages_) {
    const auto space = static_cast<uint8_t>(key >> 12);
    const uint32_t base = (key & 0xfff) * page_size;
    uint32_t i = 0;
    while (i < page_size) {
      if (!page.written[i]) {
        ++i;
        continue;
      }
      uint32_t end = i;
      while (end < page_size && page.written[end]) ++end;
      mem.poke_bytes(space, base + i, page.bytes.data() + i, end - i);
      i = end;
    }
  }
}

// ----- SystemInfo -----

std::array<uint8_t, SystemInfo::record_size> SystemInfo::bytes() const {
  // Starts from zeros, so gaps between the fields are defined. The record length is not among
  // these bytes; write_to puts it into the slot.
  std::array<uint8_t, record_size> b{};
  put(b.data(), system_info::max_axes, max_axes);
  put(b.data(), system_info::type_code, type_code);
  put(b.data(), system_info::machine_type, machine_type);
  put(b.data(), system_info::series, series);
  put(b.data(), system_info::version, version);
  put(b.data(), system_info::axes_text, axes_text);
  put(b.data(), system_info::path_count, path_count);
  put(b.data(), system_info::pmc_flag, pmc_flag);
  put(b.data(), system_info::spindles, spindles);
  put(b.data(), system_info::controlled_axes, controlled_axes);
  put(b.data(), system_info::machining_kind, machining_kind);
  put(b.data(), system_info::option_flags, option_flags);
  put(b.data(), system_info::loader_paths, loader_paths);
  put(b.data(), system_info::program_coding, program_coding);
  put(b.data(), system_info::reserved, reserved);
  return b;
}

// ----- RingView -----

uint16_t RingView::cnc_index() const { return mem_->window16(index_word(ring_index::cnc)); }
uint16_t RingView::pc_index() const { return mem_->window16(index_word(ring_index::pc)); }
uint16_t RingView::reset_flag() const { return mem_->window16(index_word(ring_index::reset)); }
void RingView::set_cnc_index(uint16_t v) { mem_->set_window16(index_word(ring_index::cnc), v); }
void RingView::set_pc_index(uint16_t v) { mem_->set_window16(index_word(ring_index::pc), v); }
void RingView::set_reset_flag(uint16_t v) { mem_->set_window16(index_word(ring_index::reset), v); }

uint16_t RingView::doorbell_word(uint32_t offset) const {
  return mem_->peek16(ring_.doorbell_space, ring_.doorbell + offset);
}

uint32_t RingView::slot(uint16_t i) const { return abs(ring_.slot_array + ring_slot::length * i); }
// The buffer's place is read from the slot in memory rather than from the layout, so it follows a
// slot that was rewritten there.
uint32_t RingView::buffer(uint16_t i) const {
  return abs(mem_->window32(slot(i) + ring_slot::buffer));
}
uint16_t RingView::slot_length(uint16_t i) const {
  return mem_->window16(slot(i) + ring_slot::record_length);
}
void RingView::set_slot_length(uint16_t i, uint16_t length) {
  mem_->set_window16(slot(i) + ring_slot::record_length, length);
}

std::vector<uint8_t> RingView::record(uint16_t i) const {
  // The length word lies in shared memory and may hold anything, so it is cut to the buffer size
  // before it sizes the read.
  std::vector<uint8_t> bytes(std::min(slot_length(i), ring_.buffer_size));
  mem_->peek_bytes(window_space, window_base + buffer(i), bytes.data(), bytes.size());
  return bytes;
}

// Bytes beyond the buffer size are dropped and the slot gets the shortened length. Neither an
// index nor the doorbell is touched; announcing the record is left to the caller.
void RingView::put_record(uint16_t i, const std::vector<uint8_t>& bytes) {
  const auto n = static_cast<uint16_t>(std::min<size_t>(bytes.size(), ring_.buffer_size));
  mem_->poke_bytes(window_space, window_base + buffer(i), bytes.data(), n);
  set_slot_length(i, n);
}

// Watches the 8 bytes that alloc_doorbell sets aside for a ring. The result is the hook's id, as
// remove_hook takes it.
int RingView::on_doorbell(BusMemory::WriteHook hook) {
  return mem_->on_write(ring_.doorbell_space, ring_.doorbell, 8, std::move(hook));
}

// ----- PathRef -----

uint32_t PathRef::window_offset() const { return uint32_t(path_ - 1) << 16; }

// Writes a table outside the window and points directory entry n at it. A block that is large
// enough is used again: 8 bytes replaced by 4 keep their address and capacity while the entry says
// 4, but 16 bytes get a new block and address. An address taken earlier may therefore go stale.
PathRef& PathRef::table(uint16_t n, const std::vector<uint8_t>& bytes) {
  // The entry's size field has 16 bits.
  if (bytes.size() > 0xffff) throw std::length_error("table larger than 0xffff bytes");
  auto& st = image_->state(path_);
  const auto size = static_cast<uint32_t>(bytes.size());
  auto it = st.tables.find(n);
  if (it == st.tables.end() || it->second.in_window || it->second.capacity < size) {
    // An empty table still gets one byte, so that it has an address of its own.
    const uint32_t room = std::max<uint32_t>(size, 1);
    st.tables[n] = {image_->alloc(room), room, false};
  }
  const uint32_t address = st.tables[n].address;
  image_->poke_bytes(CncImage::table_space, address, bytes);
  return entry(n, static_cast<uint16_t>(size), CncImage::table_space, address);
}

PathRef& PathRef::empty_table(uint16_t n, uint32_t size) {
  return table(n, std::vector<uint8_t>(size));
}

// The counterpart of table() for a block in the path's own window. A table that lay outside the
// window so far is given a new block here, and the reverse holds in table().
PathRef& PathRef::table_in_window(uint16_t n, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > 0xffff) throw std::length_error("table larger than 0xffff bytes");
  auto& st = image_->state(path_);
  const auto size = static_cast<uint32_t>(bytes.size());
  auto it = st.tables.find(n);
  if (it == st.tables.end() || !it->second.in_window || it->second.capacity < size) {
    const uint32_t room = std::max<uint32_t>(size, 1);
    // The heap offset is relative to the path, but the entry's address counts from the start of
    // the whole window, so the path's offset is added: path 2 adds 0x10000.
    st.tables[n] = {window_offset() + alloc_window(room, 8), room, true};
  }
  const uint32_t address = st.tables[n].address;
  image_->poke_bytes(window_space, window_base + address, bytes);
  return entry(n, static_cast<uint16_t>(size), image_->window_space_code, address);
}

// Writes the directory entry alone. It does not record a block in the path's state, so table_bytes
// does not know a table declared only this way.
PathRef& PathRef::entry(uint16_t n, uint16_t size, uint16_t space, uint32_t address) {
  if (n >= CncImage::max_directory_entries) throw std::out_of_range("directory index");
  auto& st = image_->state(path_);
  // The count grows to take in the entry: n = 300 makes it at least 301. It does not shrink here.
  if (n >= st.directory_count) directory_count(static_cast<uint16_t>(n + 1));
  uint8_t e[directory_entry::length];
  put(e, directory_entry::size, size);
  put(e, directory_entry::space, space);
  put(e, directory_entry::address, address);
  return window_bytes(CncImage::directory_offset + directory_entry::length * n, {e, e + sizeof e});
}

DirectoryEntry PathRef::entry_of(uint16_t n) const {
  uint8_t e[directory_entry::length];
  const uint32_t at = window_offset() + CncImage::directory_offset + directory_entry::length * n;
  image_->memory_.read(window_space, window_base + at, e, sizeof e);
  return load_directory_entry(e);
}

// Patches a block made by table() or table_in_window() and leaves the entry's size alone. The
// caller keeps the offset and bytes within the block, as nothing here compares them with its
// capacity.
PathRef& PathRef::table_bytes(uint16_t n, uint32_t offset, const std::vector<uint8_t>& bytes) {
  const auto& st = image_->state(path_);
  const auto it = st.tables.find(n);
  if (it == st.tables.end()) throw std::out_of_range("no such table in the image");
  if (it->second.in_window) {
    image_->poke_bytes(window_space, window_base + it->second.address + offset, bytes);
  } else {
    image_->poke_bytes(CncImage::table_space, it->second.address + offset, bytes);
  }
  return *this;
}

PathRef& PathRef::table_word(uint16_t n, uint32_t offset, uint16_t v) {
  // The low byte goes first: 0x1234 is stored as 34 12.
  return table_bytes(n, offset, {uint8_t(v), uint8_t(v >> 8)});
}

PathRef& PathRef::table_long(uint16_t n, uint32_t offset, uint32_t v) {
  return table_bytes(n, offset, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

PathRef& PathRef::directory_count(uint16_t count) {
  if (count > CncImage::max_directory_entries) throw std::out_of_range("directory count");
  // Kept in the state as well as the header, because entry() compares against it to decide whether
  // the directory must grow.
  image_->state(path_).directory_count = count;
  return header_word(window_header::directory_count, count);
}

uint16_t PathRef::directory_count() const { return image_->state(path_).directory_count; }

PathRef& PathRef::config_size(uint16_t size) {
  if (size > CncImage::config_room) throw std::out_of_range("configuration block size");
  return header_word(window_header::config_size, size);
}

PathRef& PathRef::config_word(uint32_t offset, uint16_t v) {
  return window_word(CncImage::config_offset + offset, v);
}

PathRef& PathRef::config_long(uint32_t offset, uint32_t v) {
  return window_long(CncImage::config_offset + offset, v);
}

PathRef& PathRef::header_word(uint32_t offset, uint16_t v) { return window_word(offset, v); }
PathRef& PathRef::header_long(uint32_t offset, uint32_t v) { return window_long(offset, v); }

PathRef& PathRef::window_bytes(uint32_t offset, const std::vector<uint8_t>& bytes) {
  image_->poke_bytes(window_space, window_base + window_offset() + offset, bytes);
  return *this;
}

PathRef& PathRef::window_word(uint32_t offset, uint16_t v) {
  image_->poke16(window_space, window_base + window_offset() + offset, v);
  return *this;
}

PathRef& PathRef::window_long(uint32_t offset, uint32_t v) {
  image_->poke32(window_space, window_base + window_offset() + offset, v);
  return *this;
}

uint32_t PathRef::alloc_window(uint32_t size, uint32_t align) {
  auto& st = image_->state(path_);
  const uint32_t at = align_up(st.heap_next, align);
  // Added in 64 bits so that a very large size cannot wrap past the check. It throws before the
  // heap moves, so a failed request takes nothing.
  if (uint64_t{at} + size > CncImage::window_size) throw std::length_error("path window full");
  st.heap_next = at + size;
  return at;
}

// A live reference: changes made through it reach a board with the next write_to.
SystemInfo& PathRef::info() { return image_->state(path_).info; }

// Lays out a ring's slots, indexes and buffers in the path's window, with the doorbell outside it,
// and writes the header that leads to them. Calling it again for the same code allocates new
// blocks and replaces the remembered layout; the old blocks stay taken.
PathRef& PathRef::ring(uint16_t code, uint16_t slots, uint16_t buffer_size) {
  const uint32_t header = CncImage::channel_table_offset + channel_header_offset(code);
  // The channel headers end where the directory begins, so a code whose header would reach into
  // the directory is refused.
  if (header + ring_header::length > CncImage::directory_offset) {
    throw std::out_of_range("channel code");
  }
  RingLayout r;
  r.code = code;
  r.slots = slots;
  r.buffer_size = buffer_size;
  r.window = window_offset();
  r.header = header;
  r.slot_array = alloc_window(ring_slot::length * std::max<uint16_t>(slots, 1), 8);
  r.index_block = alloc_window(ring_index::length, 8);
  // Widened before multiplying, since the product of two 16-bit values may not fit in an int.
  r.buffers = alloc_window(uint32_t{slots} * buffer_size, 8);
  r.doorbell_space = CncImage::doorbell_space;
  r.doorbell = image_->alloc_doorbell();

  std::vector<uint8_t> h(ring_header::length);
  put(h.data(), ring_header::slot_count, slots);
  put(h.data(), ring_header::slot_array, r.slot_array);
  put(h.data(), ring_header::buffer_size, buffer_size);
  put(h.data(), ring_header::flags, ring_header::enabled);
  put(h.data(), ring_header::doorbell_space, uint16_t{r.doorbell_space});
  put(h.data(), ring_header::doorbell, r.doorbell);
  put(h.data(), ring_header::index_block, r.index_block);
  window_bytes(r.header, h);
  // Each slot starts with length 0 and its own part of the buffer area: with 0x100-byte buffers,
  // slot 2 points at buffers + 0x200. The offsets are relative to the path's window.
  for (uint16_t i = 0; i < slots; ++i) {
    const uint32_t slot = r.slot_array + ring_slot::length * i;
    window_long(slot + ring_slot::record_length, 0);
    window_long(slot + ring_slot::buffer, r.buffers + uint32_t{i} * buffer_size);
  }
  window_bytes(r.index_block, std::vector<uint8_t>(ring_index::length));
  image_->poke_bytes(r.doorbell_space, r.doorbell, std::vector<uint8_t>(ring_index::length));
  // Remembered for ring_layout and for write_to, which looks up the info ring here.
  image_->state(path_).rings[code] = r;
  return *this;
}

const RingLayout& PathRef::ring_layout(uint16_t code) const {
  const auto& rings = image_->state(path_).rings;
  const auto it = rings.find(code);
  if (it == rings.end()) throw std::out_of_range("no such ring in the image");
  return it->second;
}

PathRef& PathRef::aux_entry(uint16_t i, uint32_t first, uint32_t second) {
  if (i >= 32) throw std::out_of_range("auxiliary index");
  window_long(CncImage::aux_offset + aux_entry_length * i, first);
  window_long(CncImage::aux_offset + aux_entry_length * i + 4, second);
  // Writing entry 5 first makes the count 6; the entries below it stay zero until they are given.
  if (i >= image_->state(path_).aux_count) aux_count(static_cast<uint16_t>(i + 1));
  return *this;
}

PathRef& PathRef::aux_count(uint16_t count) {
  image_->state(path_).aux_count = count;
  return header_word(window_header::aux_count, count);
}

// The address is stored as given, and the count is raised to include the entry, as entry() does
// for the table directory.
PathRef& PathRef::pmc_entry(uint16_t i, uint16_t present, uint16_t space, uint32_t address) {
  if (i >= 32) throw std::out_of_range("PMC directory index");
  namespace e = pmc_directory_entry;
  const uint32_t at = CncImage::pmc_offset + e::length * i;
  window_word(at + e::present, present);
  window_word(at + e::space, space);
  window_long(at + e::address, address);
  if (i >= image_->state(path_).pmc_count) pmc_count(static_cast<uint16_t>(i + 1));
  return *this;
}

DirectoryEntry PathRef::pmc_entry_of(uint16_t i) const {
  if (i >= 32) throw std::out_of_range("PMC directory index");
  namespace e = pmc_directory_entry;
  const uint32_t at = window_base + window_offset() + CncImage::pmc_offset + e::length * i;
  // Braces evaluate in order and match the order of DirectoryEntry, with the present word standing
  // in the size field.
  return {image_->peek16(window_space, at + e::present),
          image_->peek16(window_space, at + e::space),
          image_->peek32(window_space, at + e::address)};
}

PathRef& PathRef::pmc_count(uint16_t count) {
  image_->state(path_).pmc_count = count;
  return header_word(window_header::pmc_directory_count, count);
}

// Declares a small PMC in directory entries 0 to 4: entries 1 and 2 point at words holding 0, and
// entry 3 is marked absent. The blocks of entries 0 and 4 are allocated but not written here.
PathRef& PathRef::basic_pmc() {
  constexpr uint8_t space = CncImage::table_space;
  pmc_entry(0, 1, space, image_->alloc(0x2000));
  const uint32_t areas = image_->alloc(2);
  image_->poke16(space, areas, 0);
  pmc_entry(1, 1, space, areas);
  const uint32_t groups = image_->alloc(2);
  image_->poke16(space, groups, 0);
  pmc_entry(2, 1, space, groups);
  pmc_entry(3, 0, 0, 0);
  pmc_entry(4, 1, space, image_->alloc(pmc_title::block_size));
  // The path's info has to agree with the directory, so the flag is set here; two_path clears it
  // for a path without a PMC of its own.
  info().pmc_flag = '1';
  return *this;
}

// ----- CncImage -----

CncImage::PathState& CncImage::state(uint16_t p) {
  // Paths count from 1 and the array from 0. A path must have been created through path() before
  // its state can be used.
  if (p < 1 || p > max_paths || !paths_[p - 1].exists) throw std::out_of_range("no such path");
  return paths_[p - 1];
}

const CncImage::PathState& CncImage::state(uint16_t p) const {
  if (p < 1 || p > max_paths || !paths_[p - 1].exists) throw std::out_of_range("no such path");
  return paths_[p - 1];
}

bool CncImage::has_path(uint16_t p) const {
  return p >= 1 && p <= max_paths && paths_[p - 1].exists;
}

// Answers a handle to path p and creates the path on its first use. Later calls change nothing, so
// presets and callers may ask for the same path repeatedly.
PathRef CncImage::path(uint16_t p) {
  if (p < 1 || p > max_paths) throw std::out_of_range("path number");
  PathRef ref(*this, p);
  if (paths_[p - 1].exists) return ref;
  // Set before anything is written, because the PathRef calls below go through state(), which
  // throws for a path that does not exist.
  paths_[p - 1].exists = true;
  namespace h = window_header;
  // The fixed part of the window is the image's: a board that held another image before shows
  // no stale directory entries.
  ref.window_bytes(0, std::vector<uint8_t>(heap_offset));
  // The counts go through their own methods so that the header and the path's state start out
  // equal.
  ref.header_long(h::level, 2)
      .header_long(h::channel_table, channel_table_offset)
      .header_long(h::directory, directory_offset)
      .header_long(h::config_block, config_offset)
      .header_word(h::pmc_reserved, 0)
      .header_long(h::pmc_directory, pmc_offset)
      .header_long(h::aux_directory, aux_offset)
      .pmc_count(0)
      .aux_count(0)
      .directory_count(default_directory_count)
      .config_size(default_config_size);
  ref.ring(channel::request, request_slots, request_buffer)
      .ring(channel::response, request_slots, request_buffer)
      .ring(channel::dnc, data_slots, data_buffer)
      .ring(channel::download, data_slots, data_buffer)
      .ring(channel::upload, data_slots, data_buffer)
      .ring(channel::info, 1, info_buffer);
  // Covers a path created after the system area; system_area() itself handles the paths that came
  // before.
  if (system_area_ != 0)
    ref.entry(system_area_fields::table, system_area_size, table_space, system_area_);
  return ref;
}

uint32_t CncImage::alloc(uint32_t size, uint32_t align) {
  const uint32_t at = align_up(table_heap_next_, align);
  // Checked in 64 bits and before the heap moves, as in alloc_window.
  if (uint64_t{at} + size > table_heap_end) throw std::length_error("table space full");
  table_heap_next_ = at + size;
  return at;
}

uint32_t CncImage::alloc_doorbell() {
  const uint32_t at = doorbell_next_;
  doorbell_next_ += 8;
  return at;
}

void CncImage::poke_bytes(uint8_t space, uint32_t addr, const std::vector<uint8_t>& bytes) {
  memory_.write(space, addr, bytes.data(), bytes.size());
}
void CncImage::poke8(uint8_t space, uint32_t addr, uint8_t v) { memory_.write(space, addr, &v, 1); }
void CncImage::poke16(uint8_t space, uint32_t addr, uint16_t v) {
  memory_.write(space, addr, &v, 2);
}
void CncImage::poke32(uint8_t space, uint32_t addr, uint32_t v) {
  memory_.write(space, addr, &v, 4);
}
uint8_t CncImage::peek8(uint8_t space, uint32_t addr) const {
  uint8_t v;
  memory_.read(space, addr, &v, 1);
  return v;
}
uint16_t CncImage::peek16(uint8_t space, uint32_t addr) const {
  uint16_t v;
  memory_.read(space, addr, &v, 2);
  return v;
}
uint32_t CncImage::peek32(uint8_t space, uint32_t addr) const {
  uint32_t v;
  memory_.read(space, addr, &v, 4);
  return v;
}

uint32_t CncImage::system_area() {
  // Address 0 means not allocated yet, so later calls answer the same area.
  if (system_area_ != 0) return system_area_;
  system_area_ = alloc(system_area_size);
  // The zeros are written out so that copy_to sends them and clears what the board held there.
  poke_bytes(table_space, system_area_, std::vector<uint8_t>(system_area_size));
  for (uint16_t p = 1; p <= max_paths; ++p) {
    // Asked first because path(p) would create a missing path.
    if (has_path(p))
      path(p).entry(system_area_fields::table, system_area_size, table_space, system_area_);
  }
  return system_area_;
}

// Each slot has two bytes, the code and then the id: slot 3 lies 6 bytes into the slot words.
CncImage& CncImage::module_slot(uint8_t i, uint8_t id, uint8_t code) {
  if (i >= system_area_fields::slot_count) throw std::out_of_range("module slot");
  const uint32_t at = system_area() + system_area_fields::slot_words + 2u * i;
  poke8(table_space, at, code);
  poke8(table_space, at + 1, id);
  return *this;
}

CncImage& CncImage::keep_memory(uint32_t address, uint32_t size) {
  poke32(table_space, system_area() + keep_memory_pointer, address);
  poke32(table_space, system_area() + keep_memory_pointer + 4, size);
  return *this;
}

// Prepares a transfer area in the module's own bus space and answers where its parts lie. Path 1
// is created if need be, since its directory carries the entry.
TransferLayout CncImage::transfer_area(uint8_t slot, uint32_t first_word) {
  if (slot >= system_area_fields::slot_count) throw std::out_of_range("module slot");
  const uint32_t at = system_area() + system_area_fields::slot_words + 2u * slot;
  // Replaces the code byte that module_slot writes for the same slot, so module_slot has to be
  // called first.
  poke8(table_space, at, transfer_area_fields::segment_code);
  TransferLayout t{slot, 0x10000, 0x10100, 0x11000};
  path(1).entry(transfer_area_fields::table, 0x100, table_space,
                transfer_area_fields::bias + t.area);
  // The pointer carries the bias, while the header word below is poked at its plain window
  // address.
  poke32(slot, window_base + t.area + transfer_area_fields::header_pointer,
         transfer_area_fields::bias + t.header);
  poke32(slot, window_base + t.area + transfer_area_fields::data_pointer,
         transfer_area_fields::bias + t.data);
  poke32(slot, window_base + t.header, first_word);
  return t;
}

void CncImage::write_to(BusMemory& mem) const {
  // Has to come first: ring() wrote length 0 into the info slot, and copying the image after the
  // loop would put that 0 back over the real length.
  memory_.copy_to(mem);
  for (uint16_t p = 1; p <= max_paths; ++p) {
    if (!has_path(p)) continue;
    const PathState& st = paths_[p - 1];
    const RingLayout& r = st.rings.at(channel::info);
    const auto bytes = st.info.bytes();
    const uint32_t buffer = r.window + r.buffers;
    // Cut to the buffer's size, so a smaller info ring does not spill into what follows it.
    mem.poke_bytes(window_space, window_base + buffer, bytes.data(),
                   std::min<size_t>(bytes.size(), r.buffer_size));
    // This is the length the info states, not the number of bytes copied, so the two can be set
    // apart.
    mem.set_window16(r.window + r.slot_array + ring_slot::record_length, st.info.length);
  }
}

// ----- presets -----

CncImage CncImage::mill() {
  CncImage cnc;
  cnc.system_area();
  auto p1 = cnc.path(1);
  // The last argument leaves out table 97, which only the other machine types need.
  add_tables(p1, main_tables, true);
  p1.basic_pmc();
  cnc.keep_memory(cnc.alloc(0x100), 0x100);
  return cnc;
}

CncImage CncImage::lathe() {
  CncImage cnc;
  cnc.system_area();
  auto p1 = cnc.path(1);
  // The info can be set at any point before write_to, so its place among these calls does not
  // matter.
  make_lathe_info(p1.info());
  add_tables(p1, main_tables, false);
  p1.basic_pmc();
  cnc.keep_memory(cnc.alloc(0x100), 0x100);
  return cnc;
}

CncImage CncImage::two_path() {
  CncImage cnc;
  cnc.system_area();
  for (uint16_t p = 1; p <= 2; ++p) {
    auto path = cnc.path(p);
    make_lathe_info(path.info());
    // Both paths report the count, since each path has an info record of its own.
    path.info().path_count = 2;
    add_tables(path, main_tables, false);
  }
  cnc.path(1).basic_pmc();
  cnc.path(2).info().pmc_flag = '0';  // paths 2 to 4 use path 1's PMC
  cnc.keep_memory(cnc.alloc(0x100), 0x100);
  return cnc;
}

CncImage CncImage::with_loader(uint16_t loader_paths) {
  if (loader_paths < 1 || loader_paths > max_loader_paths) {
    throw std::out_of_range("loader path count");
  }
  CncImage cnc = mill();
  auto set_loader_info = [&](SystemInfo& info) {
    // Adds the loader bit and keeps the other option flags.
    info.option_flags |= 1;
    info.loader_paths = loader_paths;
  };
  // Path 1 reports the loader paths too, not just the loaders themselves.
  set_loader_info(cnc.path(1).info());
  for (uint16_t i = 0; i < loader_paths; ++i) {
    auto path = cnc.path(static_cast<uint16_t>(first_loader_path + i));
    set_loader_info(path.info());
    path.info().axes_text = two_chars(" 2");
    path.info().controlled_axes = 2;
    // Passing true leaves out table 97 here as well.
    add_tables(path, loader_tables, true);
    path.basic_pmc();
  }
  return cnc;
}

}  // namespace kelvo::sim
