// kelvo-sim's control channel: command lines (sim/control.h) from a Unix stream socket that the
// simulator listens on, or from its standard input, each answered with one line on the same
// connection (on standard output). A thread of its own reads the lines and writes the answers,
// so that neither a slow client nor the serving of requests holds the other up.
//
//   std::string error;
//   auto channel = sim::ControlChannel::open("/tmp/lab1.control", error);  // null: why in error
//   channel->start([&](std::string_view line) { return "ok"; });
//
// The socket is made for the simulator's user only (mode 0600) and removed when the channel
// goes; a socket left at the path by a simulator that is gone is replaced, anything else there
// is refused. Linux only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvo::sim {

class ControlChannel {
 public:
  // The answer to one line, without its line end.
  using Handler = std::function<std::string(std::string_view line)>;

  // Listens at `path`, or reads standard input when it is "-"; null with the reason in `error`.
  static std::unique_ptr<ControlChannel> open(const std::string& path, std::string& error);
  // Ends the thread, closes the connections and removes the socket.
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

  // Starts answering lines on the channel's thread.
  void start(Handler handler);

 private:
  struct Client {
    int fd;
    std::string pending;    // bytes of a line not ended yet
    bool overlong = false;  // the line in progress is too long: dropped up to its end
  };

  ControlChannel() = default;
  void run();
  // Answers the complete lines of what came in; false when the client is to be closed.
  bool take(Client& client, const char* data, size_t size);
  bool answer(const Client& client, const std::string& text);

  std::string path_;  // empty: standard input
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  std::vector<Client> clients_;
  Handler handler_;
  std::thread thread_;
};

}  // namespace kelvo::sim
