/*
 * Runs one fuzz input against a simulated CNC: its bytes choose a preset, damage the board's
 * memory and script answers, and then the library is attached and a round of calls is made.
 * run_input first has learn_codes make one undamaged run per preset, to list the request codes the
 * round sends, and then calls run with the input. run_call starts the global step counters afresh;
 * the clock and board classes add to them and abort the process past a budget. State is held in
 * plain globals, so the code belongs on one thread.
 */
#include "fuzz/harness.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "core/connection.h"
#include "core/current.h"
#include "core/engines.h"
#include "core/handles.h"
#include "core/library.h"
#include "core/locks.h"
#include "core/param_cache.h"
#include "core/path_cache.h"
#include "core/program_memory.h"
#include "core/ring_records.h"
#include "core/rings.h"
#include "kelvo32.h"
#include "platform/platform.h"
#include "sim/cnc_server.h"
#include "sim/presets.h"

namespace kelvo::fuzz {
namespace {

constexpr uint32_t module_handle = 0x10000000;
// Byte 0 of an input indexes this list modulo its length, so the order is part of the input
// format: byte 8 gives 8 % 6 = 2, the two-path machine. Reordering changes what saved inputs mean.
constexpr sim::Preset presets[] = {sim::Preset::mill,   sim::Preset::lathe, sim::Preset::two_path,
                                   sim::Preset::loader, sim::Preset::punch, sim::Preset::laser};
static_assert(sizeof presets / sizeof presets[0] == preset_count);

// ----- the step budget -----
struct Steps {
  const char* call = "open";
  const char* arguments = "";
  uint64_t slept_ms = 0;
  uint64_t transfers = 0;
};
Steps steps;

[[noreturn]] void hang(const char* what) {
  std::fprintf(stderr,
               "kelvo-fuzz: hang: %s(%s) ran past its step budget (%s; %llu ms slept, %llu "
               "transfers)\n",
               steps.call, steps.arguments, what, static_cast<unsigned long long>(steps.slept_ms),
               static_cast<unsigned long long>(steps.transfers));
  std::abort();
}

void count_transfer() {
  // The count goes up first, so exactly transfer_budget transfers pass and the next one aborts.
  if (++steps.transfers > transfer_budget) hang("board transfers");
}

// The performance counter runs at 1 MHz and moves on 100 ticks with each reading, so that a
// wait spinning on it (a short handshake with the CNC) sees time pass as on a real machine.
class BudgetClock : public platform::Clock {
 public:
  BudgetClock() { fake_.set_counter(1000000, 100); }
  uint32_t tick_ms() override { return fake_.tick_ms(); }
  void sleep_ms(uint32_t ms) override {
    steps.slept_ms += ms;
    if (steps.slept_ms > sleep_budget_ms) hang("fake-clock sleeps");
    fake_.sleep_ms(ms);
  }
  uint64_t counter_frequency() override { return fake_.counter_frequency(); }
  uint64_t counter_ticks() override { return fake_.counter_ticks(); }

