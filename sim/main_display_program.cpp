// kelvo-display: a stand-in for the screen display program, for the demo and the tests on
// Linux. It publishes the node's two blocks, the display program block (its window number in
// the first u32) and the print file name block (the NUL-terminated name), and serves its window:
// every message and show request is logged as one line and answered as scripted.
//
//   kelvo-display [--node N] [--window W] [--print-name NAME] [--answer V]... [--ready-file PATH]
//                 [--log PATH|-]
//
// The answers given with --answer go to the messages in their order, then 0 to every other one.
// A close message (0x0010) answered 0 ends the program, as the real one closes. SIGINT and
// SIGTERM end it too; the blocks go with it.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace {

constexpr const char* usage =
    "usage: kelvo-display [--node N] [--window W] [--print-name NAME] [--answer V]...\n"
    "                     [--ready-file PATH] [--log PATH|-]\n"
    "  --node N           the node whose blocks it publishes (default 0)\n"
    "  --window W         its window number (default: its process id)\n"
    "  --print-name NAME  the print file name it publishes (default kelvo-print-N.txt)\n"
    "  --answer V         the answer to the next message (repeatable; then 0)\n"
    "  --ready-file PATH  once serving, write the process id to PATH (removed at the stop)\n"
    "  --log PATH|-       one line per request, to PATH or standard output (default -)\n"
    "Named objects take the prefix of KELVO_OBJECT_PREFIX, as the library's do.\n";

constexpr uint32_t close_message = 0x0010;
constexpr std::size_t program_block_size = 64;
constexpr std::size_t print_block_size = 512;

std::atomic<bool> stopping{false};
void on_signal(int) { stopping = true; }

bool parse_u32(std::string_view text, uint32_t& out) {
  int base = 10;
  if (text.starts_with("0x")) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

struct Options {
  uint32_t node = 0;
  uint32_t window = 0;
  std::string print_name;
  std::deque<uint32_t> answers;
  std::string ready_file;
  std::string log = "-";
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string_view value = argv[++i];
    uint32_t number = 0;
    if (arg == "--node" && parse_u32(value, number) && number < 8) {
      o.node = number;
    } else if (arg == "--window" && parse_u32(value, number) && number != 0) {
      o.window = number;
    } else if (arg == "--print-name" && value.size() < print_block_size) {
      o.print_name = value;
    } else if (arg == "--answer") {
      int32_t v = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
      if (ec != std::errc() || end != value.data() + value.size()) return false;
      o.answers.push_back(static_cast<uint32_t>(v));
    } else if (arg == "--ready-file") {
      o.ready_file = value;
    } else if (arg == "--log") {
      o.log = value;
    } else {
      return false;
    }
  }
  if (o.window == 0) o.window = static_cast<uint32_t>(::getpid());
  if (o.print_name.empty()) o.print_name = "kelvo-print-" + std::to_string(o.node) + ".txt";
  return true;
}

std::string node_name(const char* format, uint32_t node) {
  char name[64];
  std::snprintf(name, sizeof name, format, static_cast<int>(node));
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fputs(usage, stderr);
    return 2;
  }
  FILE* log = options.log == "-" ? stdout : std::fopen(options.log.c_str(), "a");
  if (log == nullptr) {
    std::fprintf(stderr, "kelvo-display: cannot open %s\n", options.log.c_str());
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  // The window first: once the block is there, messages find it.
  auto endpoint = kelvo::platform::open_window_endpoint(options.window);
  if (endpoint == nullptr) {
    std::fprintf(stderr, "kelvo-display: window %u is taken\n", options.window);
    return 1;
  }
  auto program = kelvo::platform::publish_mapping(
      node_name("Torva Vistaro - Node %d", options.node), program_block_size);
  auto print = kelvo::platform::publish_mapping(
      node_name("File Name for BPRNT/DPRNT - node %d", options.node), print_block_size);
  if (program == nullptr || print == nullptr) {
    std::fprintf(stderr, "kelvo-display: cannot publish the blocks\n");
    return 1;
  }
  std::memcpy(print->data(), options.print_name.c_str(), options.print_name.size() + 1);
  std::memcpy(program->data(), &options.window, sizeof options.window);

  if (!options.ready_file.empty()) {
    if (FILE* f = std::fopen(options.ready_file.c_str(), "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
      std::fclose(f);
    }
  }
  std::fprintf(log, "kelvo-display ready: node %u, window %u\n", options.node, options.window);
  std::fflush(log);

  while (!stopping) {
    kelvo::platform::WindowRequest r;
    if (!endpoint->next(r, 200)) continue;
    if (r.show) {
      std::fprintf(log, "show %d\n", r.command);
      std::fflush(log);
      endpoint->answer(0);
      continue;
    }
    uint32_t answer = 0;
    if (!options.answers.empty()) {
      answer = options.answers.front();
      options.answers.pop_front();
    }
    std::fprintf(log, "message 0x%04x wparam %d lparam %d: %d\n", r.message,
                 static_cast<int32_t>(r.wparam), static_cast<int32_t>(r.lparam),
                 static_cast<int32_t>(answer));
    std::fflush(log);
    endpoint->answer(answer);
    if (r.message == close_message && answer == 0) break;
  }
  if (!options.ready_file.empty()) std::remove(options.ready_file.c_str());
  std::fprintf(log, "kelvo-display stopped\n");
  std::fflush(log);
  if (log != stdout) std::fclose(log);
  return 0;
}
