#include "sim/transfer_ring_handlers.h"

#include <algorithm>
#include <utility>

#include "sim/cnc_layout.h"
#include "sim/presets.h"

namespace kelvo::sim {
namespace {

namespace tr = transfer_ring;

constexpr uint64_t space_end = 0x1000000;  // addresses of a bus space
// What a download keeps at most: a longer text is cut (a damaged transfer cannot eat memory).
constexpr size_t received_limit = 64u << 20;

uint8_t entry_byte(const BusMemory& mem, const DirectoryEntry& e, uint32_t offset) {
  if (e.space == default_window_space_code) return mem.window8(e.address + offset);
  return mem.peek8(static_cast<uint8_t>(e.space), e.address + offset);
}

}  // namespace

std::optional<TransferLayout> transfer_area_in(const BusMemory& mem) {
  const DirectoryEntry system = table_entry_in(mem, 1, system_area_fields::table);
  if (!system.present()) return std::nullopt;
  std::optional<uint8_t> segment;
  for (uint8_t slot = 0; slot < system_area_fields::slot_count && !segment; ++slot) {
    if (entry_byte(mem, system, system_area_fields::slot_words + 2u * slot) ==
        transfer_area_fields::segment_code)
      segment = slot;
  }
  const DirectoryEntry table = table_entry_in(mem, 1, transfer_area_fields::table);
  if (!segment || !table.present() || table.address < transfer_area_fields::bias)
    return std::nullopt;
  const uint32_t area = table.address - transfer_area_fields::bias;
  const uint32_t header =
      mem.peek32(*segment, window_base + area + transfer_area_fields::header_pointer);
  const uint32_t data =
      mem.peek32(*segment, window_base + area + transfer_area_fields::data_pointer);
  if (header < transfer_area_fields::bias || data < transfer_area_fields::bias) return std::nullopt;
  return TransferLayout{*segment, area, header - transfer_area_fields::bias,
                        data - transfer_area_fields::bias};
}

TransferRingCnc::TransferRingCnc(BusMemory& mem, const TransferLayout& area, std::string offered)
    : mem_(&mem), area_(area), offered_(std::move(offered)) {
  // The CNC's own buffer size, as it laid it; a buffer or header that leaves the space is not
  // served.
  const uint64_t header_end = uint64_t{window_base} + area_.header + tr::header_bytes;
  const uint32_t size = header_long(tr::size);
  if (header_end <= space_end && uint64_t{window_base} + area_.data + size <= space_end)
    size_ = size;
}

uint32_t TransferRingCnc::header_long(uint32_t offset) const {
  return mem_->peek32(area_.segment, window_base + area_.header + offset);
}
uint16_t TransferRingCnc::header_word(uint32_t offset) const {
  return mem_->peek16(area_.segment, window_base + area_.header + offset);
}
void TransferRingCnc::set_header_long(uint32_t offset, uint32_t v) {
  mem_->poke32(area_.segment, window_base + area_.header + offset, v);
}
void TransferRingCnc::set_header_word(uint32_t offset, uint16_t v) {
  mem_->poke16(area_.segment, window_base + area_.header + offset, v);
}
uint32_t TransferRingCnc::data_address() const { return window_base + area_.data; }

Answer TransferRingCnc::answer(const ReceivedRequest& request) {
  std::lock_guard lock(mutex_);
  const uint16_t mode = header_word(tr::mode);
  switch (request.code) {
    case tr::download_start: {
      if (mode == tr::mode_upload) return Answer::fail(1);
      starts_.push_back(
          {request.arguments[0], request.data.size() >= 4 ? request.data_long(0) : 0});
      received_.clear();
      set_header_long(tr::write_index, 0);
      set_header_long(tr::read_index, 0);
      set_header_long(tr::written, 0);
      set_header_word(tr::mode, tr::mode_download);
      break;
    }
    case tr::download_end:
      if (mode != tr::mode_download) return Answer::fail(1);
      serve_locked();
      programs_.push_back(received_);
      offered_ = received_;
      set_header_word(tr::mode, tr::mode_idle);
      break;
    case tr::upload_start:
      if (mode == tr::mode_download) return Answer::fail(1);
      sending_ = offered_;
      sent_ = 0;
      set_header_long(tr::write_index, 0);
      set_header_long(tr::read_index, 0);
      set_header_long(tr::value1, static_cast<uint32_t>(sending_.size()));
      set_header_word(tr::value2, sending_.empty() ? 0 : 1);
      set_header_word(tr::mode, tr::mode_upload);
      break;
    case tr::upload_end:
      if (mode != tr::mode_upload) return Answer::fail(1);
      set_header_word(tr::mode, tr::mode_idle);
      break;
    default:
      return Answer::fail(1);
  }
  serve_locked();
  return Answer::ok();
}

void TransferRingCnc::serve() {
  std::lock_guard lock(mutex_);
  serve_locked();
}

void TransferRingCnc::serve_locked() {
  if (reader_stuck_) set_header_word(tr::reader_busy, 1);
  if (writer_stuck_) set_header_word(tr::writer_busy, 1);
  if (error_ != 0) set_header_word(tr::error, error_);
  if (held_ || size_ == 0) return;
  const uint16_t mode = header_word(tr::mode);
  if (mode == tr::mode_download && !reader_stuck_) take_download();
  if (mode == tr::mode_upload && !writer_stuck_) send_upload();
}

void TransferRingCnc::take_download() {
  if (header_word(tr::writer_busy) != 0) return;  // the PC is moving its index
  const uint32_t w = header_long(tr::write_index);
  const uint32_t r = header_long(tr::read_index);
  if (w >= size_ || r >= size_ || w == r) return;
  const uint32_t n = w > r ? w - r : size_ - r + w;
  std::string bytes(n, '\0');
  const uint32_t first = std::min(n, size_ - r);
  mem_->peek_bytes(area_.segment, data_address() + r, bytes.data(), first);
  if (first < n) mem_->peek_bytes(area_.segment, data_address(), bytes.data() + first, n - first);
  if (received_.size() < received_limit)
    received_.append(bytes, 0, std::min(bytes.size(), received_limit - received_.size()));
  set_header_word(tr::reader_busy, 1);
  set_header_long(tr::read_index, w);
  set_header_word(tr::reader_busy, 0);
}

void TransferRingCnc::send_upload() {
  if (header_word(tr::reader_busy) != 0) return;  // the PC is moving its index
  const uint32_t w = header_long(tr::write_index);
  const uint32_t r = header_long(tr::read_index);
  if (w >= size_ || r >= size_) return;
  const uint32_t free = r == w ? size_ : r > w ? r - w : size_ - w + r;
  const size_t n = std::min<size_t>(free - 1, sending_.size() - sent_);
  if (n == 0) return;
  const uint32_t first = static_cast<uint32_t>(std::min<size_t>(n, size_ - w));
  mem_->poke_bytes(area_.segment, data_address() + w, sending_.data() + sent_, first);
  if (first < n)
    mem_->poke_bytes(area_.segment, data_address(), sending_.data() + sent_ + first, n - first);
  sent_ += n;
  const uint64_t next = uint64_t{w} + n;
  set_header_word(tr::writer_busy, 1);
  set_header_long(tr::write_index, static_cast<uint32_t>(next >= size_ ? next - size_ : next));
  set_header_word(tr::writer_busy, 0);
}

void TransferRingCnc::hold(bool held) {
  std::lock_guard lock(mutex_);
  held_ = held;
  if (!held) serve_locked();
}

void TransferRingCnc::stick_reader_busy(bool stuck) {
  std::lock_guard lock(mutex_);
  reader_stuck_ = stuck;
  set_header_word(tr::reader_busy, stuck ? 1 : 0);
}

void TransferRingCnc::stick_writer_busy(bool stuck) {
  std::lock_guard lock(mutex_);
  writer_stuck_ = stuck;
  set_header_word(tr::writer_busy, stuck ? 1 : 0);
}

void TransferRingCnc::set_error(uint16_t code) {
  std::lock_guard lock(mutex_);
  error_ = code;
  set_header_word(tr::error, code);
}

void TransferRingCnc::offer(std::string text) {
  std::lock_guard lock(mutex_);
  offered_ = std::move(text);
}

uint16_t TransferRingCnc::mode() const {
  std::lock_guard lock(mutex_);
  return header_word(tr::mode);
}

std::string TransferRingCnc::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> TransferRingCnc::programs() const {
  std::lock_guard lock(mutex_);
  return programs_;
}

std::vector<TransferRingCnc::Start> TransferRingCnc::download_starts() const {
  std::lock_guard lock(mutex_);
  return starts_;
}

std::shared_ptr<TransferRingCnc> install_transfer_ring_handlers(CncServer& server, BusMemory& mem,
                                                                std::string offered) {
  const std::optional<TransferLayout> area = transfer_area_in(mem);
  if (!area) return nullptr;
  auto cnc = std::make_shared<TransferRingCnc>(mem, *area, std::move(offered));
  for (uint16_t code : {tr::download_start, tr::download_end, tr::upload_start, tr::upload_end})
    server.on(code, [cnc](const ReceivedRequest& r) { return cnc->answer(r); });
  // The indexes, the bytes written, the error and the busy words: the library's writes there
  // are what the CNC acts on. The hook holds the CNC weakly, so that it ends with the server.
  std::weak_ptr<TransferRingCnc> weak = cnc;
  mem.on_write(area->segment, window_base + area->header + tr::write_index,
               tr::header_bytes - tr::write_index, [weak](uint8_t, uint32_t, uint32_t) {
                 if (const auto c = weak.lock()) c->serve();
               });
  return cnc;
}

void add_transfer_ring_data(Machine& machine) { machine.image.transfer_area(5, 0x4000); }

}  // namespace kelvo::sim
