// Program names of the folder calls: what a name turns into, and which names may reach a
// deleting, renaming or copying request.
#include "programs/program_names.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvo::programs {
namespace {

struct name_case {
  const char* name;
  int32_t number;  // program_name_to_number
  bool stored;     // stored_program_number, 4-digit mode
};

TEST(ProgramNames, NumbersAndStoredPrograms) {
  const name_case cases[] = {
      {"MDI", -1, true},
      {"O12", 12, true},
      {"O0012", 12, true},
      {"O9999", 9999, true},
      {"O10000", 10000, false},  // beyond the 4-digit range
      {"O", 0, false},           // program 0 is never named
      {"O0", 0, false},
      {"O12A", 0, false},           // a letter after the digits
      {"//CNC_MEM/O12", 0, false},  // a folder path
      {"o12", 0, false},
      {"MDI ", 0, false},
      {"MD", 0, false},
      {"", 0, false},
      {"O123456789", 123456789, false},    // nine digits
      {"O99999999999", INT32_MAX, false},  // held, never wrapped into a small number
      {nullptr, 0, false},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    EXPECT_EQ(program_name_to_number(c.name), c.number);
    int32_t number = 77;
    EXPECT_EQ(stored_program_number(c.name, number), c.stored);
    EXPECT_EQ(number, c.stored ? c.number : 77);
  }
}

}  // namespace
}  // namespace kelvo::programs
