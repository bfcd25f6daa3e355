// The CNC side of the request rings: takes every request the library posts on a path's request
// ring, logs it as received, and answers on the response ring as its handlers say.
//
//   auto cnc = sim::CncImage::mill();
//   cnc.write_to(board->node(0));
//   sim::CncServer server(*board, cnc);           // serves every path of the image
//   server.answer(18, sim::Answer::fail(5, {0x02, 0x01, 0x04, 0x03}));
//   ... the library sends request 18 ...
//   EXPECT_EQ(server.log().at(0).arguments[1], 3);
//
// By default requests are served inline, on the library's thread, while it writes the request
// ring's doorbell: deterministic, nothing runs in between. start_thread() serves them on a
// thread of the server instead, woken by the doorbell (it never polls), for concurrency tests.
// A response that finds the response ring full waits until the library takes one.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_layout.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// A request as the CNC received it.
struct ReceivedRequest {
  uint16_t ring_path = 0;  // the path window whose request ring carried it
  uint16_t code = 0;       // the 12-byte header as written in the slot's buffer
  uint16_t path = 0;
  uint16_t length = 0;
  std::array<uint16_t, 3> arguments{};
  std::vector<uint8_t> data;    // `length` bytes after the header (at most what the buffer holds)
  uint16_t slot_length = 0;     // the slot's length word
  std::vector<uint8_t> record;  // slot_length bytes of the buffer (at most the buffer)
  // Requests posted and not yet taken when this one was taken (itself included), and responses
  // the library had not yet taken: 1 and 0 when the library keeps one request outstanding.
  uint16_t waiting = 0;
  uint16_t responses_untaken = 0;

  // A little-endian u16 or u32 of the data.
  uint16_t data_word(size_t offset) const;
  uint32_t data_long(size_t offset) const;
};

// What the CNC does with a request.
struct Answer {
  enum class Kind : uint8_t {
    respond,  // a response {code, status, length, bytes}
    none,     // the request is taken and never answered
    reset,    // the request is taken, and the CNC sets the reset flag of `reset_channel`
  };
  Kind kind = Kind::respond;
  uint16_t status = 0;
  std::vector<uint8_t> bytes;      // detail bytes (failure) or response data (success)
  std::optional<uint16_t> length;  // the header's length word; bytes.size() when not set
  // The library sees the response only after this many polls (reads of the response ring's CNC
  // index) once it is there.
  uint32_t after_polls = 0;
  // The response is put in the ring only this many milliseconds (platform clock) after the
  // request was taken, by the first serve() from then on; responses behind it wait for it.
  uint32_t after_ms = 0;
  uint16_t reset_channel = channel::request;

  static Answer ok(std::vector<uint8_t> data = {});
  static Answer fail(uint16_t status, std::vector<uint8_t> detail = {});
  static Answer busy();  // status 25
  static Answer none();
  static Answer reset(uint16_t channel = channel::request);
  Answer& after(uint32_t polls) {
    after_polls = polls;
    return *this;
  }
  Answer& after_time(uint32_t ms) {
    after_ms = ms;
    return *this;
  }
};

using Handler = std::function<Answer(const ReceivedRequest&)>;

class CncServer {
 public:
  // Serves the request ring of every path of `image` on `node` of the board. The image must have
  // been written there (its rings are read from the board's memory).
  CncServer(SimBoard& board, const CncImage& image, uint8_t node = 0);
  ~CncServer();
  CncServer(const CncServer&) = delete;
  CncServer& operator=(const CncServer&) = delete;

  // How requests of a code are answered: the scripted answers first, one per request, then the
  // code's handler, then the default handler (status 0, no data, unless replaced).
  void on(uint16_t code, Handler handler);
  void answer(uint16_t code, Answer answer);  // every request of the code
  void script(uint16_t code, std::vector<Answer> answers);
  void on_any(Handler handler);

  // Faults of the CNC's request service, over every answer: held, the CNC takes no request (they
  // wait in the request ring); a delay puts each response that many milliseconds later than its
  // answer says; a failure status replaces every answer by a response of that status and no
  // data. A change that ends a hold serves what waits.
  struct RequestFaults {
    bool held = false;
    uint32_t delay_ms = 0;
    std::optional<uint16_t> fail_status;
  };
  void set_request_faults(const RequestFaults& faults);
  RequestFaults request_faults() const;

  std::vector<ReceivedRequest> log() const;
  std::vector<ReceivedRequest> log_of(uint16_t code) const;
  size_t received() const;
  void clear_log();

  // Serving on the server's own thread, until stop_thread (or the destructor).
  void start_thread();
  void stop_thread();

  // A response the CNC sends of its own accord on `path` (not to the request being taken): the
  // final answer of a job that ended, an early error. It goes into the response ring behind the
  // responses due; posted from a handler, behind that handler's answer. Only `status` and
  // `bytes` of the answer are used.
  void post(uint16_t path, uint16_t code, const Answer& answer);

  // Serves what is waiting now (inline mode does this on every doorbell).
  void serve();
  // Milliseconds until the first timed response is due (0: due now); nothing when none waits.
  std::optional<uint32_t> next_due_ms();

 private:
  struct Pending {
    std::vector<uint8_t> record;
    uint32_t after_polls;
    bool timed;
    uint32_t due;  // platform tick, when timed
  };
  struct PathRings {
    uint16_t path;
    RingLayout request;
    RingLayout response;
    std::deque<Pending> pending;  // responses waiting for room in the response ring
  };

  void doorbell();
  void serve_path(PathRings& rings);
  void take_posted(PathRings& rings);
  void deliver(PathRings& rings);
  Answer choose(const ReceivedRequest& request);
  void run_thread();

  SimBoard& board_;
  BusMemory& mem_;
  uint8_t node_;
  std::vector<PathRings> paths_;
  std::vector<int> hooks_;

  mutable std::mutex mutex_;  // handlers, scripts, log, faults
  std::map<uint16_t, Handler> handlers_;
  std::map<uint16_t, std::deque<Answer>> scripts_;
  Handler default_handler_;
  std::vector<ReceivedRequest> log_;
  RequestFaults faults_;
  std::map<uint16_t, std::deque<std::vector<uint8_t>>> posted_;  // by path: records of post()

  std::mutex serve_mutex_;  // one serving pass at a time

  std::mutex wake_mutex_;
  std::condition_variable wake_;
  uint64_t doorbells_ = 0;
  bool threaded_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// Directory entry n of path `path` as the board's memory holds it; all zeros when the directory
// does not reach n.
DirectoryEntry table_entry_in(const BusMemory& mem, uint16_t path, uint16_t n);
// Where a table of that entry lies on the board's bus: its memory space (the window's for the
// window space code) and the bus address of byte `offset` of the table.
uint8_t entry_bus_space(const DirectoryEntry& e);
uint32_t entry_bus_address(const DirectoryEntry& e, uint32_t offset);

// The layout of the ring of channel `code` of path `path`, read from the board's memory.
RingLayout ring_layout_in(const BusMemory& mem, uint16_t path, uint16_t code);

}  // namespace kelvo::sim
