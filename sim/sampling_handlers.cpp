/*
 * Answers the sampling requests from per-path state kept under one mutex. A set-up works out how
 * many words a sample gives; a start refuses to run without that number, then resets the offsets
 * and fills the ring. From there the reader drives it: a memory hook on the read offset calls the
 * same block writer, which goes on from the stored write offset and block count. The places of the
 * tables are looked up in the directory anew for each of these uses.
 */
#include "sim/sampling_handlers.h"

#include <algorithm>
#include <mutex>

#include "sim/cnc_layout.h"

namespace kelvo::sim {

class SamplingCnc : public std::enable_shared_from_this<SamplingCnc> {
 public:
  SamplingCnc(BusMemory& mem, SamplingOptions options) : mem_(mem), options_(std::move(options)) {}

  Answer set_up(const ReceivedRequest& r) {
    std::lock_guard lock(mutex_);
    Path& p = paths_[r.ring_path];
    const uint16_t count = r.arguments[0];
    if (count < 1 || count > 8) return Answer::fail(3);
    p.side.channels.clear();
    uint32_t total = 0;
    const uint32_t base = base_words();
    for (uint16_t i = 0; i < count; ++i) {
      std::array<uint8_t, 10> e{};
      const size_t at = sampling::entry_size * i;
      if (at + e.size() > r.data.size()) return Answer::fail(2);
      std::copy_n(r.data.begin() + static_cast<std::ptrdiff_t>(at), e.size(), e.begin());
      p.side.channels.push_back(e);
      // Byte 1 is signed, so 0xff is -1, a spindle; bytes 6 and 7 give the mode, low byte first.
      // An entry without the counted bit stays recorded but adds no words.
      const auto axis = static_cast<int8_t>(e[1]);
      const auto mode = static_cast<uint16_t>(e[6] | (e[7] << 8));
      if ((mode & sampling::mode_counted) == 0) continue;
      total += axis >= -50 && axis <= -1 ? spindle_words(axis, mode, base) : rate_words(mode, base);
    }
    p.side.words_per_sample = static_cast<uint16_t>(total);
    return Answer::ok();
  }

  Answer clear(const ReceivedRequest& r) {
    std::lock_guard lock(mutex_);
    Path& p = paths_[r.ring_path];
    p.side.channels.clear();
    p.side.words_per_sample = 0;
    return Answer::ok();
  }

  Answer start(const ReceivedRequest& r, bool event) {
    std::lock_guard lock(mutex_);
    Path& p = paths_[r.ring_path];
    Tables t;
    if (!tables(r.ring_path, t)) return Answer::fail(1);
    if (p.side.words_per_sample == 0) return Answer::fail(5);
    p.side.running = true;
    p.side.produced = 0;
    p.event = event;
    // Both offsets go to 0 before anything is produced, since equal offsets mean an empty ring.
    // Writing the flags whole also drops an ended or overflow bit left by the run before.
    poke32(t.offsets, sampling::write_offset, 0);
    poke32(t.offsets, sampling::read_offset, 0);
    poke16(t.flags, sampling::flag_ready | sampling::flag_data);
    watch(r.ring_path, t);
    produce(r.ring_path, p, t);
    return Answer::ok();
  }

  Answer stop(const ReceivedRequest& r, bool ended) {
    std::lock_guard lock(mutex_);
    Path& p = paths_[r.ring_path];
    // Channels and words per sample stay, so a new start needs no new set-up. A read offset moved
    // after this produces nothing, because read_moved looks at this flag.
    p.side.running = false;
    Tables t;
    if (ended && tables(r.ring_path, t))
      poke16(t.flags, static_cast<uint16_t>(peek16(t.flags) | sampling::flag_ended));
    return Answer::ok();
  }

  Answer one_shot(const ReceivedRequest&) {
    for (uint32_t i = 0; i < 8; ++i)
      mem_.set_window16(sampling::one_shot + 2 * i, options_.one_shot[i]);
    return Answer::ok();
  }

  // The library moved the read offset: fill what it freed.
  void read_moved(uint16_t path) {
    std::lock_guard lock(mutex_);
    Path& p = paths_[path];
    Tables t;
    if (p.side.running && tables(path, t)) produce(path, p, t);
  }

