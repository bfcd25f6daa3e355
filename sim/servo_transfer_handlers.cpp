/*
 * Answers the start and stop requests of a two-channel transfer by running one ByteRingEnd per
 * channel over board memory. A start finds each channel's control block and ring through the table
 * directory, replaces the ring ends under the mutex, then steps them outside it and checks for
 * completion; later library writes lead to the same check. The mutex guards the plan, the ring
 * ends and the control places. The server's handlers own the CNC object, while the step callbacks
 * hold it weakly. The remaining functions build the tables and byte patterns for such a transfer.
 */
#include "sim/servo_transfer_handlers.h"

#include <utility>

#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace st = servo_transfer;

// The control block and ring of a channel as the board's directory of `path` gives them;
// false when a table is missing or the ring does not fit its space.
bool channel_places(const BusMemory& mem, uint16_t path, int ch, BusPlace& control,
                    BusPlace& ring) {
  const DirectoryEntry c = table_entry_in(mem, path, st::control_tables[ch]);
  const DirectoryEntry r = table_entry_in(mem, path, st::ring_tables[ch]);
  // The ring entry's size is not compared, since add_servo_transfer_tables declares 0xffff, one
  // less than the 64 KB ring.
  if (!c.present() || !r.present() || c.size < st::control_size) return false;
  control = place_of(c);
  ring = place_of(r);
  constexpr uint64_t space_end = 0x1000000;
  // 64-bit sums cannot wrap: a 64 KB ring at 0xff0000 ends exactly at 0x1000000 and still fits.
  return uint64_t{ring.address} + st::ring_size <= space_end &&
         uint64_t{control.address} + st::control_size <= space_end;
}

}  // namespace

ServoTransferCnc::ServoTransferCnc(BusMemory& mem, ServoTransferPlan plan)
    : mem_(&mem), plan_(std::move(plan)) {}

void ServoTransferCnc::set_plan(const ServoTransferPlan& plan) {
  std::lock_guard lock(mutex_);
  plan_ = plan;
}

std::shared_ptr<ByteRingEnd> ServoTransferCnc::channel(int ch) const {
  std::lock_guard lock(mutex_);
  return rings_.at(static_cast<size_t>(ch));
}

uint16_t ServoTransferCnc::control_word(int ch, uint32_t field, uint16_t path) const {
  BusPlace control, ring;
  if (!channel_places(*mem_, path, ch, control, ring)) return 0;
  return mem_->peek16(control.space, control.address + field);
}

Answer ServoTransferCnc::answer(const ReceivedRequest& request) {
  if (request.code == st::stop) {
    std::lock_guard lock(mutex_);
    // Held but not dropped, so channel() still gives the stopped transfer's ring ends.
    for (auto& ring : rings_)
      if (ring) ring->hold(true);
    return Answer::ok();
  }
  BusPlace control, ring;
  // start() skips a channel without tables silently, so channel 0 is checked here; a missing
  // channel 1 still answers ok.
  if (!channel_places(*mem_, request.ring_path, 0, control, ring)) return Answer::fail(1);
  const int channels = request.arguments[0] == 0 ? 2 : 1;
  start(request.ring_path, request.code == st::start_read, channels);
  return Answer::ok();
}

