// The sample read (cnc_sdreadsmpl, cnc_sdreadsmpl2): sample blocks taken in batches from the
// CNC's ring (table 388; its write and read offsets in table 389, its flags in table 390) and
// spread over the caller's channel buffers by the multipliers of the set-up, no channel getting
// more words after a start than its limit. A block is a header h (the data words), in the event
// form an event word, then h words grouped by channel; h is the multipliers' total scaled by a
// power of two.
//
// Everything read from the CNC is checked before it is used: offsets off the ring, a header of no
// scale, a block longer than the batch buffer or passing the ring's end answer 5 with that batch
// undelivered and the read offset left where it was. An empty ring is polled every millisecond
// until the engine's sample bound passes without a block, then the call answers that sampling
// runs.
#include <algorithm>
#include <cstring>

#include "core/connection.h"
#include "core/current.h"
#include "core/directory.h"
#include "core/engines.h"
#include "core/fields.h"
#include "core/frame.h"
#include "core/handles.h"
#include "core/locks.h"
#include "core/memory.h"
#include "core/ring_records.h"
#include "diagnosis/sampling.h"
#include "diagnosis/sampling_state.h"
#include "kelvo32.h"
#include "platform/platform.h"

namespace kelvo::diagnosis {
namespace {

constexpr uint16_t ring_table = 388;
constexpr uint16_t offsets_table = 389;
constexpr uint16_t flags_table = 390;
constexpr uint32_t buffer_words = 1280;
constexpr uint32_t poll_ms = 1;

constexpr uint16_t flag_ready = 0x0001;
constexpr uint16_t flag_data = 0x0002;
constexpr uint16_t flag_overflow = 0x0004;
constexpr uint16_t flag_ended = 0x0008;
constexpr uint16_t flag_fault1 = 0x0020;
constexpr uint16_t flag_fault2 = 0x0040;

// The scale of a block header against the total: 0 when equal, s > 0 for total << s, s < 0 for
// total >> -s; false when the header is no such scale.
bool header_scale(int32_t h, uint32_t total, int& s) {
  if (h < 0) return false;
  const auto uh = static_cast<uint32_t>(h);
  if (uh == total) {
    s = 0;
    return true;
  }
  if (uh > total) {
    for (int k = 1; k < 16 && (total << k) <= 0xffff; ++k)
      if ((total << k) == uh) {
        s = k;
        return true;
      }
    return false;
  }
  for (int k = 1; k <= 16; ++k)
    if (((total & 0xffff) >> k) == uh) {
      s = -k;
      return true;
    }
  return false;
}

struct ring_tables {
  core::table_directory_entry ring, offsets, flags;
  int32_t size;  // bytes
};

struct batch_result {
  int16_t rc = 0;
  int16_t status = 1;
  uint16_t event = 0;
  bool ended = false;
  bool no_data = false;
  bool past_flags = false;  // the status word is the batch's
  uint32_t blocks = 0;
  uint32_t consumed = 0;  // ring words, each block h + 1
  uint32_t used = 0;      // words of the batch buffer
};

int16_t find_tables(ring_tables& t) {
  if (const int16_t rc = core::table_present(ring_table); rc != 0) return rc;
  if (core::get_table_entry(ring_table, t.ring) != 0 ||
      core::get_table_entry(offsets_table, t.offsets) != 0 ||
      core::get_table_entry(flags_table, t.flags) != 0)
    return -1;
  t.size = static_cast<int16_t>(t.ring.size) * 1024;
  return 0;
}

// One batch of at most `most` blocks into `buffer` (header then data words per block).
batch_result fetch_batch(const ring_tables& t, uint32_t total, uint32_t most, int form,
                         uint16_t* buffer) {
  batch_result b;
  const uint16_t flags = core::read_space_word(t.flags.space, t.flags.address);
  auto refuse = [&](uint16_t detail) {
    core::set_detail_number(detail);
    b.rc = 13;
    return b;
  };
  if ((flags & flag_ready) == 0) return refuse(1);
  if ((flags & flag_fault1) != 0) return refuse(2);
  if ((flags & flag_fault2) != 0) return refuse(3);
  if ((flags & flag_data) == 0) {
    b.status = -1;
    b.no_data = true;
    return b;
  }
  b.past_flags = true;
  if (t.size <= 0) {
    b.rc = 6;
    return b;
  }
  const auto size = static_cast<uint32_t>(t.size);
  const uint32_t extra = form == sampling_form_wide ? 1 : 0;  // the event word
  const uint32_t step = 2 * total + 2 + 2 * extra;            // a block of the total's size
  const uint32_t w = core::read_space_long(t.offsets.space, t.offsets.address);
  uint32_t r = core::read_space_long(t.offsets.space, t.offsets.address + 4);
  const bool overflow = (flags & flag_overflow) != 0;
  if (w >= size || r >= size || (w & 1) != 0 || (r & 1) != 0) {
    b.rc = 5;
    return b;
  }
  if (r == w) {
    if ((flags & flag_ended) != 0) {
      b.status = 0;
      b.ended = true;
    } else if (overflow) {
      b.rc = 10;
    }
    return b;
  }
  const auto word_at = [&](uint32_t offset) {
    return core::read_space_word(t.ring.space, t.ring.address + offset);
  };
  while (b.blocks < most) {
    if (r + 2 + 2 * extra > size) {
      b.rc = 5;
      return b;
    }
    const auto h = static_cast<int16_t>(word_at(r));
    int s = 0;
    if (!header_scale(h, total, s) || static_cast<uint32_t>(h) + 1 > buffer_words) {
      b.rc = 5;
      return b;
    }
    const auto words = static_cast<uint32_t>(h);
    const uint32_t bytes = 2 * words + 2 + 2 * extra;
    if (r + bytes > size) {
      b.rc = 5;
      return b;
    }
    // A block that does not fit the buffer's room ends the batch before it.
    if (b.used + words + 1 > buffer_words) break;
    if (extra != 0) b.event = word_at(r + 2);
    buffer[b.used] = static_cast<uint16_t>(h);
    if (words != 0)
      core::read_space_block(t.ring.space, t.ring.address + r + 2 + 2 * extra, buffer + b.used + 1,
                             2 * words);
    b.used += words + 1;
    r += bytes;
    if (r + step >= size) r = 0;
    b.consumed += words + 1;
    ++b.blocks;
    if (r == w) {
      if ((flags & flag_ended) != 0) {
        b.status = 0;
        b.ended = true;
      }
      break;
    }
    if (extra != 0 && b.event != 0) break;
  }
  core::write_space_long(t.offsets.space, t.offsets.address + 4, r);
  if (overflow) b.rc = 10;
  return b;
}

struct channel_out {
  uint16_t* data;
  uint32_t stored;
};

// Spreads the batch's blocks over the channels' buffers.
void spread(const uint16_t* buffer, uint32_t used, sampling_state& s, uint32_t n,
            channel_out* out) {
  uint32_t at = 0;
  while (at < used) {
    const uint16_t h = buffer[at];
    const uint16_t* words = buffer + at + 1;
    int scale = 0;
    header_scale(h, s.total, scale);
    uint32_t pos = 0;
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t m = s.channels[k].multiplier;
      if (m == 0) continue;
      uint32_t want = scale > 0 ? (m << scale) : scale < 0 ? ((m & 0xffff) >> -scale) : m;
      want = std::min(want, h - pos);  // a block of this scale holds them; never past it
      const uint32_t limit = s.channels[k].limit;
      const uint32_t room = s.delivered[k] >= limit ? 0 : limit - s.delivered[k];
      const uint32_t take = std::min(want, room);
      if (take != 0) std::memcpy(out[k].data, words + pos, 2 * take);
      out[k].data += take;
      out[k].stored += take;
      s.delivered[k] += take;
      pos += want;
    }
    at += uint32_t{h} + 1;
  }
}

}  // namespace

