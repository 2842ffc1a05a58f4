/*
 * Checks the four range forms at their ends, inside and outside, together with the exact warning a
 * refusal logs. A table holds each check as a callable, and the loop runs it under a fresh log
 * capture, so one case's messages cannot reach the next. A separate test passes ready-made texts
 * straight to the reporting function.
 */
#include "engine/util/security.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace util {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One table row: a deferred check, its expected result and the warning it should log.
struct RangeCase {
  const char* name;
  // Deferred so that the check runs inside the loop, after the log capture exists; calling it
  // while the table is built would log too early.
  std::function<bool()> check;
  bool expected;
  const char* warning;  // nullptr: nothing logged.
};

TEST(RangeCheckTest, AcceptsInsideRefusesOutsideWithTheExactWarning) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // An unsigned value checked against int literals: the bounds are converted to uint32_t before
  // comparing.
  const uint32_t ten = 10;
  // The texts also pin the number formats. For a float value each bound prints by its own type, so
  // 10000.5f against 1 and 10000.0f gives "10000.50 not in [1, 10000.00]". The value 4000000000
  // does not fit a 32-bit int, so it shows that unsigned values print as unsigned. NaN fails all
  // four forms, because comparisons with it are false.
  const std::vector<RangeCase> cases = {
      // Closed: both ends belong to the range.
      {"closed int low end", [] { return InRange(1, 1, 10000); }, true, nullptr},
      {"closed int high end", [] { return InRange(10000, 1, 10000); }, true, nullptr},
      {"closed int below", [] { return InRange(0, 1, 10000); }, false, "0 not in [1, 10000]"},
      {"closed int negative", [] { return InRange(-3, 1, 5); }, false, "-3 not in [1, 5]"},
      {"closed float int/float bounds", [] { return InRange(10000.5f, 1, 10000.0f); }, false,
       "10000.50 not in [1, 10000.00]"},
      {"closed float int/int bounds", [] { return InRange(1.25f, 0, 1); }, false,
       "1.25 not in [0, 1]"},
      {"closed float NaN", [nan] { return InRange(nan, 0, 1); }, false, "nan not in [0, 1]"},
      // Open: neither end belongs.
      {"open inside", [] { return InOpenRange(1, 0, 9); }, true, nullptr},
      {"open low end", [] { return InOpenRange(0, 0, 9); }, false, "0 not in (0, 9)"},
      {"open high end", [] { return InOpenRange(9, 0, 9); }, false, "9 not in (0, 9)"},
      {"open float NaN", [nan] { return InOpenRange(nan, 0.0f, 1.0f); }, false,
       "nan not in (0.00, 1.00)"},
      // [low, high)
      {"upper-exclusive low end", [] { return BoundsCheckUpperExclusive(0, 0, 100000); }, true,
       nullptr},
      {"upper-exclusive high end", [] { return BoundsCheckUpperExclusive(100000, 0, 100000); },
       false, "100000 not in [0, 100000)"},
      {"upper-exclusive float", [] { return BoundsCheckUpperExclusive(4096.0f, 0, 4096.0f); },
       false, "4096.00 not in [0, 4096.00)"},
      {"upper-exclusive float inside",
       [] { return BoundsCheckUpperExclusive(4095.99f, 0, 4096.0f); }, true, nullptr},
      {"upper-exclusive float NaN", [nan] { return BoundsCheckUpperExclusive(nan, 0, 4096.0f); },
       false, "nan not in [0, 4096.00)"},
      // (low, high]
      {"lower-exclusive unsigned high end",
       [ten] { return BoundsCheckLowerExclusive(ten, 0, 10); }, true, nullptr},
      {"lower-exclusive unsigned low end",
       [] { return BoundsCheckLowerExclusive(uint32_t{0}, 0, 10); }, false, "0 not in (0, 10]"},
      {"lower-exclusive unsigned above",
       [] { return BoundsCheckLowerExclusive(uint32_t{4000000000u}, 0, 10); }, false,
       "4000000000 not in (0, 10]"},
      {"lower-exclusive float low end", [] { return BoundsCheckLowerExclusive(0.0f, 0, 1); },
       false, "0.00 not in (0, 1]"},
      {"lower-exclusive float high end", [] { return BoundsCheckLowerExclusive(1.0f, 0, 1); },
       true, nullptr},
      {"lower-exclusive float NaN", [nan] { return BoundsCheckLowerExclusive(nan, 0, 1); },
       false, "nan not in (0, 1]"},
  };
  for (const RangeCase& c : cases) {
    // Constructed anew for each case and before the check is called, so it sees that case's output
    // alone.
    testing::LogCapture capture;
    EXPECT_EQ(c.check(), c.expected) << c.name;
    if (c.warning == nullptr) {
      EXPECT_THAT(capture.Messages(), IsEmpty()) << c.name;
    } else {
      EXPECT_THAT(capture.Messages(orel::base::kWarning), ElementsAre(c.warning)) << c.name;
      // The record count rules out a second record beside the expected warning.
      EXPECT_EQ(capture.Records().size(), 1u) << c.name;
    }
  }
}

// The texts go into the warning unchanged and need not be numbers, so a caller can show a name
// such as "MinTool" as a bound.
TEST(RangeCheckTest, ReportOutOfRangeTakesPreformattedTexts) {
  testing::LogCapture capture;
  EXPECT_FALSE(ReportOutOfRange(RangeForm::kOpen, "12", "MinTool", "9"));
  EXPECT_FALSE(ReportOutOfRange(RangeForm::kLowerExclusive, "a", "b", "c"));
  // Both warnings must appear in call order, with the brackets of their own forms.
  EXPECT_THAT(capture.Messages(orel::base::kWarning),
              ElementsAre("12 not in (MinTool, 9)", "a not in (b, c]"));
}

}  // namespace
}  // namespace util
}  // namespace corvane
