#ifndef CORVANE_TEST_SUPPORT_DEATH_CHECK_H_
#define CORVANE_TEST_SUPPORT_DEATH_CHECK_H_

#include <string>

#include "gtest/gtest.h"

namespace corvane {
namespace testing {

// A regular expression that matches `text` literally.
std::string Literal(const std::string& text);

}  // namespace testing
}  // namespace corvane

// The engine's fatal path: an ERROR record whose text matches `regex` on standard
// error, then exit status 1.
#define EXPECT_FATAL(statement, regex) \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), regex)

// A failed Expect of `expression` (its source text, matched literally).
#define EXPECT_EXPECT_FAILS(statement, expression) \
  EXPECT_FATAL(statement, ::corvane::testing::Literal(std::string("expected ") + expression))

#endif  // CORVANE_TEST_SUPPORT_DEATH_CHECK_H_