int16_t read_sampling_data(uint16_t handle, int16_t* status, int32_t count,
                           kv_sample_buffer* buffers, int form) {
  if (const int16_t rc = core::check_call_entry(handle); rc != 0) return rc;
  const int16_t rc = [&]() -> int16_t {
    const core::channel_lock lock(core::request_channel);
    if (!lock.held()) return -6;
    sampling_state& s = sampling_of(*core::current_connection());
    uint32_t n = 0;
    for (uint32_t k = sampling_channel_count; k > 0; --k)
      if (s.channels[k - 1].multiplier != 0) {
        n = k;
        break;
      }
    if (n == 0) return 5;
    channel_out out[sampling_channel_count] = {};
    for (uint32_t k = 0; k < n; ++k) out[k] = {buffers[k].data, 0};
    auto publish = [&] {
      for (uint32_t k = 0; k < n; ++k) *buffers[k].count = out[k].stored;
    };
    publish();
    if (count <= 0) return 0;

    ring_tables t{};
    if (const int16_t code = find_tables(t); code != 0) return code;
    const uint32_t capacity = buffer_words / (2 * uint32_t{s.total} + 2);
    const uint32_t bound = core::engine_config().sample_wait_ms.load();
    uint16_t buffer[buffer_words];
    auto remaining = static_cast<uint32_t>(count);
    uint32_t since = platform::tick_ms();
    int16_t result = 0;
    while (remaining > 0) {
      const uint32_t batch = std::max<uint32_t>(1, std::min(remaining, capacity));
      const batch_result b = fetch_batch(t, s.total, batch, form, buffer);
      if (b.rc != 0) {
        if (b.past_flags) *status = b.status;
        result = b.rc;
        break;
      }
      if (b.no_data) {
        *status = -1;
        break;
      }
      if (form == sampling_form_wide)
        *status = static_cast<int16_t>(b.ended ? (0x8000 | b.event) : b.event);
      else
        *status = b.status;
      if (b.blocks == 0 && !b.ended) {
        // Nothing yet: poll again until the bound passes without a block.
        if (platform::tick_ms() - since >= bound) break;
        platform::sleep_ms(poll_ms);
        continue;
      }
      spread(buffer, b.used, s, n, out);
      publish();
      since = platform::tick_ms();
      if (form == sampling_form_wide ? *status != 0 : *status == 0) break;
      remaining = b.consumed >= remaining ? 0 : remaining - b.consumed;
    }
    publish();
    return result;
  }();
  return core::check_link_after(rc);
}

}  // namespace kelvo::diagnosis

using namespace kelvo::diagnosis;

#define KELVO_EXPORTS_HERE_sampling_read KELVO_PP_PROBE
#include "core/call_exports.h"
#include "diagnosis/calls.def"
