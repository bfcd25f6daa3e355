#include "sim/upload_handlers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "sim/cnc_layout.h"
#include "sim/program_store.h"

namespace kelvo::sim {

UploadCnc::UploadCnc(CncServer& server, BusMemory& mem, UploadOptions options)
    : server_(server), mem_(mem), options_(std::move(options)), hold_(options_.hold) {
  for (uint16_t p = 1; p <= CncImage::max_paths; ++p) {
    if (mem_.window32(path_window(p) + window_header::channel_table) == 0) continue;  // no path
    const RingLayout ring = ring_layout_in(mem_, p, channel::upload);
    if (ring.slots == 0) continue;
    rings_.push_back({p, ring, {}});
  }
  for (const PathRing& p : rings_) {
    const uint16_t path = p.path;
    hooks_.push_back(RingView(mem_, p.ring).on_doorbell([this, path](uint8_t, uint32_t, uint32_t) {
      doorbell(path);
    }));
  }
}

UploadCnc::~UploadCnc() {
  for (int id : hooks_) mem_.remove_hook(id);
}

UploadCnc::PathRing* UploadCnc::ring_of(uint16_t path) {
  for (PathRing& p : rings_) {
    if (p.path == path) return &p;
  }
  return nullptr;
}

void UploadCnc::release() {
  hold_ = false;
  std::lock_guard lock(mutex_);
  for (PathRing& p : rings_) fill(p);
}

size_t UploadCnc::records_left(uint16_t path) const {
  std::lock_guard lock(mutex_);
  for (const PathRing& p : rings_) {
    if (p.path == path && p.session.active) return p.session.records.size() - p.session.next;
  }
  return 0;
}

Answer UploadCnc::accept(const ReceivedRequest& r) {
  // The request as the 10-byte form: the number right after the header, of the data length.
  const std::vector<uint8_t>& rec = r.record;
  if (rec.size() < upload::number + 2) return Answer::fail(upload::absent_status);
  const uint16_t width = load16(rec.data() + upload::data_length);
  uint32_t number = 0;
  if (width == 4 && rec.size() >= upload::number + 4) {
    number = load32(rec.data() + upload::number);
  } else if (width == 2) {
    number = load16(rec.data() + upload::number);
  } else {
    return Answer::fail(upload::absent_status);
  }
  const auto texts = options_.programs.find(r.ring_path);
  if (texts == options_.programs.end()) return Answer::fail(upload::absent_status);
  auto program = texts->second.find(number);
  if (program == texts->second.end() && number == 0) {
    program = texts->second.find(width == 4 ? upload::program0_o8 : upload::program0);
  }
  if (program == texts->second.end()) return Answer::fail(upload::absent_status);

  std::string text = "%\n" + program->second;
  if (text.back() != '%') text += '%';
  if (!send_text(r.ring_path, upload::request, text)) return Answer::fail(upload::absent_status);
  return Answer::ok();
}

Answer UploadCnc::accept_data(const ReceivedRequest& r) {
  namespace du = data_upload;
  if (r.data.size() < du::data_length) return Answer::fail(du::absent_status);
  const auto type = static_cast<int16_t>(r.arguments[du::type_argument]);
  std::string text;
  if (type == du::program_type) {
    const auto first = static_cast<int32_t>(r.data_long(du::start_number));
    const auto last = static_cast<int32_t>(r.data_long(du::end_number));
    const ProgramStore store(mem_, r.ring_path);
    std::vector<uint32_t> numbers = store.numbers();
    std::sort(numbers.begin(), numbers.end());
    for (const uint32_t n : numbers) {
      if (n > INT32_MAX || static_cast<int32_t>(n) < first || static_cast<int32_t>(n) > last)
        continue;
      std::string program = store.text(n).value_or(std::string());
      if (const size_t end = program.find('%'); end != std::string::npos) program.resize(end);
      if (program.empty()) continue;
      if (program.back() != '\n') program += '\n';
      text += program;
    }
    if (text.empty()) return Answer::fail(du::absent_status);
    text = "%\n" + text + "%";
  } else {
    const std::optional<std::string> stored =
        options_.typed ? options_.typed->text(r.ring_path, type) : std::nullopt;
    if (!stored || stored->empty()) return Answer::fail(du::absent_status);
    text = *stored;
    if (text.front() != '%') text = "%\n" + text;
    if (text.back() != '%') text += '%';
  }
  if (!send_text(r.ring_path, du::request, text)) return Answer::fail(du::absent_status);
  return Answer::ok();
}

bool UploadCnc::send_text(uint16_t path, uint16_t code, const std::string& text) {
  std::lock_guard lock(mutex_);
  PathRing* p = ring_of(path);
  if (p == nullptr) return false;
  const size_t size = options_.record_size == 0 || options_.record_size > p->ring.buffer_size
                          ? p->ring.buffer_size
                          : options_.record_size;
  Session s;
  s.active = true;
  s.code = code;
  for (size_t at = 0; at < text.size() && size != 0; at += size) {
    const size_t n = std::min(size, text.size() - at);
    s.records.emplace_back(text.begin() + static_cast<std::ptrdiff_t>(at),
                           text.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  p->session = std::move(s);
  fill(*p);
  return true;
}

// Puts the next records while the ring has room; the PC's index is checked against the ring.
void UploadCnc::fill(PathRing& p) {
  Session& s = p.session;
  if (!s.active || hold_) return;
  RingView view(mem_, p.ring);
  const uint16_t slots = p.ring.slots;
  while (s.next < s.records.size()) {
    const uint16_t cnc = view.cnc_index();
    const uint16_t pc = view.pc_index();
    if (cnc >= slots || pc >= slots) return;
    const auto next = static_cast<uint16_t>((cnc + 1) % slots);
    if (next == pc) return;  // full
    const std::vector<uint8_t>& record = s.records[s.next++];
    const uint32_t buffer = p.ring.window + p.ring.buffers + uint32_t{p.ring.buffer_size} * cnc;
    mem_.poke_bytes(window_space, window_base + buffer, record.data(), record.size());
    view.set_slot_length(cnc, static_cast<uint16_t>(record.size()));
    view.set_cnc_index(next);
  }
}

void UploadCnc::doorbell(uint16_t path) {
  bool finished = false;
  uint16_t code = 0;
  {
    std::lock_guard lock(mutex_);
    PathRing* p = ring_of(path);
    if (p == nullptr) return;
    RingView view(mem_, p->ring);
    if (view.reset_flag() == 1) {
      if (options_.stuck) {  // a CNC that hangs: it neither closes nor sends any more
        p->session.active = false;
        return;
      }
      view.set_cnc_index(0);
      view.set_pc_index(0);
      view.set_reset_flag(0);
      finished = p->session.active;
      code = p->session.code;
      p->session = {};
    } else {
      fill(*p);
    }
  }
  // Outside the service's lock: the server takes its own.
  if (finished && !options_.silent_end) server_.post(path, code, Answer::ok());
}

std::shared_ptr<UploadCnc> install_upload_handlers(CncServer& server, BusMemory& mem,
                                                   UploadOptions options) {
  auto service = std::make_shared<UploadCnc>(server, mem, std::move(options));
  server.on(upload::request, [service](const ReceivedRequest& r) { return service->accept(r); });
  server.on(data_upload::request,
            [service](const ReceivedRequest& r) { return service->accept_data(r); });
  return service;
}

std::map<uint16_t, std::map<uint32_t, std::string>> upload_programs(const Machine& machine) {
  std::map<uint16_t, std::map<uint32_t, std::string>> out;
  for (const auto& [p, data] : machine.paths) {
    for (const ProgramSpec& s : data.programs) {
      if (s.codes.empty()) out[p][s.number] = s.text;
    }
  }
  return out;
}

void set_upload_range(PathData& path, const UploadRange& range) {
  auto le32 = [](int32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  path.tables.push_back({.table = upload::lower_table, .offset = 0, .bytes = le32(range.low)});
  path.tables.push_back({.table = upload::upper_table, .offset = 0, .bytes = le32(range.high)});
  path.set_param({.number = upload::range_switch_param,
                  .type = type_bit,
                  .values = {upload::range_switch_bit}});
  path.set_param({.number = upload::protect_param, .type = type_long, .values = {range.value}});
  path.set_param({.number = upload::unlock_param,
                  .type = type_long,
                  .values = {range.unlocked ? range.value : range.value + 1}});
}

std::string parameter_text() {
  std::string text = "%\n";
  auto number = [](int n) {
    std::string digits = std::to_string(n);
    return "N" + std::string(5 - digits.size(), '0') + digits;
  };
  for (int n = 0; n < 40; ++n) text += number(n) + "P" + std::to_string(n % 3 == 0 ? 1 : 0) + "\n";
  for (int n = 1320; n < 1330; ++n)
    text += number(n) + "A1P" + std::to_string(n * 100) + "A2P" + std::to_string(n * 50) + "A3P0\n";
  return text + "%";
}

void add_upload_data(Machine& m) {
  // The parameters as NC text, which a data upload of their type gives.
  m.path(1).typed_texts[parameter_text_type] = parameter_text();
  if (m.kind != Preset::loader) return;
  PathData& path = m.path(1);
  set_upload_range(path, {.low = 9000, .high = 9099, .value = 4711});
  // A probing cycle of several records.
  std::string text = "O9001\n(PROBE CYCLE)\n";
  for (int i = 1; i <= 30; ++i) text += "G65P9810X" + std::to_string(10 * i) + ".Y0Z5.F1000\n";
  path.set_program({.number = protected_program, .text = text + "M99\n%"});
}

}  // namespace kelvo::sim
