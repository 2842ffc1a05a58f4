#include <cstdlib>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

// Death tests run their statement in a fresh process ("threadsafe"): the engine has a
// worker thread. Under qemu-user a program cannot exec itself again, so the build that
// runs there asks for "fast" (fork only) through CORVANE_DEATH_TEST_STYLE.
int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  const char* style = getenv("CORVANE_DEATH_TEST_STYLE");
  GTEST_FLAG_SET(death_test_style, style ? style : "threadsafe");
  return RUN_ALL_TESTS();
}
