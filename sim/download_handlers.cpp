/*
 * Plays the CNC's part in a program transfer as a small state machine per path. start() opens a
 * job, the ring's doorbell leads through consume() to take_records(), feed() gathers the text, and
 * finish() stores or compares it and closes the job. One mutex guards the options, the path jobs
 * and the MDI texts. Final answers are collected in a local list while it is held and posted by
 * send() after its release; a new way to end a job has to keep that order.
 */
#include "sim/download_handlers.h"

#include <algorithm>
#include <exception>

#include "sim/cnc_layout.h"
#include "sim/presets.h"
#include "sim/program_store.h"

namespace kelvo::sim {
namespace {

namespace dj = download_job;

bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The text without the blanks and LFs at its end.
std::string trimmed(std::string text) {
  while (!text.empty() && blank(text.back())) text.pop_back();
  return text;
}

// A program text as the CNC stores it: the blank lines before its "%" dropped.
std::string stored_text(const std::string& text) { return trimmed(text) + "\n%"; }

// The text of a program as a job carries it: from its first character to before its "%".
std::string body_of(const std::string& stored) {
  // Trace: "%\nO1\nM30\n%" skips the "%" and the LF, so i is 2, and the next "%" ends the body
  // "O1\nM30\n". A text without a closing mark runs to its end; one of blanks and "%" alone gives
  // an empty body.
  size_t i = 0;
  while (i < stored.size() && (blank(stored[i]) || stored[i] == '%')) ++i;
  const size_t end = stored.find('%', i);
  return stored.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

// The number of the text's leading "O" word; 0 when there is none.
uint32_t number_of(const std::string& text) {
  if (text.size() < 2 || text[0] != 'O') return 0;
  // The bound in the loop stops the sum long before it could overflow: "O0100" gives 100, while
  // "O123456789" passes 99999999 at its ninth digit and gives 0. "O0" also gives 0 and so counts
  // as no number.
  uint64_t n = 0;
  size_t i = 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n <= 99999999; ++i)
    n = n * 10 + static_cast<uint64_t>(text[i] - '0');
  return i > 1 && n <= 99999999 ? static_cast<uint32_t>(n) : 0;
}

}  // namespace

DownloadCnc::DownloadCnc(CncServer& server, BusMemory& mem,
                         const std::map<uint16_t, std::vector<ProgramSpec>>& programs,
                         std::shared_ptr<TypedTexts> typed)
    : server_(server), mem_(mem), typed_(std::move(typed)) {
  // The programs themselves are in program memory, where the CNC's requests read and change them.
  for (const auto& [path, specs] : programs) {
    const RingLayout ring = ring_layout_in(mem, path, channel::download);
    // A path without a download ring gets no entry in paths_, which is how start() comes to reject
    // it.
    if (ring.slots == 0) continue;
    paths_[path].ring = ring;
    const uint16_t p = path;
    hooks_.push_back(
        RingView(mem, ring).on_doorbell([this, p](uint8_t, uint32_t, uint32_t) { consume(p); }));
  }
}

DownloadCnc::~DownloadCnc() {
  // The hooks hold a plain this, so they must go before the object does.
  for (int id : hooks_) mem_.remove_hook(id);
}

void DownloadCnc::set_options(const DownloadOptions& options) {
  std::vector<Posted> out;
  {
    std::lock_guard lock(mutex_);
    const bool released = options_.held && !options.held;
    options_ = options;
    // consume() takes the doorbell count modulo this value, so 0 would divide by zero.
    if (options_.take_every == 0) options_.take_every = 1;
    if (released) {
      // Doorbells rung during the hold took nothing, so the waiting records are taken here; with
      // take_every above 1 that is one record per path.
      for (auto& [path, p] : paths_) take_records(path, p, out);
    }
  }
  send(out);
}

DownloadOptions DownloadCnc::options() const {
  std::lock_guard lock(mutex_);
  return options_;
}

std::optional<DownloadJob> DownloadCnc::last_job(uint16_t path) const {
  std::lock_guard lock(mutex_);
  auto it = paths_.find(path);
  if (it == paths_.end() || !it->second.has_job) return std::nullopt;
  return it->second.job;
}

std::string DownloadCnc::program(uint32_t number, uint16_t path) const {
  std::lock_guard lock(mutex_);
  return ProgramStore(mem_, path).text(number).value_or(std::string());
}

std::string DownloadCnc::mdi_program(uint16_t path) const {
  std::lock_guard lock(mutex_);
  auto it = mdi_.find(path);
  return it == mdi_.end() ? std::string() : it->second;
}

Answer DownloadCnc::start(const ReceivedRequest& request) {
  std::vector<Posted> out;
  Answer answer = Answer::ok();
  {
    std::lock_guard lock(mutex_);
    auto it = paths_.find(request.ring_path);
    if (it == paths_.end()) return Answer::fail(dj::rejected);  // the path has no download ring
    PathJob& p = it->second;
    // The busy answer comes before the job is reset, so a second start leaves the running one
    // untouched.
    if (p.open) return Answer::fail(dj::busy);
    p.open = true;
    p.opened = false;
    p.content = false;
    p.doorbells = 0;
    p.job = DownloadJob{};
    p.job.code = request.code;
    p.job.type = request.code == dj::typed ? static_cast<int16_t>(request.arguments[1]) : 0;
    p.has_job = true;
    if (options_.early_status) {
      p.open = false;
      p.job.finished = true;
      p.job.status = *options_.early_status;
      RingView(mem_, p.ring).set_reset_flag(1);
      out.push_back({request.ring_path, request.code, Answer::fail(*options_.early_status)});
    }
  }
  send(out);  // from the handler: behind the start's answer
  return answer;
}

void DownloadCnc::consume(uint16_t path) {
  std::vector<Posted> out;
  {
    std::lock_guard lock(mutex_);
    auto it = paths_.find(path);
    if (it == paths_.end()) return;
    PathJob& p = it->second;
    if (!p.open || options_.held) return;
    // Only doorbells that come while a job is open and nothing is held are counted: with
    // take_every 3, the third, sixth and ninth each take a record.
    if (++p.doorbells % options_.take_every != 0) return;
    take_records(path, p, out);
  }
  send(out);
}

void DownloadCnc::take_records(uint16_t path, PathJob& p, std::vector<Posted>& out) {
  if (!p.open || options_.held) return;
  RingView ring(mem_, p.ring);
  const uint16_t slots = p.ring.slots;
  // Bounds the pass to one round of the ring, so records put in meanwhile cannot keep it going,
  // with mutex_ held, for ever.
  uint32_t limit = options_.take_every > 1 ? 1 : slots;
  while (limit-- > 0 && p.open) {
    const uint16_t cnc = ring.cnc_index();
    const uint16_t pc = ring.pc_index();
    // Stops on an empty ring, on an index that names no slot, and on a ring already reset.
    if (cnc == pc || cnc >= slots || pc >= slots || ring.reset_flag() != 0) return;
    std::vector<uint8_t> record = ring.record(cnc);
    ring.set_cnc_index(static_cast<uint16_t>((cnc + 1) % slots));
    const bool closed = feed(p, record);
    p.job.records.push_back(std::move(record));
    // This comes before finish() so that a type-0 job closed by this same record, such as "M3%",
    // is answered once.
    if (refuse_early(path, p, out)) return;
    if (closed) finish(path, p, out);
  }
}

// opened and content live in the path's job, so the text may be split between records anywhere.
// "%\nO1\n%" sets opened, skips the LF, gathers "O1\n" and closes; "%%" closes with an empty text.
// Bytes behind the closing mark in a record are ignored.
bool DownloadCnc::feed(PathJob& p, const std::vector<uint8_t>& record) {
  for (const uint8_t byte : record) {
    const char c = static_cast<char>(byte);
    if (!p.content && c != '%' && blank(c)) continue;
    if (c == '%') {
      if (!p.content && !p.opened) {
        p.opened = true;
        continue;
      }
      return true;
    }
    p.content = true;
    p.job.text.push_back(c);
  }
  return false;
}

bool DownloadCnc::refuse_early(uint16_t path, PathJob& p, std::vector<Posted>& out) {
  DownloadJob& job = p.job;
  if (job.code != dj::typed || job.type != 0 || job.text.empty() || job.text[0] == 'O')
    return false;
  p.open = false;
  job.finished = true;
  job.status = dj::rejected;
  job.detail = dj::no_number;
  RingView(mem_, p.ring).set_reset_flag(1);
  out.push_back({path, job.code, Answer::fail(dj::rejected, {dj::no_number, 0, 0, 0})});
  return true;
}

void DownloadCnc::finish(uint16_t path, PathJob& p, std::vector<Posted>& out) {
  DownloadJob& job = p.job;
  uint16_t detail = 0;
  uint16_t block = 0;
  const uint32_t number = number_of(job.text);
  if (job.code == dj::download || (job.code == dj::typed && job.type == 0)) {
    detail = number == 0 ? dj::no_number : store_program(path, number, stored_text(job.text));
  } else if (job.code == dj::typed) {
    if (typed_) {
      typed_->store(path, job.type, job.text);
    } else {
      detail = dj::unknown_type;
    }
  } else if (job.code == dj::verify) {
    // Program memory is the truth: the programs the CNC's other requests deleted, renamed or
    // edited are verified as they stand now.
    const std::optional<std::string> held =
        number == 0 ? std::nullopt : ProgramStore(mem_, path).text(number);
    if (!held) {
      detail = dj::not_registered;
    } else {
      const std::string stored = trimmed(body_of(*held));
      const std::string text = trimmed(job.text);
      if (stored != text) {
        detail = dj::mismatch;
        const auto diff = std::mismatch(stored.begin(), stored.end(), text.begin(), text.end());
        // The 1-based block of the first difference: stored "O1\nG0" and text "O1\nG1" differ at
        // index 4, with one LF before it, so block is 2. Where one text is the start of the other,
        // the end of the shorter counts as the difference.
        block = static_cast<uint16_t>(1 + std::count(text.begin(), diff.second, '\n'));
      }
    }
  } else {
    detail = store_mdi(path, stored_text(job.text));
    if (detail == 0) mdi_[path] = stored_text(job.text);
  }
  p.open = false;
  job.finished = true;
  job.status = detail == 0 ? 0 : dj::rejected;
  job.detail = detail;
  RingView(mem_, p.ring).set_reset_flag(1);  // finished with the ring
  Answer answer = Answer::ok();
  if (detail != 0) {
    // block goes low byte first: 300 (0x012c) becomes 0x2c, 0x01.
    answer =
        Answer::fail(dj::rejected, {static_cast<uint8_t>(detail), 0, static_cast<uint8_t>(block),
                                    static_cast<uint8_t>(block >> 8)});
  }
  out.push_back({path, job.code, answer});
}

uint16_t DownloadCnc::store_program(uint16_t path, uint32_t number, const std::string& text) {
  ProgramStore store(mem_, path);
  // A program already held is not overwritten; the job ends with number_taken as its detail.
  if (store.contains(number)) return dj::number_taken;
  return store.store(number, text);
}

uint16_t DownloadCnc::store_mdi(uint16_t path, const std::string& text) {
  const bool bytes = program_byte_coded(mem_, path);
  std::vector<uint8_t> codes;
  if (!encode_program(mem_, path, bytes, text, codes)) return dj::bad_character;
  TableAccess area{mem_, table_entry_in(mem_, path, 164)};
  const uint32_t per = bytes ? program_chunk::codes : program_chunk::six_bit_codes;
  // Rounds up, with one chunk even for no codes: per + 1 codes need 2 chunks. The fit is checked
  // before the first put, so a text that is too long leaves the old chunks whole.
  const size_t count = std::max<size_t>(1, (codes.size() + per - 1) / per);
  if (!area.e.present() || count > dj::program0_chunks || count * program_chunk::size > area.e.size)
    return dj::memory_full;
  const uint16_t first = bytes ? 0xfff0 : 30000;
  for (size_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> piece(
        codes.begin() + static_cast<std::ptrdiff_t>(std::min(codes.size(), i * per)),
        codes.begin() + static_cast<std::ptrdiff_t>(std::min(codes.size(), (i + 1) * per)));
    // The chunks form a two-way chain with 0 at both ends: of three byte-coded ones, 0xfff1 names
    // 0xfff2 as next and 0xfff0 as previous.
    const auto number = static_cast<uint16_t>(first + i);
    area.put(static_cast<uint32_t>(i) * program_chunk::size,
             ProgramBuilder::chunk_bytes(piece, bytes, i + 1 < count ? number + 1 : 0,
                                         i > 0 ? number - 1 : 0));
  }
  return 0;
}

void DownloadCnc::send(std::vector<Posted>& out) {
  for (const Posted& p : out) server_.post(p.path, p.code, p.answer);
  out.clear();
}

std::shared_ptr<DownloadCnc> install_download_handlers(
    CncServer& server, BusMemory& mem, const std::map<uint16_t, std::vector<ProgramSpec>>& programs,
    std::shared_ptr<TypedTexts> typed) {
  auto cnc = std::make_shared<DownloadCnc>(server, mem, programs, std::move(typed));
  for (const uint16_t code : {dj::download, dj::verify, dj::mdi_program, dj::typed}) {
    server.on(code, [cnc](const ReceivedRequest& r) { return cnc->start(r); });
  }
  return cnc;
}

std::shared_ptr<DownloadCnc> install_download_handlers(CncServer& server, BusMemory& mem,
                                                       const Machine& machine,
                                                       std::shared_ptr<TypedTexts> typed) {
  std::map<uint16_t, std::vector<ProgramSpec>> programs;
  // A path with no programs still needs its entry, since the constructor serves just the paths of
  // this map.
  for (const auto& [path, data] : machine.paths) programs[path] = data.programs;
  auto cnc = install_download_handlers(server, mem, programs, std::move(typed));
  cnc->set_options(machine.download);
  return cnc;
}

void add_download_data(Machine& m) {
  for (auto& [p, data] : m.paths) {
    data.default_param({.number = dj::housekeeping_param, .type = type_byte, .values = {0}});
  }
}

}  // namespace kelvo::sim
