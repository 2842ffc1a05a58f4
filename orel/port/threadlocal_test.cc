/*
 * Checks how the key wrappers treat the invalid key and pthread errors, that ThreadLocalObject
 * gives each thread its own lasting object, and how SplitString treats empty parts. Error output
 * is captured from standard error and compared as text.
 */
#include "orel/port/threadlocal.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <thread>

#include "gtest/gtest.h"
#include "orel/base/stringutils.h"
#include "orel/base/threadlocalobject.h"

namespace orel {
namespace {

TEST(ThreadLocalTest, InvalidKeyNeverReachesTheThreadLibrary) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(port::SetThreadLocalStorage(port::kInvalidThreadLocalStorageKey, this));
  EXPECT_EQ(port::GetThreadLocalStorage(port::kInvalidThreadLocalStorageKey), nullptr);
  EXPECT_FALSE(port::DeleteThreadLocalStorageKey(port::kInvalidThreadLocalStorageKey));
  // Silence shows that setting and deleting stopped before pthread, because an error code from it
  // would have been printed.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(ThreadLocalTest, PthreadFailureIsReportedOnStandardError) {
  EXPECT_TRUE(CheckPthreadSuccess("Creating thread-local storage key", 0));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(CheckPthreadSuccess("Setting thread-local storage area", EINVAL));
  // The number and text of EINVAL depend on the platform, so the expected line is built from them.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            std::string("Pthread error: Setting thread-local storage area returned ") +
                std::to_string(EINVAL) + ": " + strerror(EINVAL) + "\n");
}

TEST(ThreadLocalObjectTest, OneObjectPerThreadKeptUntilTheOwnerDies) {
  base::ThreadLocalObject<int> objects;
  int* mine = objects.Get();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(objects.Get(), mine);
  int* theirs = nullptr;
  // Joining first makes `theirs` readable without a race and ends the thread before its object is
  // used.
  std::thread([&] { theirs = objects.Get(); }).join();
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);
  *theirs = 5;  // Still alive after its thread ended.
  EXPECT_EQ(*theirs, 5);
}

TEST(SplitStringTest, DropsEmptyParts) {
  // Each character of `delimiters` separates on its own, as the blank and tab case shows.
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> expected;
  } cases[] = {
      {",a,,b,", ",", {"a", "b"}},
      {"a b\tc", " \t", {"a", "b", "c"}},
      {"", ",", {}},
      {",,,", ",", {}},
      {"whole", ",", {"whole"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::SplitString(c.text, c.delimiters), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace orel
