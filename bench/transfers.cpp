// Board transfers per read call of the machine-state and NC-data families on the budget machine
// (bench/read_calls.h): one benchmark per row, "transfers/call" its count, "budget" the row's.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/read_calls.h"

namespace {

using namespace kelvo;

void BM_ReadCall(benchmark::State& state, const read_calls::read_call* row) {
  read_calls::rig rig(row->preset);
  if (rig.handle() == 0) {
    state.SkipWithError("the library did not open the budget machine");
    return;
  }
  auto s = std::make_unique<read_calls::scratch>();
  if (row->prepare != nullptr && row->prepare(rig.handle(), *s) != 0) {
    state.SkipWithError("the call's preparation failed");
    return;
  }
  row->call(rig.handle(), *s);
  const uint64_t before = rig.transfers();
  for (auto _ : state) {
    if (row->call(rig.handle(), *s) != row->result) {
      state.SkipWithError("the call answered another result than its row's");
      break;
    }
    benchmark::DoNotOptimize(s->bytes);
  }
  state.counters["transfers/call"] = benchmark::Counter(
      static_cast<double>(rig.transfers() - before) / static_cast<double>(state.iterations()));
  state.counters["budget"] = static_cast<double>(row->budget);
}

const bool registered = [] {
  for (const read_calls::read_call& row : read_calls::rows())
    benchmark::RegisterBenchmark(row.name, BM_ReadCall, &row);
  return true;
}();

}  // namespace
