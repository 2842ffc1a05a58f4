#include "engine/util/stringprintf.h"

#include <clocale>
#include <cwchar>
#include <string>

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(StringPrintfTest, FormatsAcrossTheStackBufferBoundary) {
  // 1023 characters fit the stack buffer; 1024 and more take the second pass.
  for (size_t length : {0u, 1u, 1023u, 1024u, 1025u, 5000u}) {
    std::string expected(length, 'x');
    EXPECT_EQ(StringPrintf("%s", expected.c_str()), expected) << length;
    std::string appended = "ab";
    StringAppendF(&appended, "%s|%d", expected.c_str(), 7);
    EXPECT_EQ(appended, "ab" + expected + "|7") << length;
  }
}

TEST(StringPrintfTest, FormattingErrorLeavesTheTextAsItWas) {
  // In the C locale a wide character outside ASCII cannot be converted: vsnprintf
  // reports an error.
  setlocale(LC_ALL, "C");
  std::string text = "kept";
  StringAppendF(&text, "%lc", static_cast<wint_t>(0x20ac));
  EXPECT_EQ(text, "kept");
}

}  // namespace
}  // namespace corvane