 private:
  platform::FakeClock fake_;
};

// The simulated board, counting the library's transfers against the budget.
class BudgetBoard : public sim::SimBoard {
 public:
  // A transfer counts as one whatever its size, so a block read costs the budget no more than a
  // single byte.
  bool read(uint64_t position, void* data, uint32_t size) override {
    count_transfer();
    return SimBoard::read(position, data, size);
  }
  bool write(uint64_t position, const void* data, uint32_t size) override {
    count_transfer();
    return SimBoard::write(position, data, size);
  }
  uint32_t port_in(uint16_t port, int width) override {
    count_transfer();
    return SimBoard::port_in(port, width);
  }
  void port_out(uint16_t port, int width, uint32_t value) override {
    count_transfer();
    SimBoard::port_out(port, width, value);
  }
};

// ----- the rows of the call tables -----
struct Row {
  // Serves as a key to find the row by address. The call itself goes through the lambda in
  // KELVO_FUZZ_CALL with the export's real type, since calling through this cast type would be
  // undefined.
  any_export function;
  const char* name;
};
// The comma at the end belongs to the row, so the table files need no separators. Arguments after
// the name are dropped, and the two LINE macros below expand to nothing and add no row.
#define KELVO_FUZZ_ROW(file, name, ...) {reinterpret_cast<any_export>(&name), #name},
#define KELVO_CALL KELVO_FUZZ_ROW
#define KELVO_CALL_OWN KELVO_FUZZ_ROW
#define KELVO_CALL_PLAIN KELVO_FUZZ_ROW
#define KELVO_CALL_LINE(name, line)
#define KELVO_CALL_OUT_LINE(name, line)
const Row rows[] = {
#include "core/calls.def"
#include "diagnosis/calls.def"
#include "ncdata/calls.def"
#include "pmc/calls.def"
#include "programs/calls.def"
#include "state/calls.def"
};
#undef KELVO_FUZZ_ROW
#undef KELVO_CALL
#undef KELVO_CALL_OWN
#undef KELVO_CALL_PLAIN
#undef KELVO_CALL_LINE
#undef KELVO_CALL_OUT_LINE
constexpr size_t row_count = sizeof rows / sizeof rows[0];
bool row_run[row_count];

// The row of an export.
size_t row_of(any_export function) {
  static const std::unordered_map<any_export, size_t> index = [] {
    std::unordered_map<any_export, size_t> m;
    for (size_t i = 0; i < row_count; ++i) m.emplace(rows[i].function, i);
    return m;
  }();
  const auto found = index.find(function);
  if (found == index.end()) {
    std::fprintf(stderr, "kelvo-fuzz: a round calls a function that is no row of a call table\n");
    std::abort();
  }
  return found->second;
}

// ----- the machines and their regions -----
struct Region {
  uint8_t space;
  uint32_t addr;
  uint32_t size;
};

// Built once per preset and shared by its inputs. Records are poked into the board's memory after
// the image is copied there, so their damage does not pile up here.
struct Built {
  sim::Machine machine;
  sim::CncImage image;
  std::vector<Region> regions;
};

void add_window(std::vector<Region>& out, uint32_t window, uint32_t offset, uint32_t size) {
  out.push_back({sim::window_space, sim::window_base + window + offset, size});
}

// An input names a region by its position in this list, so the order of the insertions is part of
// the input format. run takes an offset modulo the region's size, so none may be empty.
std::vector<Region> regions_of(sim::CncImage& image) {
  using sim::CncImage;
  std::vector<Region> out;
  constexpr uint16_t rings[] = {sim::channel::request,  sim::channel::response, sim::channel::dnc,
                                sim::channel::download, sim::channel::upload,   sim::channel::info};
  for (uint16_t p = 1; p <= CncImage::max_paths; ++p) {
    if (!image.has_path(p)) continue;
    sim::PathRef path = image.path(p);
    const uint32_t w = path.window_offset();
    add_window(out, w, 0, CncImage::config_offset);  // header
    add_window(out, w, CncImage::config_offset, CncImage::config_room);
    add_window(out, w, CncImage::channel_table_offset,
               CncImage::directory_offset - CncImage::channel_table_offset);
    add_window(out, w, CncImage::directory_offset,
               CncImage::aux_offset - CncImage::directory_offset);
    add_window(out, w, CncImage::aux_offset, CncImage::pmc_offset - CncImage::aux_offset);
    add_window(out, w, CncImage::pmc_offset, CncImage::heap_offset - CncImage::pmc_offset);
    for (uint16_t code : rings) {
      const sim::RingLayout& r = path.ring_layout(code);
      add_window(out, r.window, r.header, sizeof(core::ring_header));
      add_window(out, r.window, r.slot_array, 8u * r.slots);
      add_window(out, r.window, r.index_block, 8);
      add_window(out, r.window, r.buffers, uint32_t{r.slots} * r.buffer_size);
      out.push_back({r.doorbell_space, r.doorbell, 8});
    }
    for (uint16_t n = 0; n < path.directory_count(); ++n) {
      const sim::DirectoryEntry e = path.entry_of(n);
      // Unused entries are left out; a size of 0 would also make the modulo in run divide by zero.
      if (e.size == 0 || e.address == 0) continue;
      // An address in the window counts from the window base, without the path's offset; one in
      // another space is used as it is.
      if (e.space == image.window_space_code)
        out.push_back({sim::window_space, sim::window_base + e.address, e.size});
      else
        out.push_back({static_cast<uint8_t>(e.space), e.address, e.size});
    }
    // A directory entry takes 8 bytes: a word that is 0 when unused, the space at +2 and the
    // address at +4. For i = 2 they sit at pmc + 16, + 18 and + 20.
    const uint32_t pmc = sim::window_base + w + CncImage::pmc_offset;
    for (uint32_t i = 0; i < 5; ++i) {
      if (image.peek16(sim::window_space, pmc + 8 * i) == 0) continue;
      const uint16_t space = image.peek16(sim::window_space, pmc + 8 * i + 2);
      const uint32_t address = image.peek32(sim::window_space, pmc + 8 * i + 4);
      out.push_back({static_cast<uint8_t>(space), address, i == 0 ? 0x2000u : 0x100u});
    }
  }
  return out;
}

Built& built(size_t preset) {
  static std::unique_ptr<Built> cache[preset_count];
  if (!cache[preset]) {
    auto b = std::make_unique<Built>();
    b->machine = sim::make_machine(presets[preset]);
    b->image = b->machine.build();
    b->regions = regions_of(b->image);
    cache[preset] = std::move(b);
  }
  return *cache[preset];
}

// ----- the library's surroundings -----
std::string folder;

// The named objects the library made: the shared block and the locks of node 0, the only node
// the harness opens.
void remove_library_objects() {
  // A block left behind would hand this input's state to the next one, so run calls this after
  // process_detach.
  platform::remove_mapping_name(core::shared_block_name);
  for (int path = 0; path < core::path_count; ++path)
    for (int lock = 0; lock < core::lock_count; ++lock)
      platform::remove_mutex_name("TorvaPxcMutex_0_" + std::to_string(path) + "_" +
                                  std::to_string(lock));
}

void set_up_once() {
  static bool done = false;
  if (done) return;
  done = true;
  char stem[] = "/tmp/kelvo-fuzz-XXXXXX";
  if (mkdtemp(stem) == nullptr) std::abort();
  folder = stem;
  // Registered after folder was constructed, so it runs before that string is destroyed. The
  // error_code overload reports a failed removal without throwing during exit.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  platform::set_folder(platform::Folder::CommonAppData, folder);
  platform::reset_registry();
  // No trace file: the round runs thousands of times a second.
  platform::set_registry_dword(platform::Hive::LocalMachine, "Software\\TORVA\\Kvlog",
                               "AlternativeDrive", 1);
  platform::OsVersion version;
  version.major = 6;
  platform::set_os_version(version);
  static BudgetClock clock;
  platform::set_clock(&clock);
  // Short waits: a CNC that does not answer costs a few hundred polls, not thirty thousand.
  core::engine_config().response_timeout_ms = 200;
  core::engine_config().ring_room_timeout_ms = 200;
  core::engine_config().sample_wait_ms = 20;
}

// ----- reading the input -----
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  // Past the end this yields 0, so a record cut short is completed with zeros instead of being
  // rejected.
  uint8_t u8() { return p_ == end_ ? 0 : *p_++; }
  uint16_t u16() {
    // Read in a statement of its own because the operands of | have no fixed order; 0x34 then 0x12
    // gives 0x1234.
    const uint16_t low = u8();
    return static_cast<uint16_t>(low | u8() << 8);
  }
  std::vector<uint8_t> bytes(size_t n) {
    n = std::min<size_t>(n, static_cast<size_t>(end_ - p_));
    std::vector<uint8_t> out(p_, p_ + n);
    p_ += n;
    return out;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

sim::Answer answer_of(uint8_t kind, uint16_t status, uint16_t length, std::vector<uint8_t> bytes) {
  switch (kind % 8) {
    case 4:
      return sim::Answer::busy();
    case 5:
      return sim::Answer::none();
    case 6:
      return sim::Answer::reset();
    default:
      break;
  }
  sim::Answer a =
      status == 0 ? sim::Answer::ok(std::move(bytes)) : sim::Answer::fail(status, std::move(bytes));
  // Changes the length word alone, so it can disagree with the data: kind 15 is 7 modulo 8, and
  // length 500 with 3 bytes claims 500.
  if (kind % 8 == 7) a.length = length;
  return a;
}

// Keyed by preset alone, so a list belongs to the first round given for that preset. The codes are
// ascending and without duplicates, as they come from a set.
std::map<size_t, std::vector<uint16_t>> request_codes;  // by preset: what the round sends

// With a null input this is a learning run on an undamaged machine; otherwise the records are
// applied before the library is attached. codes_seen, when given, receives the request codes the
// server logged.
void run(size_t preset, Reader* input, Round round, std::set<uint16_t>* codes_seen) {
  Built& b = built(preset);
  auto board = std::make_shared<BudgetBoard>();
  board->set_logging(false);
  board->install();
  sim::BusMemory& mem = board->node(0);
  b.image.write_to(mem);
  {
    // The inner block ends the server's life before the board is uninstalled.
    sim::CncServer server(*board, b.image);
    sim::install_handlers(b.machine, server, mem);
    if (input != nullptr) {
      const std::vector<uint16_t>& codes = request_codes[preset];
      while (!input->empty()) {
        const uint8_t tag = input->u8();
        if (tag % 4 < 3) {
          const Region& r = b.regions[input->u8() % b.regions.size()];
          const uint32_t offset = input->u16() % r.size;
          const std::vector<uint8_t> bytes = input->bytes(input->u8());
          // Only the start is held inside the region; up to 255 bytes from there may run into what
          // follows it. The mask wraps the start to 24 bits: 0xfffff0 + 0x20 becomes 0x000010.
          mem.poke_bytes(r.space, (r.addr + offset) & 0xffffff, bytes.data(), bytes.size());
        } else {
          const uint8_t which = input->u8();
          const uint8_t kind = input->u8();
          const uint16_t status = input->u16();
          const uint16_t length = input->u16();
          std::vector<uint8_t> bytes = input->bytes(input->u8());
          // Checked after the whole record has been read, so the next tag is still found in the
          // right place.
          if (codes.empty()) continue;
          server.script(codes[which % codes.size()],
                        {answer_of(kind, status, length, std::move(bytes))});
        }
      }
    }
    // These live in the process, not on the board. Left filled, they could answer from the
    // previous input's machine, and a run could not be repeated on its own.
    core::reset_path_caches();
    core::clear_param_caches();
    core::reset_program_edit_counters();
    // If the attach or the open fails on a damaged board, the round is skipped but the cleanup
    // below still runs.
    if (core::process_attach(module_handle) == 1) {
      uint16_t h = 0;
      if (KELVO_FUZZ_CALL(cnc_allclibhndl2, 0, &h) == 0) {
        core_round(h);
        if (round != nullptr) round(h);
        KELVO_FUZZ_CALL(cnc_freelibhndl, h);
      }
      core::process_detach();
    }
    core::set_current_connection(nullptr);
    if (codes_seen != nullptr)
      for (const sim::ReceivedRequest& r : server.log()) codes_seen->insert(r.code);
  }
  board->uninstall();
  remove_library_objects();
  platform::clear_shown_messages();
}

void learn_codes(size_t preset, Round round) {
  if (request_codes.count(preset) != 0) return;
  std::set<uint16_t> seen;
  run(preset, nullptr, round, &seen);
  request_codes[preset].assign(seen.begin(), seen.end());
}

}  // namespace

int16_t run_call(any_export function, const char* arguments, const std::function<int16_t()>& call) {
  const size_t row = row_of(function);
  row_run[row] = true;
  // The new Steps has both counters at 0. It keeps the arguments pointer for hang to print, so the
  // text has to outlive the call; the macro passes a string literal.
  steps = Steps{rows[row].name, arguments};
  static const bool profile = std::getenv("KELVO_FUZZ_PROFILE") != nullptr;
  if (!profile) return call();
  const auto t0 = std::chrono::steady_clock::now();
  const int16_t rc = call();
  std::fprintf(stderr, "%6lld us %8llu transfers %6llu ms slept  %d  %s(%s)\n",
               static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - t0)
                                          .count()),
               static_cast<unsigned long long>(steps.transfers),
               static_cast<unsigned long long>(steps.slept_ms), rc, steps.call, arguments);
  return rc;
}

