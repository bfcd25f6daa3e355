// kelvo-sim: the simulated interface board and CNC as a process of its own, which applications
// linked with libkelvo32.so reach as the board's driver "\\.\ZADOZI" (docs/simulator.md).
//
//   kelvo-sim [--preset NAME] [--node N[:NAME]]... [--scenario FILE] [--board-type N]
//             [--ready-file PATH] [--log PATH|-] [--control PATH|-]
//   kelvo-sim --dump
//
// Presets: mill, lathe, two-path, loader, punch, laser; a scenario file lays its values over them.
// Once the CNCs are in place it prints one line "kelvo-sim ready: ..." on standard output (and
// writes its process id to the ready file), then serves until SIGINT or SIGTERM, takes every node's
// link down, and removes its shared objects and the ready file on the way out. --dump prints what a
// running simulator's machines hold of what a scenario can set. --control takes fault commands
// (sim/control.h) while it serves.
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
#include "sim/control.h"
#include "sim/control_channel.h"
#include "sim/dump.h"
#include "sim/presets.h"
#include "sim/scenario.h"
#include "sim/shared_simulator.h"

namespace {

using kelvo::sim::CncImage;
using kelvo::sim::SharedSimulator;

constexpr const char* usage =
    "usage: kelvo-sim [--preset NAME] [--node N[:NAME]]... [--scenario FILE] [--board-type N]\n"
    "                 [--ready-file PATH] [--log PATH|-] [--control PATH|-]\n"
    "       kelvo-sim --dump\n"
    "  --preset NAME      the CNC of every node given without one: mill (default), lathe,\n"
    "                     two-path, loader, punch, laser\n"
    "  --node N[:NAME]    serve a CNC on node N (0 to 7); may be repeated; default node 0\n"
    "  --scenario FILE    lay the scenario (TOML) over the presets; its nodes are served too\n"
    "  --board-type N     the board type the driver reports (default 2, or the scenario's)\n"
    "  --ready-file PATH  once serving, write the process id to PATH (removed at the stop)\n"
    "  --log PATH|-       one line per request received, to PATH or standard output\n"
    "  --control PATH|-   take fault commands (link down 0, ...) on a socket made at PATH, or\n"
    "                     on standard input; one answer line each\n"
    "  --dump             print the running simulator's parameters, diagnosis data, PMC bytes\n"
    "                     and board state, and exit\n"
    "Named objects take the prefix of KELVO_OBJECT_PREFIX, as the library's do.\n";

struct NodeChoice {
  int node;
  std::string preset;  // empty: the --preset one
};

struct Options {
  std::string preset = "mill";
  std::vector<NodeChoice> nodes;
  std::optional<int> board_type;
  std::string scenario;
  bool dump = false;
  std::string ready_file;
  std::string log_path;
  std::string control_path;
};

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
    if (arg == "--dump") {
      o.dump = true;
      continue;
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
      int type = 0;
      if (!parse_int(value, 0, 0xffff, type)) fail("bad board type: " + std::string(value));
      o.board_type = type;
    } else if (arg == "--scenario") {
      o.scenario = value;
    } else if (arg == "--ready-file") {
      o.ready_file = value;
    } else if (arg == "--log") {
      o.log_path = value;
    } else if (arg == "--control") {
      o.control_path = value;
    } else {
      fail("unknown option " + std::string(arg));
    }
  }
  if (o.dump && argc != 2) fail("--dump takes no other option");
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

// The machines of the command line with the scenario laid over them; exits with status 2 when
// a preset is unknown or the scenario is bad.
kelvo::sim::SimulatorSetup make_setup(const Options& options) {
  kelvo::sim::SimulatorSetup setup;
  const std::optional<kelvo::sim::Preset> fallback = kelvo::sim::preset_named(options.preset);
  for (const NodeChoice& choice : options.nodes) {
    const std::string& name = choice.preset.empty() ? options.preset : choice.preset;
    const std::optional<kelvo::sim::Preset> preset = kelvo::sim::preset_named(name);
    if (!preset) {
      std::fprintf(stderr, "kelvo-sim: unknown preset %s\n%s", name.c_str(), usage);
      std::exit(2);
    }
    setup.machines[static_cast<uint8_t>(choice.node)] = kelvo::sim::make_machine(*preset);
  }
  if (!options.scenario.empty()) {
    try {
      kelvo::sim::apply_scenario_file(options.scenario, setup, *fallback);
    } catch (const kelvo::sim::ScenarioError& e) {
      std::fprintf(stderr, "kelvo-sim: %s\n", e.what());
      std::exit(2);
    }
  }
  return setup;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  if (options.dump) return kelvo::sim::dump_simulator(stdout);
  const kelvo::sim::SimulatorSetup setup = make_setup(options);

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
  sim->set_board_type(
      static_cast<uint16_t>(options.board_type.value_or(setup.board_type.value_or(2))));

  std::vector<std::string> lines;
  if (!options.scenario.empty()) lines.push_back("scenario " + options.scenario);
  for (const auto& [node, machine] : setup.machines) {
    kelvo::sim::install_handlers(machine, sim->add_cnc(node, machine.build()),
                                 sim->board().node(node));
    if (auto board = setup.boards.find(node); board != setup.boards.end())
      kelvo::sim::apply_board(board->second, sim->board(), node);
    lines.push_back("node " + std::to_string(node) + ": " + kelvo::sim::preset_name(machine.kind) +
                    " (" + kelvo::sim::preset_description(machine.kind) + ")");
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

  std::unique_ptr<kelvo::sim::ControlChannel> control;
  if (!options.control_path.empty()) {
    control = kelvo::sim::ControlChannel::open(options.control_path, error);
    if (control == nullptr) {
      std::fprintf(stderr, "kelvo-sim: %s\n", error.c_str());
      return 2;
    }
  }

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
  // Started with the stop signals still blocked, so that its thread never takes them.
  if (control != nullptr) {
    control->start([&sim](std::string_view line) {
      const kelvo::sim::control::Parsed parsed = kelvo::sim::control::parse(line);
      return parsed.command ? sim->control(*parsed.command) : "error: " + parsed.error;
    });
  }
  sigprocmask(SIG_UNBLOCK, &stop_signals, nullptr);

  sim->run();

  control.reset();  // before the simulator its commands reach
  running.store(nullptr);
  sim.reset();  // closes the board and removes its shared-memory object
  if (!options.ready_file.empty()) std::remove(options.ready_file.c_str());
  std::printf("kelvo-sim: stopped after %" PRIu64 " requests\n", requests);
  if (log != nullptr && log != stdout) std::fclose(log);
  return 0;
}
