#include "orel/base/staticdeleter.h"

#include <cstdio>
#include <string>

#include "engine/util/dbg/log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/base/allocatable.h"
#include "orel/base/allocationmanager.h"

namespace orel {
namespace base {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

struct Noisy {
  explicit Noisy(std::string n) : name(std::move(n)) {}
  ~Noisy() { SLOG(corvane::kLogError, "destroying %s", name.c_str()); }
  std::string name;
};

// Echoes what reaches the consoles, so the output shows the log writer still alive.
class EchoSink : public port::ConsoleSink {
 public:
  void WriteToConsoles(LogSeverity, const std::string& text) override {
    fprintf(stderr, "console %s\n", text.c_str());
  }
};

TEST(StaticDeleterTest, LoggingSingletonsAreRegisteredFirst) {
  AllocationManager::GetInstance();
  Allocatable::GetHelper();
  auto names = StaticDeleterDeleter::GetInstance()->GetDeleterNames();
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "port::LogEntryWriter*");
  EXPECT_EQ(names[1], "std::function<void()>*");
  EXPECT_THAT(names, ::testing::Contains("AllocationManager*"));
  EXPECT_THAT(names, ::testing::Contains("ThreadLocalObject<Helper>*"));
}

TEST(StaticDeleterDeathTest, ExitDestroysInReverseOrderAndLoggingLast) {
  EXPECT_EXIT(
      {
        port::SetConsoleSink(new EchoSink);
        auto* registry = StaticDeleterDeleter::GetInstance();
        registry->AddStaticDeleter("first", new Noisy("first"));
        registry->AddStaticDeleter("second", new Noisy("second"));
        exit(3);
      },
      ::testing::ExitedWithCode(3),
      MatchesRegex("console \\[.*\\] destroying second\n"
                   "ERROR \\[.*\\] destroying second\n"
                   "console \\[.*\\] destroying first\n"
                   "ERROR \\[.*\\] destroying first\n"));
}

}  // namespace
}  // namespace base
}  // namespace orel
