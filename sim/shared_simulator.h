// The simulated board and its CNCs served from this process to applications in other processes,
// as a board's driver and CNC are shared by every process of a PC: the bus spaces of every node
// live in the shared-memory board ("/" + object prefix + "KelvoSimBoard"), an application's
// library opens it as "\\.\ZADOZI", and the write notices of its writes run the doorbell hooks
// here, so that CncImage and CncServer work on it as on the in-process board.
//
//   std::string error;
//   auto sim = sim::SharedSimulator::create(error);   // null: error says why
//   sim->add_cnc(0, sim::CncImage::mill());
//   sim->start_serving();
//   sim->run();                                        // until stop(), e.g. from a signal
//
// The requests are served inline, on the thread that runs the notices, in the order the
// applications wrote their doorbells. Each node's CncServer answers as it is told (by default
// status 0 and no data); scripted answers that count polls do not apply to other processes,
// answers after a time do (the notice loop wakes when one is due).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/posix/shared_board.h"
#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/control.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

class SharedSimulator {
 public:
  // Makes the shared-memory board, not yet open to applications; null with the reason in
  // `error` (for example another simulator serves the same object prefix).
  static std::unique_ptr<SharedSimulator> create(std::string& error);
  // Closes the board to applications and removes its shared-memory object.
  ~SharedSimulator();
  SharedSimulator(const SharedSimulator&) = delete;
  SharedSimulator& operator=(const SharedSimulator&) = delete;

  SimBoard& board() { return *board_; }
  platform::shared_board::SharedBoard& shared() { return *shared_; }

  // Writes the image on the node and serves its request rings (a node's earlier CNC stops being
  // served; the image is written over what the node's memory holds).
  CncServer& add_cnc(uint8_t node, const CncImage& image);
  CncServer* server(uint8_t node);  // null when the node has no CNC

  // The driver's answers to the board-type and driver queries.
  void set_board_type(uint16_t type);
  void set_driver_status(int32_t status);

  // Every request a CNC received, as it is received (after the response is made). Requests are
  // handed on here and then forgotten, so a long run keeps no growing log.
  using RequestListener = std::function<void(uint8_t node, const ReceivedRequest& request)>;
  void on_request(RequestListener listener) { listener_ = std::move(listener); }

  // Opens the board to applications: from now on their library loads and opens handles.
  void start_serving();

  // Runs the applications' write notices until stop(), sleeping while none arrive.
  void run();
  // Handles the notices waiting now or arriving within `wait_ms`; answers how many it handled.
  uint32_t run_once(uint32_t wait_ms);
  // Ends run(); safe in a signal handler and from another thread.
  void stop();
  bool stopping() const { return stopping_.load(); }

  uint64_t notices_handled() const { return notices_handled_; }

  // Sets a fault of the control channel (sim/control.h) on its node: "ok", or "error: <reason>"
  // with nothing changed. Safe from any thread: it takes effect between two notices.
  std::string control(const control::Command& command);

 private:
  explicit SharedSimulator(std::unique_ptr<platform::shared_board::SharedBoard> shared);
  void hand_on_requests();
  void serve_due();  // the timed responses that are due

  std::unique_ptr<platform::shared_board::SharedBoard> shared_;
  std::shared_ptr<SimBoard> board_;
  std::unique_ptr<CncServer> servers_[node_count];
  RequestListener listener_;
  std::atomic<bool> stopping_{false};
  uint64_t notices_handled_ = 0;
  std::mutex serving_mutex_;  // held while notices and due responses are served, and by control()
};

}  // namespace kelvo::sim
