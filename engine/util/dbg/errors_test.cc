/*
 * Checks the text of error locations and log records, and the two ways the process can end: exit
 * status 1 through the fatal hook, or an abort from a failed OREL_CHECK. Paths that end the
 * process run as death tests in a child process, so a hook installed there does not reach the
 * other tests, and their standard error is matched. Paths that return are read back through
 * LogCapture.
 */
#include "engine/util/dbg/errors.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "engine/util/dbg/log.h"
#include "engine/util/security.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

// Both separators count, and the last of either kind wins. A path that ends in a separator leaves
// an empty base name, hence "at :7".
TEST(FormatErrorLocationTest, CutsTheFileToItsBaseName) {
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"a/b/c.cc", "msg in Fn at c.cc:7"},
      {"a\\b\\c.cc", "msg in Fn at c.cc:7"},
      {"a/b\\c.cc", "msg in Fn at c.cc:7"},
      {"c.cc", "msg in Fn at c.cc:7"},
      {"a/b/", "msg in Fn at :7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatErrorLocation("msg", "Fn", c.file, 7), c.expected) << c.file;
  }
}

TEST(ExpectTest, TrueConditionDoesNothing) {
  testing::LogCapture capture;
  Expect(true, "x", "Fn", "f.cc", 1);
  CV_EXPECT(1 + 1 == 2);
  EXPECT_TRUE(capture.Records().empty());
}

// The counter is printed with each run, so a second call of the hook would show up as "hook ran 2"
// in the matched output.
void InstallCountingHook() {
  SetFatalHook([] {
    static int runs = 0;
    fprintf(stderr, "hook ran %d\n", ++runs);
  });
}

TEST(ExpectDeathTest, FailureWritesOneErrorRecordRunsTheHookOnceAndExits1) {
  EXPECT_EXIT(
      {
        InstallCountingHook();
        Expect(false, "idx < size()", "UnpackVertex", "engine/geometry/mesh/vertex.cc", 42);
      },
      ::testing::ExitedWithCode(1),
      MatchesRegex("ERROR \\[[^]]*engine/util/dbg/errors_internal\\.cc:13\\] "
                   "expected idx < size\\(\\) in UnpackVertex at vertex\\.cc:42\n"
                   "hook ran 1\n"));
}

// A null function makes the stored hook empty; calling it unchecked would throw instead of exiting
// with status 1.
TEST(ExpectDeathTest, EmptyHookStillExitsWithStatus1) {
  EXPECT_EXIT(
      {
        SetFatalHook(nullptr);
        RuntimeError("plain failure");
      },
      ::testing::ExitedWithCode(1),
      MatchesRegex("ERROR \\[[^]]*errors_internal\\.cc:13\\] plain failure\n"));
}

// The macros take the location from the call site. __func__ is "TestBody" because gtest puts the
// body of a TEST into a method of that name.
TEST(ExpectDeathTest, NullPointerAndRuntimeErrorMacros) {
  const int* missing = nullptr;
  EXPECT_EXPECT_FAILS(CV_EXPECT_NOT_NULL(missing), "missing in TestBody");
  EXPECT_FATAL(CV_RUNTIME_ERROR("Unknown format %d", 9),
               "Unknown format 9 in TestBody at errors_test\\.cc:[0-9]+");
}

// None of the listed categories has bit 0x1 or 0x2, so SLOG skips the formatting and with it the
// call to side_effect.
TEST(LogTest, OnlyErrorAndWarningCategoriesPrint) {
  testing::LogCapture capture;
  int evaluated = 0;
  auto side_effect = [&evaluated] { return ++evaluated; };
  for (uint32_t category : {0x4u, 0x8u, 0x20u, 0x40u, 0x80u, 0x200u, 0x800u, 0x1000u,
                            0x4000u, 0x8000u, 0x20000u, 0x40000u, 0x80000u}) {
    SLOG(category, "verbose %d", side_effect());
  }
  EXPECT_EQ(evaluated, 0) << "a disabled site must not evaluate its arguments";
  EXPECT_TRUE(capture.Records().empty());

  SLOG(kLogError, "bad %s", "thing");
  SLOG(kLogWarning, "odd %d", 3);
  auto records = capture.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].severity, orel::base::kError);
  EXPECT_EQ(records[0].message, "bad thing");
  EXPECT_THAT(records[0].text, MatchesRegex("\\[.*errors_test\\.cc:[0-9]+\\] bad thing"));
  EXPECT_EQ(records[1].severity, orel::base::kWarning);
  EXPECT_EQ(records[1].message, "odd 3");
}

// Records name their file relative to the source tree, never the build machine's
// absolute path: from this file and from a library file alike.
TEST(LogTest, RecordNamesItsFileRelativeToTheSourceTree) {
  testing::LogCapture capture;
  SLOG(kLogWarning, "here");
  // This must stay directly below the SLOG call, since it works out that call's line from its own.
  const int line = __LINE__ - 1;
  util::ReportOutOfRange(util::RangeForm::kClosed, "3", "0", "1");
  auto records = capture.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "[engine/util/dbg/errors_test.cc:" + std::to_string(line) + "] here");
  EXPECT_THAT(records[1].text, MatchesRegex("\\[engine/util/security\\.cc:[0-9]+\\] 3 not in .*"));
}

// The temporary record is written when it is destroyed at the end of its statement, before the
// captured output is read. Severity kDFatal prints its name here and the test carries on.
TEST(LogTest, RecordGoesToStandardErrorWithTheSeverityName) {
  ::testing::internal::CaptureStderr();
  { orel::base::LogMessage(".../x.cc", 5, orel::base::kDFatal).GetStream() << "goes on"; }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "DFATAL [.../x.cc:5] goes on\n");
}

// A failed check ends in SIGABRT instead of passing through RunFatalHookAndExit, so the installed
// hook must stay silent. Substrings are matched because other output may surround the record.
TEST(LogDeathTest, FatalRecordDumpsTheStackAndAbortsWithoutTheHook) {
  EXPECT_EXIT(
      {
        SetFatalHook([] { fprintf(stderr, "hook ran\n"); });
        int x = 0;
        OREL_CHECK(x > 0) << "more";
      },
      ::testing::KilledBySignal(SIGABRT),
      ::testing::AllOf(HasSubstr("CHECK failed: expression='x > 0' more\n"
                                 "FATAL Dumping stack:\n\n\n"),
                       Not(HasSubstr("hook ran"))));
}

}  // namespace
}  // namespace corvane