void ServoTransferCnc::start(uint16_t path, bool reading, int channels) {
  std::array<std::shared_ptr<ByteRingEnd>, 2> started;
  {
    std::lock_guard lock(mutex_);
    for (int ch = 0; ch < 2; ++ch) {
      // Both old ends go, even for a one-channel start. The hold comes first because a caller of
      // channel() may keep the end alive after the reset.
      if (rings_[ch]) rings_[ch]->hold(true);
      rings_[ch].reset();
    }
    for (int ch = 0; ch < channels; ++ch) {
      BusPlace control, data;
      if (!channel_places(*mem_, path, ch, control, data)) continue;
      controls_[ch] = control;
      // Cleared before the new end exists, so that no offset, state or end code of the last
      // transfer is taken for this one's.
      for (uint32_t field = 0; field < st::control_size; field += 2)
        mem_->poke16(control.space, control.address + field, 0);
      const ByteRingLayout layout{.data = data,
                                  .size = st::ring_size,
                                  .reader = control.at(st::read_offset),
                                  .writer = control.at(st::write_offset),
                                  .reserve = 1};
      // The direction is the library's: when it reads, the CNC produces.
      auto end = std::make_shared<ByteRingEnd>(
          *mem_, layout, reading ? ByteRingEnd::Role::producer : ByteRingEnd::Role::consumer,
          plan_.rate);
      const ServoTransferChannelPlan& p = plan_.channels[ch];
      if (reading) {
        end->offer(p.produced);
      } else {
        end->set_limit(p.taken);
      }
      rings_[ch] = end;
      started[ch] = end;
    }
  }
  // A strong pointer in the callback could keep this object alive through its own ring ends.
  std::weak_ptr<ServoTransferCnc> weak = weak_from_this();
  for (int ch = 0; ch < 2; ++ch) {
    if (!started[ch]) continue;
    started[ch]->step_on_library_writes([weak, ch, reading] {
      if (const auto cnc = weak.lock()) cnc->finish_check(ch, reading);
    });
    // Run without mutex_, which finish_check takes itself and which is not recursive.
    started[ch]->step();
    finish_check(ch, reading);
  }
}

void ServoTransferCnc::finish_check(int ch, bool reading) {
  std::lock_guard lock(mutex_);
  const auto& ring = rings_[ch];
  if (!ring) return;
  const BusPlace control = controls_[ch];
  const ServoTransferChannelPlan& p = plan_.channels[ch];
  // A read is done once nothing is left to put in the ring, whether or not the library has fetched
  // it.
  const bool done = reading ? ring->pending() == 0 : ring->moved() >= p.taken;
  if (!done) return;
  // The end code goes in before the state, so whoever sees the state finds the code in place.
  mem_->poke16(control.space, control.address + st::end_code, p.end_code);
  mem_->poke16(control.space, control.address + st::state,
               reading ? st::read_done : st::write_done);
}

std::shared_ptr<ServoTransferCnc> install_servo_transfer_handlers(CncServer& server, BusMemory& mem,
                                                                  ServoTransferPlan plan) {
  auto cnc = std::make_shared<ServoTransferCnc>(mem, std::move(plan));
  for (uint16_t code : {st::start_read, st::start_write, st::stop})
    server.on(code, [cnc](const ReceivedRequest& r) { return cnc->answer(r); });
  return cnc;
}

std::vector<uint8_t> servo_transfer_bytes(int ch, size_t n) {
  std::vector<uint8_t> out(n);
  // The last term keeps 256-byte blocks from repeating: on channel 1 byte 0 is 0x31 and byte 256
  // is 0x32 (0x700 + 0x31 + 1, cut to a byte).
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7 + 0x31 * ch + (i >> 8));
  return out;
}

void add_servo_transfer_tables(CncImage& image, int channels) {
  PathRef path = image.path(1);
  for (int ch = 0; ch < channels; ++ch) {
    path.empty_table(st::control_tables[ch], st::control_size);
    const uint32_t ring = image.alloc(st::ring_size, 8);
    path.entry(st::ring_tables[ch], 0xffff, CncImage::table_space, ring);
  }
}

void add_servo_transfer_data(Machine& machine) {
  add_servo_transfer_tables(machine.image);
  machine.servo_transfer.channels[0].produced = servo_transfer_bytes(0, 0x1000);
  machine.servo_transfer.channels[1].produced = servo_transfer_bytes(1, 0x800);
  machine.servo_transfer.channels[0].taken = 0x1000;
  machine.servo_transfer.channels[1].taken = 0x800;
}

}  // namespace kelvo::sim
