// The fuzzing harness: a machine built from a preset, the fuzzer's bytes laid over the CNC memory
// the library reads and over the CNC's answers, a handle opened on it, a fixed round of calls,
// the handle freed. Waits run on a fake clock; a call that sleeps or transfers past its step
// budget is a hang and aborts the input.
//
// Input: byte 0 picks the preset; then records until the end, each starting with a tag byte:
//   tag % 4 < 3: memory  {region u8, offset u16, count u8, count bytes}  overwrites bytes of a
//                region (modulo its size) after the image is on the board;
//   tag % 4 = 3: answer  {request u8, kind u8, status u16, length u16, count u8, count bytes}
//                the next answer to a request code the round sends (modulo their list); kind
//                % 8: 0-3 respond, 4 busy, 5 no answer, 6 ring reset, 7 respond with the length
//                word given (else the data's size).
// Regions: each path's window header, configuration block, channel table, table directory,
// auxiliary and PMC directories, every ring's header, slot array, index block, buffers (slot 0
// of the information channel is the system information record) and doorbell, every table the
// directory points to (parameter and diagnosis index tables, program memory, system area), and
// what the PMC directory points to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kelvo::fuzz {

// A fixed round of calls on an open handle of the family a target covers.
using Round = void (*)(uint16_t handle);

// One call of a round, KELVO_FUZZ_CALL(export, arguments...), where export is an export or a
// pointer to one: the step counters start afresh, and the call aborts the process when it runs
// past the budget. Answers what the call answered.
using any_export = void (*)();
int16_t run_call(any_export function, const char* arguments, const std::function<int16_t()>& call);
#define KELVO_FUZZ_CALL(function, ...)                                                         \
  ::kelvo::fuzz::run_call(reinterpret_cast<::kelvo::fuzz::any_export>(function), #__VA_ARGS__, \
                          [&]() -> int16_t { return function(__VA_ARGS__); })

// The rows of the call tables (core/calls.def, state/calls.def, ncdata/calls.def) whose exports
// the calls of this process have run through KELVO_FUZZ_CALL, and every row's export.
std::set<std::string> calls_run();
std::set<std::string> table_calls();

// The kelvo-sim presets an input picks from (byte 0 modulo their count).
inline constexpr size_t preset_count = 6;

// Runs one input: the round's calls after the open (and the core round before them).
void run_input(const uint8_t* data, size_t size, Round round);

// The inputs a target's seed corpus starts from: each preset undamaged, and each with one
// region of each kind zeroed.
std::vector<std::vector<uint8_t>> seed_inputs(Round round);

// The core round every target runs first: paths, detail errors, figures, bus and PMC reads.
void core_round(uint16_t handle);

// An output record of a round's call on the heap, so that the sanitizers see a write past it.
template <class T>
std::unique_ptr<T> out() {
  return std::make_unique<T>();
}

// A heap block of exactly `bytes` bytes, seen as a T (void: raw bytes), for the calls told a
// length other than their record's size.
template <class T = void>
struct Block {
  explicit Block(size_t bytes) : bytes_(bytes) {}
  T* get() { return static_cast<T*>(static_cast<void*>(bytes_.data())); }
  std::vector<uint8_t> bytes_;
};

// Budget of one call: fake-clock milliseconds slept and board transfers. The longest call that
// ends is a tool-life search over the largest header, 65535 groups of 255 tools: about 502
// million transfers when every entry is taken and read in its most pieces (bench_tool_life).
inline constexpr uint64_t sleep_budget_ms = 600000;  // ten minutes of waiting
inline constexpr uint64_t transfer_budget = 600000000;

}  // namespace kelvo::fuzz