  SamplingSide side(uint16_t path) const {
    std::lock_guard lock(mutex_);
    const auto it = paths_.find(path);
    return it == paths_.end() ? SamplingSide{} : it->second.side;
  }

  SamplingCnc(const SamplingCnc&) = delete;
  SamplingCnc& operator=(const SamplingCnc&) = delete;

 private:
  struct Place {
    uint8_t space = 0;
    uint32_t address = 0;
  };
  struct Tables {
    Place ring, offsets, flags;
    uint32_t size = 0;
  };
  struct Path {
    SamplingSide side;
    bool event = false;
    bool watched = false;
  };

  static Place place(const DirectoryEntry& e) { return {static_cast<uint8_t>(e.space), e.address}; }

  bool tables(uint16_t path, Tables& t) const {
    const DirectoryEntry ring = table_entry_in(mem_, path, sampling::ring_table);
    const DirectoryEntry offsets = table_entry_in(mem_, path, sampling::offsets_table);
    const DirectoryEntry flags = table_entry_in(mem_, path, sampling::flags_table);
    if (ring.address == 0 || offsets.size < 8 || flags.size < 2) return false;
    // The size field is signed KB: 4 gives 4096 bytes, while 0xffff is -1 and is refused. `t` is
    // filled only after these checks.
    const auto kb = static_cast<int16_t>(ring.size);
    if (kb <= 0) return false;
    t = {place(ring), place(offsets), place(flags), uint32_t(kb) * 1024};
    return true;
  }

  uint32_t base_words() const {
    // Path 1's entry is used whichever path asks. The low two bits of the byte halve 8: 0 to 3
    // give 8, 4, 2 and 1 words. An area too short to hold the byte gives 8.
    const DirectoryEntry area = table_entry_in(mem_, 1, system_area_fields::table);
    if (area.address == 0 || area.size <= sampling::base_byte) return 8;
    return uint32_t{8} >>
           (mem_.peek8(static_cast<uint8_t>(area.space), area.address + sampling::base_byte) & 3);
  }

  static uint32_t rate_words(uint16_t mode, uint32_t base) {
    static constexpr uint32_t up[5] = {1, 2, 4, 8, 16};
    // With a base of 8, codes 0 to 4 give 8, 16, 32, 64 and 128 words and codes 9 to 11 give 4, 2
    // and 1; other codes give the base itself.
    const uint16_t rate = mode & 0x0f;
    if (rate <= 4) return base * up[rate];
    if (rate >= 9 && rate <= 11) return base >> (rate - 8);
    return base;
  }

  uint32_t spindle_words(int8_t axis, uint16_t mode, uint32_t base) const {
    // Axes -1 to -9 belong to path 1, -10 to -19 to path 2, and so on up to -50 on path 6.
    const auto path = static_cast<uint16_t>(1 + (-axis) / 10);
    const auto it = options_.spindle_bit.find(path);
    if (it == options_.spindle_bit.end() || !it->second) return 1;
    return (mode & 0x0f) == 1 ? 2 * base : base;
  }

  uint16_t peek16(const Place& p) const { return mem_.peek16(p.space, p.address); }
  void poke16(const Place& p, uint16_t v) { mem_.poke16(p.space, p.address, v); }
  uint32_t peek32(const Place& p, uint32_t off) const {
    return mem_.peek32(p.space, p.address + off);
  }
  void poke32(const Place& p, uint32_t off, uint32_t v) {
    mem_.poke32(p.space, p.address + off, v);
  }

  void watch(uint16_t path, const Tables& t) {
    Path& p = paths_[path];
    // One hook per path is enough: later starts find it in place, and another would run read_moved
    // twice for each write.
    if (p.watched) return;
    p.watched = true;
    // The hook keeps the CNC side alive as long as the memory serves it.
    mem_.on_write(
        t.offsets.space, t.offsets.address + sampling::read_offset, 4,
        [self = shared_from_this(), path](uint8_t, uint32_t, uint32_t) { self->read_moved(path); });
  }

