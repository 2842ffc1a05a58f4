/*
 * Checks the severity tables, the message texts and where a record ends up, with LogCapture
 * watching the console sink and gtest watching standard error. The last test asks for the writer
 * from several threads.
 */
#include "orel/base/logging.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace orel {
namespace base {
namespace {

TEST(LogSeverityTest, NamesAndConsoleLevels) {
  // The values 5 and -1 name no severity and must reach the default branches.
  struct Case {
    LogSeverity severity;
    const char* name;
    int console_level;
  } cases[] = {
      {kInfo, "INFO", 1},      {kWarning, "WARNING", 2}, {kError, "ERROR", 3},
      {kFatal, "FATAL", 3},    {kDFatal, "DFATAL", 3},   {5, "<Unknown severity>", 3},
      {-1, "<Unknown severity>", 3},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(GetSeverityName(c.severity), c.name);
    EXPECT_EQ(GetConsoleLevel(c.severity), c.console_level) << c.name;
  }
}

TEST(LoggingTest, CheckMessage) {
  // The trailing space is part of the text: whatever is streamed after a check follows it
  // directly.
  EXPECT_EQ(BuildCheckMessage("CHECK", "x > 0"), "CHECK failed: expression='x > 0' ");
}

TEST(LoggingTest, NullLoggerPrintsNothing) {
  corvane::testing::LogCapture capture;
  ::testing::internal::CaptureStderr();
  // No kFatal here, because a null logger would still run the break handler.
  OREL_LOG(kError) << "discarded " << 42;
  OREL_LOG(kInfo) << "discarded too";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(capture.Records().empty());
}

TEST(LoggingTest, RecordReachesTheConsoleSinkAndStandardError) {
  corvane::testing::LogCapture capture;
  ::testing::internal::CaptureStderr();
  { LogMessage("dir/file.cc", 12, kWarning).GetStream() << "careful"; }
  // The temporary message died at the end of its statement, so its record is already written.
  // Standard error adds the severity name and a newline; the captured text has neither.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "WARNING [dir/file.cc:12] careful\n");
  auto records = capture.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, "[dir/file.cc:12] careful");
}

TEST(LoggingTest, SingletonsAreSharedAcrossThreads) {
  port::LogEntryWriter* seen[4] = {};
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, and the joins below come before the slots are read.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = GetLogEntryWriter(); });
  for (auto& t : threads) t.join();
  for (auto* writer : seen) EXPECT_EQ(writer, GetLogEntryWriter());
}

}  // namespace
}  // namespace base
}  // namespace orel
