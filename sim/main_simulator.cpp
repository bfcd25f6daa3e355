// kelvo-sim: the simulated interface board and CNC as a process of its own, which applications
// linked with libkelvo32.so reach as the board's driver "\\.\ZADOZI" (docs/simulator.md).
//
//   kelvo-sim [--preset NAME] [--node N[:NAME]]... [--board-type N] [--ready-file PATH]
//             [--log PATH|-]
//
// Presets: mill, lathe, two-path, loader. Once the CNCs are in place it prints one line
// "kelvo-sim ready: ..." on standard output (and writes its process id to the ready file), then
// serves until SIGINT or SIGTERM, and removes its shared objects and the ready file on the way
// out.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "sim/cnc_image.h"
#include "sim/pmc_builder.h"
#include "sim/program_state_data.h"
#include "sim/program_state_handlers.h"
#include "sim/shared_simulator.h"
#include "sim/state_data.h"
#include "sim/state_handlers.h"

namespace {

using kelvo::sim::CncImage;
using kelvo::sim::SharedSimulator;

constexpr const char* usage =
    "usage: kelvo-sim [--preset NAME] [--node N[:NAME]]... [--board-type N]\n"
    "                 [--ready-file PATH] [--log PATH|-]\n"
    "  --preset NAME      the CNC of every node given without one: mill (default), lathe,\n"
    "                     two-path, loader\n"
    "  --node N[:NAME]    serve a CNC on node N (0 to 7); may be repeated; default node 0\n"
    "  --board-type N     the board type the driver reports (default 2)\n"
    "  --ready-file PATH  once serving, write the process id to PATH (removed at the stop)\n"
    "  --log PATH|-       one line per request received, to PATH or standard output\n"
    "Named objects take the prefix of KELVO_OBJECT_PREFIX, as the library's do.\n";

struct NodeChoice {
  int node;
  std::string preset;  // empty: the --preset one
};

struct Options {
  std::string preset = "mill";
  std::vector<NodeChoice> nodes;
  int board_type = 2;
  std::string ready_file;
  std::string log_path;
};

// The PMC of a path that has one of its own: signal areas G, F, Y, X, R and D, with a few
// input and status bytes set so that a reader sees more than zeros.
void add_pmc(CncImage& cnc, uint16_t path) {
  kelvo::sim::PmcBuilder pmc(cnc, path);
  pmc.area('G', 0, 768).area('F', 0, 768).area('Y', 0, 128).area('X', 0, 128);
  pmc.area('R', 0, 8000).area('D', 0, 3000);
  pmc.set_bytes('X', 0, {0x81, 0x00, 0x24, 0x00, 0x00, 0x10, 0x00, 0x03});
  pmc.set_bytes('F', 0, {0xa0, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01});
  pmc.set_bytes('G', 0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04});
  pmc.set_bytes('Y', 0, {0x01, 0x00, 0x00, 0x80});
}

std::optional<CncImage> with_pmc(CncImage cnc) {
  for (uint16_t p = 1; p <= CncImage::max_paths; ++p) {
    if (cnc.has_path(p) && (p == 1 || p >= 5)) add_pmc(cnc, p);  // paths 2 to 4 use path 1's
  }
  return cnc;
}

std::optional<CncImage> make_preset(std::string_view name, std::string& description) {
  if (name == "mill") {
    description = "mill, 1 path";
    return with_pmc(CncImage::mill());
  }
  if (name == "lathe") {
    description = "lathe, 1 path";
    return with_pmc(CncImage::lathe());
  }
  if (name == "two-path") {
    description = "lathe, 2 paths";
    return with_pmc(CncImage::two_path());
  }
  if (name == "loader") {
    description = "mill with loader paths 5 and 6";
    return with_pmc(CncImage::with_loader());
  }
  return std::nullopt;
}

// A decimal number, or hexadecimal after "0x".
bool parse_int(std::string_view text, int low, int high, int& out) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc{} || end != text.data() + text.size() || v < low || v > high) return false;
  out = v;
  return true;
}

// Exits with status 2 on a bad command line.
Options parse(int argc, char** argv) {
  Options o;
  auto fail = [](const std::string& why) {
    std::fprintf(stderr, "kelvo-sim: %s\n%s", why.c_str(), usage);
    std::exit(2);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) fail("missing value after " + std::string(arg));
    const char* value = argv[++i];
    if (arg == "--preset") {
      o.preset = value;
    } else if (arg == "--node") {
      const std::string text = value;
      const size_t colon = text.find(':');
      NodeChoice choice{0, colon == std::string::npos ? "" : text.substr(colon + 1)};
      if (!parse_int(std::string_view(text).substr(0, colon), 0, 7, choice.node))
        fail("bad node number: " + text);
      for (const NodeChoice& other : o.nodes) {
        if (other.node == choice.node) fail("node given twice: " + text);
      }
      o.nodes.push_back(choice);
    } else if (arg == "--board-type") {
      if (!parse_int(value, 0, 0xffff, o.board_type)) fail("bad board type: " + std::string(value));
    } else if (arg == "--ready-file") {
      o.ready_file = value;
    } else if (arg == "--log") {
      o.log_path = value;
    } else {
      fail("unknown option " + std::string(arg));
    }
  }
  if (o.nodes.empty()) o.nodes.push_back({0, ""});
  return o;
}