  // Writes blocks at the write offset while there is room and the run has blocks left.
  void produce(uint16_t path, Path& p, const Tables& t) {
    (void)path;
    const uint32_t total = p.side.words_per_sample;
    const uint32_t extra = p.event ? 2 : 0;
    // `step` is the block size by the true words per sample and decides where the ring wraps;
    // `bytes` follows the shifted header and is what gets written. With 4 words and a shift of 1
    // they are 10 and 18.
    const uint32_t step = 2 * total + 2 + extra;
    const int s = options_.header_shift;
    const uint32_t h = s >= 0 ? (total << s) & 0xffff : total >> -s;
    const uint32_t bytes = 2 * h + 2 + extra;
    uint32_t w = peek32(t.offsets, sampling::write_offset);
    const uint32_t r = peek32(t.offsets, sampling::read_offset);
    if (w >= t.size || r >= t.size || step >= t.size) return;
    while (p.side.produced < options_.blocks_per_run) {
      uint32_t next = w + bytes;
      if (next > t.size) break;  // a block of this size never passes the end
      // In a 4096-byte ring with 8 words per sample a block takes 18 bytes. With the read offset
      // at 0, 226 blocks bring the write offset to 4068; the next would end at 4086, and as 4086 +
      // 18 passes 4096 it would wrap to 0, the read offset, so it is not written. Letting the two
      // meet would make a full ring look empty.
      if (next + step >= t.size) next = 0;
      const bool passes =
          w < r ? w + bytes >= r || next == 0 : next == r || (next < w && next >= r);
      if (passes) {
        if (options_.overflow)
          poke16(t.flags, static_cast<uint16_t>(peek16(t.flags) | sampling::flag_overflow));
        break;
      }
      const uint32_t n = p.side.produced++;
      mem_.poke16(t.ring.space, t.ring.address + w, static_cast<uint16_t>(h));
      if (p.event) {
        const uint16_t every = options_.event_every;
        const uint16_t event = every != 0 && (n + 1) % every == 0 ? every : 0;
        mem_.poke16(t.ring.space, t.ring.address + w + 2, event);
      }
      for (uint32_t k = 0; k < h; ++k)
        mem_.poke16(t.ring.space, t.ring.address + w + 2 + extra + 2 * k,
                    static_cast<uint16_t>(n * 16 + k));
      w = next;
    }
    // Moved last, so that a reader following the write offset finds whole blocks before it.
    poke32(t.offsets, sampling::write_offset, w);
  }

  BusMemory& mem_;
  SamplingOptions options_;
  // Recursive, so that a write made under the lock may run the hook on the same thread without
  // blocking on itself.
  mutable std::recursive_mutex mutex_;
  std::map<uint16_t, Path> paths_;
};

std::shared_ptr<SamplingCnc> install_sampling_handlers(CncServer& server, BusMemory& mem,
                                                       SamplingOptions options) {
  auto cnc = std::make_shared<SamplingCnc>(mem, std::move(options));
  const std::shared_ptr<SamplingCnc>& c = cnc;
  server.on(sampling::set_channels, [c](const ReceivedRequest& r) { return c->set_up(r); });
  server.on(sampling::set_channels2, [c](const ReceivedRequest& r) { return c->set_up(r); });
  server.on(sampling::clear_channels, [c](const ReceivedRequest& r) { return c->clear(r); });
  server.on(sampling::start, [c](const ReceivedRequest& r) { return c->start(r, false); });
  server.on(sampling::startb, [c](const ReceivedRequest& r) { return c->start(r, false); });
  server.on(sampling::start2, [c](const ReceivedRequest& r) { return c->start(r, true); });
  server.on(sampling::cancel, [c](const ReceivedRequest& r) { return c->stop(r, false); });
  server.on(sampling::end, [c](const ReceivedRequest& r) { return c->stop(r, true); });
  server.on(sampling::end2, [c](const ReceivedRequest& r) { return c->stop(r, true); });
  server.on(sampling::read_one_shot, [c](const ReceivedRequest& r) { return c->one_shot(r); });
  return cnc;
}

SamplingSide sampling_side(const SamplingCnc& cnc, uint16_t path) { return cnc.side(path); }

}  // namespace kelvo::sim