std::set<std::string> calls_run() {
  std::set<std::string> names;
  for (size_t i = 0; i < row_count; ++i)
    if (row_run[i]) names.insert(rows[i].name);
  return names;
}

std::set<std::string> table_calls() {
  std::set<std::string> names;
  for (const Row& r : rows) names.insert(r.name);
  return names;
}

void run_input(const uint8_t* data, size_t size, Round round) {
  set_up_once();
  Reader input(data, size);
  const size_t preset = input.u8() % preset_count;
  // Has to come first: without the learned codes run would drop the answer records. The first
  // input of a preset therefore runs the round twice.
  learn_codes(preset, round);
  run(preset, &input, round, nullptr);
}

std::vector<std::vector<uint8_t>> seed_inputs(Round round) {
  set_up_once();
  std::vector<std::vector<uint8_t>> seeds;
  for (size_t p = 0; p < preset_count; ++p) {
    learn_codes(p, round);
    seeds.push_back({static_cast<uint8_t>(p)});
    // A few bytes zeroed at the start of some regions, and a failing answer to each request.
    const size_t regions = built(p).regions.size();
    // The bytes are preset, tag 0, region r, offset 0, count 4 and four zeros. Steps of 7 take
    // regions 0, 7, 14 and so on, and 256 is the limit of the one-byte index.
    for (size_t r = 0; r < regions && r < 256; r += 7)
      seeds.push_back({static_cast<uint8_t>(p), 0, static_cast<uint8_t>(r), 0, 0, 4, 0, 0, 0, 0});
    // The bytes are preset, tag 3, request c, kind 0, status 5 with its low byte first, then
    // length 0 and count 0: a failure with no data.
    for (size_t c = 0; c < request_codes[p].size() && c < 256; ++c)
      seeds.push_back({static_cast<uint8_t>(p), 3, static_cast<uint8_t>(c), 0, 5, 0, 0, 0, 0});
  }
  return seeds;
}

}  // namespace kelvo::fuzz
