// The desktop services on Linux. A named block is POSIX shared memory under "/" + object prefix
// + name, a '/' of the name becoming '_' (a shared-memory name holds no other '/'). A window is
// a local stream socket in the abstract namespace, "kelvo-window:" + object prefix + the
// window's number, served by a program's WindowEndpoint: a request is four u32 {kind (1 message,
// 2 show), message or show command, wparam, lparam}, the answer one u32.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host.h"

namespace kelvo::platform {
namespace {

constexpr uint32_t kind_message = 1;
constexpr uint32_t kind_show = 2;
constexpr uint32_t request_words = 4;
constexpr uint32_t show_timeout_ms = 5000;

std::string block_name(const std::string& name) {
  std::string out = "/" + object_prefix() + name;
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i] == '/') out[i] = '_';
  return out;
}

// The socket address of a window; its length counts the leading NUL and the name.
socklen_t window_address(uint32_t window, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string name = "kelvo-window:" + object_prefix() + std::to_string(window);
  const std::size_t n = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), n);
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

class ReadOnlyView : public MappedView {
 public:
  ReadOnlyView(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  ~ReadOnlyView() override { ::munmap(const_cast<uint8_t*>(data_), size_); }
  const uint8_t* data() const override { return data_; }
  std::size_t size() const override { return size_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
};

class PosixPublished : public PublishedMapping {
 public:
  PosixPublished(std::string name, uint8_t* data, std::size_t size)
      : name_(std::move(name)), data_(data), size_(size) {}
  ~PosixPublished() override {
    ::munmap(data_, size_);
    ::shm_unlink(name_.c_str());
  }
  uint8_t* data() override { return data_; }
  std::size_t size() const override { return size_; }

 private:
  std::string name_;
  uint8_t* data_;
  std::size_t size_;
};

// Writes all of `n` bytes to a socket, or fails.
bool write_all(int fd, const void* data, std::size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (n != 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// One request to the window's endpoint and its answer, waiting on the platform clock.
bool exchange(uint32_t window, const uint32_t (&request)[request_words], uint32_t timeout_ms,
              uint32_t& answer) {
  const uint32_t since = tick_ms();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address;
  const socklen_t length = window_address(window, address);
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            write_all(fd, request, sizeof request) &&
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
  uint8_t bytes[sizeof answer];
  std::size_t got = 0;
  while (ok && got < sizeof bytes) {
    const ssize_t r = ::recv(fd, bytes + got, sizeof bytes - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (tick_ms() - since >= timeout_ms)
        ok = false;
      else
        sleep_ms(1);
    } else {
      ok = false;  // the window went before it answered
    }
  }
  ::close(fd);
  if (ok) std::memcpy(&answer, bytes, sizeof answer);
  return ok;
}

class SocketEndpoint : public WindowEndpoint {
 public:
  explicit SocketEndpoint(int listener) : listener_(listener) {}
  ~SocketEndpoint() override {
    if (client_ >= 0) ::close(client_);
    ::close(listener_);
  }

  bool next(WindowRequest& request, uint32_t timeout_ms) override {
    if (client_ >= 0) answer(1);  // a request left unanswered
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout_ms)) <= 0) return false;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return false;
    uint32_t words[request_words];
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(words);
    while (got < sizeof words) {
      pollfd c{client, POLLIN, 0};
      if (::poll(&c, 1, 1000) <= 0) break;  // a sender that stops part way is dropped
      const ssize_t r = ::recv(client, bytes + got, sizeof words - got, 0);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    if (got < sizeof words || (words[0] != kind_message && words[0] != kind_show)) {
      ::close(client);
      return false;
    }
    client_ = client;
    request = {};
    request.show = words[0] == kind_show;
    if (request.show) {
      request.command = static_cast<int32_t>(words[1]);
    } else {
      request.message = words[1];
      request.wparam = words[2];
      request.lparam = words[3];
    }
    return true;
  }

  void answer(uint32_t value) override {
    if (client_ < 0) return;
    write_all(client_, &value, sizeof value);
    ::close(client_);
    client_ = -1;
  }

 private:
  int listener_;
  int client_ = -1;
};

}  // namespace

namespace host {

std::unique_ptr<MappedView> open_mapping_read_only(const std::string& name) {
  const int fd = ::shm_open(block_name(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* view = MAP_FAILED;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    view = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (view == MAP_FAILED) return nullptr;  // an empty block cannot be mapped either
  return std::make_unique<ReadOnlyView>(static_cast<const uint8_t*>(view),
                                        static_cast<std::size_t>(st.st_size));
}

bool send_window_message(uint32_t window, uint32_t message, uint32_t wparam, uint32_t lparam,
                         uint32_t timeout_ms, uint32_t& answer) {
  const uint32_t request[request_words] = {kind_message, message, wparam, lparam};
  return exchange(window, request, timeout_ms, answer);
}

bool show_window(uint32_t window, int32_t command) {
  const uint32_t request[request_words] = {kind_show, static_cast<uint32_t>(command), 0, 0};
  uint32_t ignored = 0;
  return exchange(window, request, show_timeout_ms, ignored);
}

}  // namespace host

std::unique_ptr<PublishedMapping> publish_mapping(const std::string& name, std::size_t size) {
  if (size == 0) return nullptr;
  const std::string object = block_name(name);
  const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // Readable by every local user; zeros over whatever an earlier run left.
  void* view = MAP_FAILED;
  if (::fchmod(fd, 0644) == 0 && ::ftruncate(fd, 0) == 0 &&
      ::ftruncate(fd, static_cast<off_t>(size)) == 0)
    view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (view == MAP_FAILED) {
    ::shm_unlink(object.c_str());
    return nullptr;
  }
  return std::make_unique<PosixPublished>(object, static_cast<uint8_t*>(view), size);
}

std::unique_ptr<WindowEndpoint> open_window_endpoint(uint32_t window) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  sockaddr_un address;
  const socklen_t length = window_address(window, address);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 8) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<SocketEndpoint>(fd);
}

}  // namespace kelvo::platform
