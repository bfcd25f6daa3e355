// The CNC's memory as the library sees it, built from short declarations: path windows with their
// headers, table directories and tables, configuration blocks, system information records, the
// request, response, data and information rings with their doorbells, auxiliary and PMC
// directories, the system area (table 169) and the program transfer area.
//
//   auto cnc = sim::CncImage::mill();           // every table a handle open requires
//   cnc.path(1).table(76, {0x01});              // placed by the image's allocator
//   cnc.path(1).info().length = 0x1a;
//   cnc.write_to(board->node(0));
//
// The builders write into the image's own memory at once; write_to copies what was written
// (and only that) into a BusMemory, then writes each path's system information record, which
// stays editable through info() until then. write_to may be called again after more changes.
//
// Layout of each path window (path-relative offsets; path p's window starts at absolute window
// offset (p - 1) << 16): header at 0, configuration block at 0x100, channel header table at
// 0x800, table directory at 0x1800 (room for 512 entries), auxiliary directory at 0x2800, PMC
// directory at 0x2900, then a heap for rings and window tables. Tables go to `table_space`
// from 0x100000 on; doorbells to `doorbell_space` from 0xf00000 on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "sim/cnc_layout.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// Four characters in memory order as one u32.
constexpr uint32_t four_chars(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

// What the builders wrote, by space and 24-bit address; bytes never written are not copied.
class ImageMemory {
 public:
  void write(uint8_t space, uint32_t addr, const void* data, size_t n);
  void read(uint8_t space, uint32_t addr, void* data, size_t n) const;  // unwritten bytes: 0
  void copy_to(BusMemory& mem) const;

 private:
  static constexpr uint32_t page_size = 4096;
  struct Page {
    std::array<uint8_t, page_size> bytes{};
    std::array<bool, page_size> written{};
  };
  std::map<uint32_t, Page> pages_;  // key: space << 12 | page number
};

// One path's system information record (buffer of slot 0 of the information channel).
struct SystemInfo {
  uint16_t length = 0x26;  // the slot's length word: fields beyond it count as missing
  uint16_t max_axes = 8;
  uint16_t type_code = two_chars(" Q");
  uint16_t machine_type = two_chars(" M");
  uint32_t series = four_chars("QD01");
  uint32_t version = four_chars("0012");
  uint16_t axes_text = two_chars(" 3");
  uint8_t path_count = 1;
  uint8_t pmc_flag = '1';
  uint16_t spindles = 1;
  uint16_t controlled_axes = 3;
  uint16_t machining_kind = 1;  // 1 = M, 2 = T
  uint16_t option_flags = 0;    // bit 0 loader paths, bit 1 program coding, bit 2 field 0x22
  uint16_t loader_paths = 0;
  uint32_t program_coding = 0;
  uint32_t reserved = 0;

  static constexpr size_t record_size = 0x26;
  std::array<uint8_t, record_size> bytes() const;
};

// Where a ring lies. Window offsets are path-relative; `window` is the path window's absolute
// offset. The doorbell is in `doorbell_space`.
struct RingLayout {
  uint16_t code = 0;
  uint16_t slots = 0;
  uint16_t buffer_size = 0;
  uint32_t window = 0;
  uint32_t header = 0;
  uint32_t slot_array = 0;
  uint32_t index_block = 0;
  uint32_t buffers = 0;  // slot i's buffer at buffers + i x buffer_size
  uint8_t doorbell_space = 0;
  uint32_t doorbell = 0;
};

// The CNC's side of a ring in a BusMemory: its indexes and records. Writes are the CNC's own
// (they run no write hooks).
class RingView {
 public:
  RingView(BusMemory& mem, const RingLayout& ring) : mem_(&mem), ring_(ring) {}
  const RingLayout& layout() const { return ring_; }

  uint16_t cnc_index() const;
  uint16_t pc_index() const;
  uint16_t reset_flag() const;
  void set_cnc_index(uint16_t v);
  void set_pc_index(uint16_t v);
  void set_reset_flag(uint16_t v);
  uint16_t doorbell_word(uint32_t offset) const;  // 0: PC index, 2: CNC index, 6: reset flag

  uint32_t slot(uint16_t i) const;    // absolute window offset of ring_slot i
  uint32_t buffer(uint16_t i) const;  // absolute window offset of slot i's buffer
  uint16_t slot_length(uint16_t i) const;
  void set_slot_length(uint16_t i, uint16_t length);
  // The record in slot i: slot-length bytes of its buffer (at most the buffer size).
  std::vector<uint8_t> record(uint16_t i) const;
  // Writes the bytes into slot i's buffer (at most the buffer size) and their count as length.
  void put_record(uint16_t i, const std::vector<uint8_t>& bytes);

  // Runs `hook` after every library write to the ring's doorbell; returns the hook id.
  int on_doorbell(BusMemory::WriteHook hook);

 private:
  uint32_t abs(uint32_t path_relative) const { return ring_.window + path_relative; }
  uint32_t index_word(uint32_t offset) const { return abs(ring_.index_block + offset); }
  BusMemory* mem_;
  RingLayout ring_;
};

// The program transfer area made by CncImage::transfer_area.
struct TransferLayout {
  uint8_t segment;  // the slot with code 120, also the bus space of the area
  uint32_t area;    // offsets from 0xc00000 in that space
  uint32_t header;
  uint32_t data;
};

class CncImage;

// A path of an image; a light handle (take a new one with CncImage::path when the image moves).
// Setters return the handle so that they chain.
class PathRef {
 public:
  PathRef(CncImage& image, uint16_t path) : image_(&image), path_(path) {}
  uint16_t number() const { return path_; }
  uint32_t window_offset() const;  // absolute window offset of the path window

  // ----- tables -----
  // Table n with these bytes, placed in the table space (a table that has room keeps its place).
  // A table number beyond the entry count raises the count to n + 1.
  PathRef& table(uint16_t n, const std::vector<uint8_t>& bytes);
  PathRef& empty_table(uint16_t n, uint32_t size);  // zero bytes
  // Table n in the path's window: its entry names the window space code and an absolute offset.
  PathRef& table_in_window(uint16_t n, const std::vector<uint8_t>& bytes);
  PathRef& entry(uint16_t n, uint16_t size, uint16_t space, uint32_t address);  // raw entry
  PathRef& absent(uint16_t n) { return entry(n, 0, 0, 0); }
  DirectoryEntry entry_of(uint16_t n) const;
  uint32_t table_address(uint16_t n) const { return entry_of(n).address; }
  // Bytes inside table n (which must exist), at its entry's place.
  PathRef& table_bytes(uint16_t n, uint32_t offset, const std::vector<uint8_t>& bytes);
  PathRef& table_word(uint16_t n, uint32_t offset, uint16_t v);
  PathRef& table_long(uint16_t n, uint32_t offset, uint32_t v);
  PathRef& directory_count(uint16_t count);  // up to 512
  uint16_t directory_count() const;

  // ----- configuration block -----
  PathRef& config_size(uint16_t size);  // up to 0x700
  PathRef& config_word(uint32_t offset, uint16_t v);
  PathRef& config_long(uint32_t offset, uint32_t v);

  // ----- header, window -----
  PathRef& header_word(uint32_t offset, uint16_t v);
  PathRef& header_long(uint32_t offset, uint32_t v);
  PathRef& window_bytes(uint32_t offset, const std::vector<uint8_t>& bytes);  // path-relative
  PathRef& window_word(uint32_t offset, uint16_t v);
  PathRef& window_long(uint32_t offset, uint32_t v);
  uint32_t alloc_window(uint32_t size, uint32_t align = 4);  // path-relative offset in the heap

  // ----- system information record, rings -----
  SystemInfo& info();
  // Makes (or remakes, at a new place) the ring of channel `code` with its slots, buffers,
  // index block and doorbell; the channel is enabled.
  PathRef& ring(uint16_t code, uint16_t slots, uint16_t buffer_size);
  const RingLayout& ring_layout(uint16_t code) const;  // the ring must exist
  RingView ring_view(BusMemory& mem, uint16_t code) const { return {mem, ring_layout(code)}; }

  // ----- auxiliary and PMC directories -----
  PathRef& aux_entry(uint16_t i, uint32_t first, uint32_t second);  // raises the count
  PathRef& aux_count(uint16_t count);
  PathRef& pmc_entry(uint16_t i, uint16_t present, uint16_t space, uint32_t address);
  PathRef& pmc_count(uint16_t count);
  // PMC directory entry i as the image holds it ({present word, space, address}).
  DirectoryEntry pmc_entry_of(uint16_t i) const;
  // The minimal PMC the open accepts: entries 0 (data area), 1 (no areas), 2 (no control
  // groups), 4 (title block), entry 3 absent (keep memory from the system area); the PMC flag.
  PathRef& basic_pmc();

 private:
  CncImage* image_;
  uint16_t path_;
};

class CncImage {
 public:
  static constexpr uint8_t table_space = 0x00;
  static constexpr uint8_t doorbell_space = 0x00;
  static constexpr uint32_t table_heap_start = 0x100000;
  static constexpr uint32_t table_heap_end = 0x3e0000;
  static constexpr uint32_t doorbell_start = 0xf00000;
  static constexpr uint16_t max_paths = 8;
  static constexpr uint16_t max_directory_entries = 512;
  static constexpr uint16_t default_directory_count = 450;
  static constexpr uint16_t default_config_size = 0x220;

  // Path window layout.
  static constexpr uint32_t config_offset = 0x0100;
  static constexpr uint32_t config_room = 0x0700;
  static constexpr uint32_t channel_table_offset = 0x0800;
  static constexpr uint32_t directory_offset = 0x1800;
  static constexpr uint32_t aux_offset = 0x2800;
  static constexpr uint32_t pmc_offset = 0x2900;
  static constexpr uint32_t heap_offset = 0x2a00;
  static constexpr uint32_t window_size = 0x10000;

  // The rings every path gets: slots and buffer size.
  static constexpr uint16_t request_slots = 8, request_buffer = 0x400;
  static constexpr uint16_t data_slots = 8, data_buffer = 0x100;
  static constexpr uint16_t info_buffer = 0x40;

  // Presets with every table, ring and record a handle open requires.
  static CncImage mill();                                  // one path, machining centre
  static CncImage lathe();                                 // one path, lathe
  static CncImage two_path();                              // two lathe paths
  static CncImage with_loader(uint16_t loader_paths = 2);  // a mill with loader paths 5 on

  CncImage() = default;  // no paths yet

  // Path p (1 to 8); made on first use with its window's fixed part zeroed, its header, its six
  // rings (request and response 8 x 0x400 bytes, data rings 8 x 0x100, the information channel)
  // and a default record, the entry count 450, no tables but the system area's entry 169 when
  // there is a system area.
  PathRef path(uint16_t p);
  bool has_path(uint16_t p) const;

  // The window space code under which table_in_window entries name the window.
  uint16_t window_space_code = default_window_space_code;

  // ----- memory -----
  uint32_t alloc(uint32_t size, uint32_t align = 8);  // in the table space
  void poke_bytes(uint8_t space, uint32_t addr, const std::vector<uint8_t>& bytes);
  void poke8(uint8_t space, uint32_t addr, uint8_t v);
  void poke16(uint8_t space, uint32_t addr, uint16_t v);
  void poke32(uint8_t space, uint32_t addr, uint32_t v);
  uint8_t peek8(uint8_t space, uint32_t addr) const;
  uint16_t peek16(uint8_t space, uint32_t addr) const;
  uint32_t peek32(uint8_t space, uint32_t addr) const;

  // ----- system area: table 169 of every path, 0x1400 bytes -----
  static constexpr uint32_t system_area_size = 0x1400;
  static constexpr uint32_t keep_memory_pointer = system_area_fields::keep_memory;
  uint32_t system_area();  // its address in the table space; made on first use
  // Slot word i (0 to 15): module ID in the high byte, second code in the low byte.
  CncImage& module_slot(uint8_t i, uint8_t id, uint8_t code);
  CncImage& keep_memory(uint32_t address, uint32_t size);  // the pointer at +0x486

  // ----- program transfer area -----
  // Slot `slot` of the system area gets code 120, path 1's table 443 points at the area, and the
  // area's header and data addresses are set; the header's first word is `first_word`.
  TransferLayout transfer_area(uint8_t slot = 5, uint32_t first_word = 0x4000);

  // Copies the image into `mem` (see above).
  void write_to(BusMemory& mem) const;

 private:
  friend class PathRef;
  struct TablePlace {
    uint32_t address;
    uint32_t capacity;
    bool in_window;
  };
  struct PathState {
    bool exists = false;
    uint32_t heap_next = heap_offset;
    uint16_t directory_count = 0;
    uint16_t aux_count = 0;
    uint16_t pmc_count = 0;
    SystemInfo info;
    std::map<uint16_t, RingLayout> rings;
    std::map<uint16_t, TablePlace> tables;
  };

  PathState& state(uint16_t p);
  const PathState& state(uint16_t p) const;
  uint32_t alloc_doorbell();

  ImageMemory memory_;
  std::array<PathState, max_paths> paths_{};
  uint32_t table_heap_next_ = table_heap_start;
  uint32_t doorbell_next_ = doorbell_start;
  uint32_t system_area_ = 0;  // 0: none yet
};

}  // namespace kelvo::sim
