/*
 * Checks IsValidUuid over a table of strings, both for its answer and for what it logs: a length
 * outside 1 to 40 gives a warning, a wrong character gives none.
 */
#include "public/mutations/mutations.h"

#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

TEST(IsValidUuidTest, Table) {
  const struct {
    std::string uuid;
    bool valid;
    const char* warning;  // nullptr: nothing logged
  } kCases[] = {
      {std::string(40, 'f'), true, nullptr},
      {"0-aF-9--", true, nullptr},
      {"-", true, nullptr},
      {std::string(41, '0'), false, "41 not in (0, 40]"},
      {"", false, "0 not in (0, 40]"},
      {"abcg", false, nullptr},
      {"ab cd", false, nullptr},
      {std::string("ab\0cd", 5), false, nullptr},
  };
  for (const auto& c : kCases) {
    testing::LogCapture log;
    EXPECT_EQ(IsValidUuid(c.uuid), c.valid) << c.uuid;
    if (c.warning == nullptr) {
      EXPECT_TRUE(log.Messages().empty()) << c.uuid;
    } else {
      // ElementsAre requires exactly one warning with this text, so a second report of the same
      // length would fail too.
      EXPECT_THAT(log.Messages(orel::base::kWarning), ::testing::ElementsAre(c.warning));
    }
  }
}

}  // namespace
}  // namespace corvane
