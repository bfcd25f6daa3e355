/*
 * Plays the CNC's end of the rings, driven by hooks on their doorbells. A doorbell either runs a
 * serving pass on the caller's thread or wakes the server's own; the pass takes requests one by
 * one, logs them, asks for an answer and queues it per path until the response ring has room.
 * serve_mutex_ covers a whole pass and the pending queues, mutex_ the handlers, scripts, log,
 * faults and posted records, and wake_mutex_ the thread's state. Handlers run with serve_mutex_
 * held but mutex_ free, so they can read the log, change handlers or post.
 */
#include "sim/cnc_server.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/platform.h"
#include "sim/cnc_layout.h"

namespace kelvo::sim {
namespace {

// Serving passes running on this thread (a post from a handler waits for the pass to take it).
thread_local int serving_here = 0;

// A response record {code, status, length, bytes}.
std::vector<uint8_t> response_record(uint16_t code, const Answer& a) {
  namespace rs = response_header;
  std::vector<uint8_t> record(rs::data + a.bytes.size());
  // The length word can be set apart from the bytes: an answer with 4 bytes and length 10
  // announces 10 and carries 4.
  const uint16_t length = a.length.value_or(static_cast<uint16_t>(a.bytes.size()));
  store16(record.data() + rs::code, code);
  store16(record.data() + rs::status, a.status);
  store16(record.data() + rs::data_length, length);
  // An empty vector may return a null data(), which memcpy must not be given.
  if (!a.bytes.empty()) std::memcpy(record.data() + rs::data, a.bytes.data(), a.bytes.size());
  return record;
}

// Counts the steps forward from one index to the other, round the end of the ring: from 6 to 1 in
// 8 slots is (1 + 8 - 6) % 8 = 3. Reducing `from` first keeps the subtraction from going negative.
uint16_t ring_distance(uint16_t from, uint16_t to, uint16_t slots) {
  return slots == 0 ? 0 : static_cast<uint16_t>((to + slots - from % slots) % slots);
}

}  // namespace

// ----- ReceivedRequest, Answer -----

uint16_t ReceivedRequest::data_word(size_t offset) const {
  uint16_t v = 0;
  // A value that does not fit wholly in the data reads as 0, so handlers need not check short
  // requests. The copy also allows odd offsets.
  if (offset + sizeof v <= data.size()) std::memcpy(&v, data.data() + offset, sizeof v);
  return v;
}

uint32_t ReceivedRequest::data_long(size_t offset) const {
  uint32_t v = 0;
  if (offset + sizeof v <= data.size()) std::memcpy(&v, data.data() + offset, sizeof v);
  return v;
}

Answer Answer::ok(std::vector<uint8_t> data) {
  Answer a;
  a.bytes = std::move(data);
  return a;
}

Answer Answer::fail(uint16_t status, std::vector<uint8_t> detail) {
  Answer a;
  a.status = status;
  a.bytes = std::move(detail);
  return a;
}

Answer Answer::busy() { return fail(response_header::busy); }

Answer Answer::none() {
  Answer a;
  a.kind = Kind::none;
  return a;
}

Answer Answer::reset(uint16_t channel) {
  Answer a;
  a.kind = Kind::reset;
  a.reset_channel = channel;
  return a;
}

// ----- ring layouts -----

RingLayout ring_layout_in(const BusMemory& mem, uint16_t path, uint16_t code) {
  // Follows the window's channel table to the ring's header, then takes the buffers' place from
  // the first slot. Apart from the doorbell, the places it yields are offsets in the window;
  // peek_bytes() takes bus addresses, so window_base is added for it. Callers test for zero slots
  // themselves.
  RingLayout r;
  r.code = code;
  r.window = path_window(path);
  const uint32_t table = mem.window32(r.window + window_header::channel_table);
  r.header = table + channel_header_offset(code);
  uint8_t h[ring_header::length];
  mem.peek_bytes(window_space, window_base + r.window + r.header, h, sizeof h);
  r.slots = load16(h + ring_header::slot_count);
  r.buffer_size = load16(h + ring_header::buffer_size);
  r.slot_array = load32(h + ring_header::slot_array);
  r.index_block = load32(h + ring_header::index_block);
  r.buffers = mem.window32(r.window + r.slot_array + ring_slot::buffer);
  r.doorbell_space = static_cast<uint8_t>(load16(h + ring_header::doorbell_space));
  r.doorbell = load32(h + ring_header::doorbell);
  return r;
}

uint8_t entry_bus_space(const DirectoryEntry& e) {
  // Compares with the default code, whereas CncPath::resolve() reads the code from the board.
  return e.space == default_window_space_code ? window_space : static_cast<uint8_t>(e.space);
}

uint32_t entry_bus_address(const DirectoryEntry& e, uint32_t offset) {
  return (e.space == default_window_space_code ? window_base : 0) + e.address + offset;
}

DirectoryEntry table_entry_in(const BusMemory& mem, uint16_t path, uint16_t n) {
  const uint32_t window = path_window(path);
  if (n >= mem.window16(window + window_header::directory_count)) return {};
  const uint32_t at =
      window + mem.window32(window + window_header::directory) + directory_entry::length * n;
  uint8_t e[directory_entry::length];
  mem.peek_bytes(window_space, window_base + at, e, sizeof e);
  return load_directory_entry(e);
}

// ----- CncServer -----

CncServer::CncServer(SimBoard& board, const CncImage& image, uint8_t node)
    : board_(board), mem_(board.node(node)), node_(node) {
  // The ring layouts are read once, here, and kept; rings laid out anew later need a new server.
  for (uint16_t p = 1; p <= CncImage::max_paths; ++p) {
    if (!image.has_path(p)) continue;
    paths_.push_back({p,
                      ring_layout_in(mem_, p, channel::request),
                      ring_layout_in(mem_, p, channel::response),
                      {}});
  }
  // Hooks are set only when paths_ is complete, since a doorbell serves all of it. The response
  // ring is hooked as well, so that its doorbell gives waiting responses another try.
  for (PathRings& rings : paths_) {
    for (const RingLayout* ring : {&rings.request, &rings.response}) {
      hooks_.push_back(
          RingView(mem_, *ring).on_doorbell([this](uint8_t, uint32_t, uint32_t) { doorbell(); }));
    }
  }
}

CncServer::~CncServer() {
  stop_thread();
  // The hooks captured `this`, so none may outlive the server.
  for (int id : hooks_) mem_.remove_hook(id);
}

void CncServer::on(uint16_t code, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[code] = std::move(handler);
}

void CncServer::answer(uint16_t code, Answer answer) {
  on(code, [answer](const ReceivedRequest&) { return answer; });
}

void CncServer::script(uint16_t code, std::vector<Answer> answers) {
  std::lock_guard lock(mutex_);
  auto& queue = scripts_[code];
  // Appends, so answers from an earlier call that are still unused go first.
  for (Answer& a : answers) queue.push_back(std::move(a));
}

void CncServer::on_any(Handler handler) {
  std::lock_guard lock(mutex_);
  default_handler_ = std::move(handler);
}

void CncServer::set_request_faults(const RequestFaults& faults) {
  bool released = false;
  {
    std::lock_guard lock(mutex_);
    released = faults_.held && !faults.held;
    faults_ = faults;
  }
  // Must come after the lock is released: an inline pass takes mutex_ again, and it is not
  // recursive.
  if (released) doorbell();
}

CncServer::RequestFaults CncServer::request_faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

std::vector<ReceivedRequest> CncServer::log() const {
  // Returns a copy, so the caller can go through it while serving goes on.
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<ReceivedRequest> CncServer::log_of(uint16_t code) const {
  std::lock_guard lock(mutex_);
  std::vector<ReceivedRequest> out;
  for (const ReceivedRequest& r : log_) {
    if (r.code == code) out.push_back(r);
  }
  return out;
}

size_t CncServer::received() const {
  std::lock_guard lock(mutex_);
  return log_.size();
}

void CncServer::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void CncServer::start_thread() {
  std::lock_guard lock(wake_mutex_);
  if (threaded_) return;
  threaded_ = true;
  stopping_ = false;
  // Matches the count of 0 from which run_thread() starts; a doorbell that rings before the thread
  // first waits is then still noticed.
  doorbells_ = 0;
  thread_ = std::thread([this] { run_thread(); });
}

void CncServer::stop_thread() {
  {
    std::lock_guard lock(wake_mutex_);
    if (!threaded_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined without the lock, because the thread needs wake_mutex_ to wake and see stopping_.
  // threaded_ stays true until the join is done, so doorbells are not served inline meanwhile.
  thread_.join();
  std::lock_guard lock(wake_mutex_);
  threaded_ = false;
}

void CncServer::doorbell() {
  {
    std::lock_guard lock(wake_mutex_);
    if (threaded_) {
      // A count, not a flag, so that a ring during a running pass is not lost.
      ++doorbells_;
      wake_.notify_one();
      return;
    }
  }
  serve();
}

void CncServer::run_thread() {
  // Whatever was posted before the thread got going.
  serve();
  std::unique_lock lock(wake_mutex_);
  uint64_t seen = 0;
  for (;;) {
    // If the count goes from 3 to 5 during a pass, the wait returns at once and a single pass
    // covers both rings.
    wake_.wait(lock, [&] { return stopping_ || doorbells_ != seen; });
    if (stopping_) return;
    // Noted before the lock is released, so doorbells that ring during the pass count as new.
    seen = doorbells_;
    lock.unlock();
    serve();
    lock.lock();
  }
}

void CncServer::post(uint16_t path, uint16_t code, const Answer& answer) {
  {
    std::lock_guard lock(mutex_);
    posted_[path].push_back(response_record(code, answer));
  }
  // Inside a handler this thread already holds serve_mutex_, and serving inline again would
  // deadlock. The running pass picks the record up instead.
  if (serving_here == 0) doorbell();
}

// Moves posted records into the pending queue, which only a holder of serve_mutex_ may touch.
// post() can be called from any thread, hence the separate store.
void CncServer::take_posted(PathRings& rings) {
  std::lock_guard lock(mutex_);
  auto it = posted_.find(rings.path);
  if (it == posted_.end()) return;
  for (std::vector<uint8_t>& record : it->second)
    rings.pending.push_back({std::move(record), 0, false, 0});
  it->second.clear();
}

void CncServer::serve() {
  std::lock_guard lock(serve_mutex_);
  ++serving_here;
  for (PathRings& rings : paths_) serve_path(rings);
  --serving_here;
}

void CncServer::serve_path(PathRings& rings) {
  // Older responses go out before new requests are taken, which keeps their order.
  take_posted(rings);
  deliver(rings);
  RingView request(mem_, rings.request);
  RingView response(mem_, rings.response);
  const uint16_t slots = rings.request.slots;
  for (;;) {
    const uint16_t cnc = request.cnc_index();
    const uint16_t pc = request.pc_index();
    // An index outside the ring ends the pass, as an empty ring does. The hold is checked for each
    // request, so a handler can stop the service in mid-pass.
    if (cnc == pc || cnc >= slots || pc >= slots || request_faults().held) {
      take_posted(rings);  // what a handler posted behind an answer of none
      deliver(rings);
      return;
    }

    ReceivedRequest r;
    r.ring_path = rings.path;
    r.slot_length = request.slot_length(cnc);
    r.record = request.record(cnc);
    namespace rq = request_header;
    uint8_t h[rq::data];
    const uint32_t buffer = request.buffer(cnc);
    mem_.peek_bytes(window_space, window_base + buffer, h, sizeof h);
    r.code = load16(h + rq::code);
    r.path = load16(h + rq::path);
    r.length = load16(h + rq::data_length);
    r.arguments = {load16(h + rq::argument1), load16(h + rq::argument2), load16(h + rq::argument3)};
    const uint32_t room =
        rings.request.buffer_size > rq::data ? rings.request.buffer_size - rq::data : 0;
    // Limited by the buffer: with 256 bytes and a 12-byte header, a request that claims 300 gets
    // 244 bytes of data, while r.length still says 300.
    r.data.resize(std::min<uint32_t>(r.length, room));
    mem_.peek_bytes(window_space, window_base + buffer + rq::data, r.data.data(), r.data.size());
    // Taken before the index moves, so this request counts: with CNC index 7 and PC index 1 in 8
    // slots, 2 are waiting.
    r.waiting = ring_distance(cnc, pc, slots);
    r.responses_untaken = static_cast<uint16_t>(
        ring_distance(response.pc_index(), response.cnc_index(), rings.response.slots) +
        rings.pending.size());
    // Hands the slot back to the library, so everything needed must have been copied out by now.
    request.set_cnc_index(static_cast<uint16_t>((cnc + 1) % slots));
    {
      // The request is logged before its handler runs, so a handler finds it in the log. The lock
      // ends here because choose() takes it again.
      std::lock_guard lock(mutex_);
      log_.push_back(r);
    }

    Answer a = choose(r);
    if (const RequestFaults faults = request_faults(); faults.fail_status || faults.delay_ms) {
      // The handler has already run and a scripted answer is used up; only the reply changes. The
      // replacement also drops the answer's own delay: with 20 ms asked and a fault delay of 50,
      // the response waits 50 ms, not 70.
      if (faults.fail_status) a = Answer::fail(*faults.fail_status);
      a.after_ms += faults.delay_ms;
    }
    if (a.kind == Answer::Kind::none) continue;
    if (a.kind == Answer::Kind::reset) {
      const RingLayout reset = ring_layout_in(mem_, rings.path, a.reset_channel);
      if (reset.slots != 0) RingView(mem_, reset).set_reset_flag(1);  // a ring the path has
      continue;
    }
    rings.pending.push_back({response_record(r.code, a), a.after_polls, a.after_ms != 0,
                             platform::tick_ms() + a.after_ms});
    // Comes after the answer is queued, so that what its handler posted lands behind it.
    take_posted(rings);
    deliver(rings);
  }
}

// Sends strictly in order: a first response that is not yet due, or has no room, holds back those
// behind it.
void CncServer::deliver(PathRings& rings) {
  RingView response(mem_, rings.response);
  const uint16_t slots = rings.response.slots;
  while (!rings.pending.empty() && slots != 0) {
    const uint16_t cnc = response.cnc_index();
    const uint16_t next = static_cast<uint16_t>((cnc + 1) % slots);
    // One slot stays empty to tell a full ring from an empty one, so 8 slots hold 7 responses.
    if (cnc >= slots || next == response.pc_index()) return;  // full (or damaged): later
    const Pending& p = rings.pending.front();
    // The signed difference stays right when the tick counter wraps, for delays below 2^31 ms.
    if (p.timed && static_cast<int32_t>(platform::tick_ms() - p.due) < 0) return;  // not yet
    response.put_record(cnc, p.record);
    if (p.after_polls != 0) {
      // The library keeps reading the old CNC index for that many polls.
      board_.script_reads(
          node_, window_space,
          window_base + rings.response.window + rings.response.index_block + ring_index::cnc, 2,
          std::vector<uint32_t>(p.after_polls, cnc));
    }
    // Moved only after the record is in place, since the index is what shows the library a
    // response.
    response.set_cnc_index(next);
    rings.pending.pop_front();
  }
}

std::optional<uint32_t> CncServer::next_due_ms() {
  std::lock_guard lock(serve_mutex_);
  std::optional<uint32_t> next;
  const uint32_t now = platform::tick_ms();
  for (const PathRings& rings : paths_) {
    if (rings.pending.empty()) continue;
    // Only the first response of a path matters, as the others wait behind it. An untimed one
    // counts as due now; with 40 ms left on one path and 15 on another, the result is 15.
    const Pending& p = rings.pending.front();
    const int32_t left = p.timed ? static_cast<int32_t>(p.due - now) : 0;
    const uint32_t wait = left > 0 ? static_cast<uint32_t>(left) : 0;
    next = next ? std::min(*next, wait) : wait;
  }
  return next;
}

Answer CncServer::choose(const ReceivedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    auto script = scripts_.find(request.code);
    if (script != scripts_.end() && !script->second.empty()) {
      Answer a = std::move(script->second.front());
      script->second.pop_front();
      return a;
    }
    auto it = handlers_.find(request.code);
    if (it != handlers_.end()) {
      // Copied so that it can be called after the lock is released; a handler that uses the server
      // would otherwise block on mutex_.
      handler = it->second;
    } else {
      handler = default_handler_;
    }
  }
  return handler ? handler(request) : Answer::ok();
}

}  // namespace kelvo::sim
