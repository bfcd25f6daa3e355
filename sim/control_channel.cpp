#include "sim/control_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sim/control.h"

namespace kelvo::sim {
namespace {

constexpr size_t max_clients = 16;

std::string reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool fill_address(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a simulator listens on the socket at `address`.
bool listened_on(const sockaddr_un& address) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

std::unique_ptr<ControlChannel> ControlChannel::open(const std::string& path, std::string& error) {
  std::unique_ptr<ControlChannel> channel(new ControlChannel());
  if (::pipe2(channel->wake_fds_, O_CLOEXEC) != 0) {
    error = reason("control channel");
    return nullptr;
  }
  if (path == "-") {
    channel->clients_.push_back({STDIN_FILENO, {}});
    return channel;
  }
  sockaddr_un address;
  if (!fill_address(path, address)) {
    error = "control path " + path + ": longer than a socket's path may be";
    return nullptr;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      error = "control path " + path + ": exists and is not a socket";
      return nullptr;
    }
    if (listened_on(address)) {
      error = "control path " + path + ": another simulator listens there";
      return nullptr;
    }
    ::unlink(path.c_str());  // left by a simulator that is gone
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = reason("control path " + path);
    return nullptr;
  }
  channel->listen_fd_ = fd;
  // Owner only from the start: the socket is made under this mask.
  const mode_t mask = ::umask(0177);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::umask(mask);
  if (!bound) {
    error = reason("control path " + path);
    return nullptr;
  }
  channel->path_ = path;
  if (::listen(fd, 4) != 0) {
    error = reason("control path " + path);
    return nullptr;
  }
  return channel;
}

ControlChannel::~ControlChannel() {
  if (thread_.joinable()) {
    const char stop = 's';
    while (::write(wake_fds_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (const Client& c : clients_) {
    if (c.fd != STDIN_FILENO) ::close(c.fd);
  }
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
  for (int fd : wake_fds_) {
    if (fd >= 0) ::close(fd);
  }
}

void ControlChannel::start(Handler handler) {
  handler_ = std::move(handler);
  thread_ = std::thread([this] { run(); });
}

void ControlChannel::run() {
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({wake_fds_[0], POLLIN, 0});
    if (listen_fd_ >= 0) fds.push_back({listen_fd_, POLLIN, 0});
    const size_t first_client = fds.size();
    for (const Client& c : clients_) fds.push_back({c.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    // Clients first: a new connection changes clients_.
    std::vector<size_t> closed;
    for (size_t i = first_client; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Client& c = clients_[i - first_client];
      char data[1024];
      const ssize_t n = ::read(c.fd, data, sizeof data);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0 || !take(c, data, static_cast<size_t>(n))) closed.push_back(i - first_client);
    }
    for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
      if (clients_[*it].fd != STDIN_FILENO) ::close(clients_[*it].fd);
      clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    if (listen_fd_ >= 0 && fds[1].revents != 0) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0 && clients_.size() < max_clients) {
        clients_.push_back({fd, {}});
      } else if (fd >= 0) {
        ::close(fd);
      }
    }
  }
}

bool ControlChannel::take(Client& client, const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    const char ch = data[i];
    if (ch == '\n') {
      const bool overlong = client.overlong;
      client.overlong = false;
      const std::string text = overlong
                                   ? "error: line longer than " +
                                         std::to_string(control::max_line_length) + " characters"
                                   : handler_(client.pending);
      client.pending.clear();
      if (!answer(client, text)) return false;
    } else if (!client.overlong) {
      // Room for the line and a carriage return before its end.
      if (client.pending.size() > control::max_line_length) {
        client.overlong = true;
        client.pending.clear();
      } else {
        client.pending += ch;
      }
    }
  }
  return true;
}

bool ControlChannel::answer(const Client& client, const std::string& text) {
  const std::string line = text + "\n";
  if (client.fd == STDIN_FILENO) {
    // Through stdio, whose lock keeps the line whole beside the simulator's other output.
    return std::fputs(line.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  }
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::send(client.fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace kelvo::sim
