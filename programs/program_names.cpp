// Program names of the program folder calls.
#include "programs/program_names.h"

#include <cstdint>

#include "core/program_memory.h"

namespace kelvo::programs {
namespace {

constexpr int max_digits = 8;  // the longest number of either mode

// The value of "O" and decimal digits with nothing after them, held at INT32_MAX when it grows
// beyond (no program has such a number, so the workers refuse it); false for any other text.
bool o_number(const char* name, int32_t& value, int& digits) {
  if (name[0] != 'O') return false;
  int64_t v = 0;
  digits = 0;
  for (const char* p = name + 1; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (v <= INT32_MAX) v = v * 10 + (*p - '0');
    ++digits;
  }
  value = v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
  return true;
}

bool is_mdi(const char* name) {
  return name[0] == 'M' && name[1] == 'D' && name[2] == 'I' && name[3] == '\0';
}

}  // namespace

int32_t program_name_to_number(const char* name) {
  if (name == nullptr) return 0;
  if (is_mdi(name)) return -1;
  int32_t value = 0;
  int digits = 0;
  return o_number(name, value, digits) ? value : 0;
}

bool stored_program_number(const char* name, int32_t& number) {
  if (name == nullptr) return false;
  if (is_mdi(name)) {
    number = -1;
    return true;
  }
  int32_t value = 0;
  int digits = 0;
  if (!o_number(name, value, digits) || digits == 0 || digits > max_digits) return false;
  const int32_t highest = core::o8_mode() != 0 ? 99999999 : 9999;
  if (value < 1 || value > highest) return false;
  number = value;
  return true;
}

}  // namespace kelvo::programs
