// A libFuzzer target: the harness with the round named by KELVO_FUZZ_ROUND (none: the open and
// the core round only). KELVO_FUZZ_WRITE_SEEDS=<folder> writes the target's seed inputs there
// and exits.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"

namespace kelvo::fuzz {
#ifdef KELVO_FUZZ_ROUND
void KELVO_FUZZ_ROUND(uint16_t handle);
constexpr Round target_round = &KELVO_FUZZ_ROUND;
#else
constexpr Round target_round = nullptr;
#endif
}  // namespace kelvo::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("KELVO_FUZZ_WRITE_SEEDS");
  if (folder == nullptr) return 0;
  const auto seeds = kelvo::fuzz::seed_inputs(kelvo::fuzz::target_round);
  for (size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = std::string(folder) + "/seed-" + std::to_string(i);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::exit(1);
    std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
    std::fclose(f);
  }
  std::printf("%zu seeds written to %s\n", seeds.size(), folder);
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelvo::fuzz::run_input(data, size, kelvo::fuzz::target_round);
  return 0;
}
