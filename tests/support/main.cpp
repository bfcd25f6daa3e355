// Test entry point shared by every test program: gives this process its own namespace of
// named objects, so that test programs running side by side never share a lock or a block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"

int main(int argc, char** argv) {
  kelvo::platform::set_object_prefix("kelvo-test-" + std::to_string(getpid()) + "-");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