std::atomic<SharedSimulator*> running{nullptr};

void on_stop_signal(int) {
  if (SharedSimulator* sim = running.load()) sim->stop();
}

void install_signal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: the notice wait ends at once
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed log pipe is a failed write, not the end
}

// Writes the process id to a temporary file and renames it, so that a reader never sees a
// half-written file.
bool write_ready_file(const std::string& path) {
  const std::string temporary = path + ".tmp";
  FILE* f = std::fopen(temporary.c_str(), "w");
  if (f == nullptr) return false;
  const bool ok = std::fprintf(f, "%d\n", static_cast<int>(getpid())) > 0;
  if (std::fclose(f) != 0 || !ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);

  // Block the stop signals until the handlers are in place and the board exists, so that an
  // early signal still ends in a clean stop.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);

  std::string error;
  std::unique_ptr<SharedSimulator> sim = SharedSimulator::create(error);
  if (sim == nullptr) {
    std::fprintf(stderr, "kelvo-sim: %s\n", error.c_str());
    return 1;
  }
  sim->set_board_type(static_cast<uint16_t>(options.board_type));

  std::vector<std::string> lines;
  for (const NodeChoice& choice : options.nodes) {
    const std::string& name = choice.preset.empty() ? options.preset : choice.preset;
    std::string description;
    std::optional<CncImage> image = make_preset(name, description);
    if (!image) {
      std::fprintf(stderr, "kelvo-sim: unknown preset %s\n%s", name.c_str(), usage);
      return 2;
    }
    const auto state = kelvo::sim::state_preset_named(name);  // machine-state data
    if (state) kelvo::sim::add_state_data(*image, *state);
    if (state) kelvo::sim::add_program_state_data(*image, *state);
    kelvo::sim::CncServer& server = sim->add_cnc(static_cast<uint8_t>(choice.node), *image);
    if (state)
      install_state_handlers(server, sim->board().node(static_cast<uint8_t>(choice.node)),
                             kelvo::sim::state_identity(*state));
    if (state)
      install_program_state_handlers(
          server, sim->board().node(static_cast<uint8_t>(choice.node)),
          {.programs = kelvo::sim::program_state_programs(*state), .acknowledge_resets = true});
    lines.push_back("node " + std::to_string(choice.node) + ": " + name + " (" + description + ")");
  }

  FILE* log = nullptr;
  if (options.log_path == "-") {
    log = stdout;
  } else if (!options.log_path.empty()) {
    log = std::fopen(options.log_path.c_str(), "w");
    if (log == nullptr) {
      std::fprintf(stderr, "kelvo-sim: cannot write %s: %s\n", options.log_path.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  uint64_t requests = 0;
  sim->on_request([&](uint8_t node, const kelvo::sim::ReceivedRequest& r) {
    ++requests;
    if (log == nullptr) return;
    std::fprintf(log, "node %u path %u request %u (path %u, arguments %u %u %u, %u data bytes)\n",
                 unsigned{node}, unsigned{r.ring_path}, unsigned{r.code}, unsigned{r.path},
                 unsigned{r.arguments[0]}, unsigned{r.arguments[1]}, unsigned{r.arguments[2]},
                 unsigned{r.length});
    std::fflush(log);
  });

  running.store(sim.get());
  install_signal_handlers();
  sim->start_serving();
  if (!options.ready_file.empty() && !write_ready_file(options.ready_file)) {
    std::fprintf(stderr, "kelvo-sim: cannot write %s: %s\n", options.ready_file.c_str(),
                 std::strerror(errno));
    return 1;
  }
  for (const std::string& line : lines) std::printf("kelvo-sim: %s\n", line.c_str());
  std::printf("kelvo-sim ready: board \"%s\", process %d\n",
              kelvo::platform::shared_board::SharedBoard::shm_name().c_str(),
              static_cast<int>(getpid()));
  std::fflush(stdout);
  sigprocmask(SIG_UNBLOCK, &stop_signals, nullptr);

  sim->run();

  running.store(nullptr);
  sim.reset();  // closes the board and removes its shared-memory object
  if (!options.ready_file.empty()) std::remove(options.ready_file.c_str());
  std::printf("kelvo-sim: stopped after %" PRIu64 " requests\n", requests);
  if (log != nullptr && log != stdout) std::fclose(log);
  return 0;
}
