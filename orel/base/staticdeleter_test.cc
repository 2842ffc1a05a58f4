/*
 * Checks the singleton registry: what it registers first, how it settles a race between creators,
 * and the order in which it destroys things at exit. The exit test runs in a child process and
 * reads the order from the log lines that dying objects print, which also shows that logging
 * outlives them.
 */
#include "orel/base/staticdeleter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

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
  // These two calls make sure both singletons are registered, whichever tests ran before. With the
  // two logging entries that gives the minimum of four.
  AllocationManager::GetInstance();
  Allocatable::GetHelper();
  auto names = StaticDeleterDeleter::GetInstance()->GetDeleterNames();
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "port::LogEntryWriter*");
  EXPECT_EQ(names[1], "std::function<void()>*");
  EXPECT_THAT(names, ::testing::Contains("AllocationManager*"));
  EXPECT_THAT(names, ::testing::Contains("ThreadLocalObject<Helper>*"));
}

struct Racer {
  static std::atomic<int> made;
  static std::atomic<int> destroyed;
  Racer() { ++made; }
  ~Racer() { ++destroyed; }
};
std::atomic<int> Racer::made{0};
std::atomic<int> Racer::destroyed{0};
std::atomic<Racer*> g_racer{nullptr};

TEST(StaticDeleterTest, RacingCreatorsPublishOneObjectAndDestroyTheOthers) {
  constexpr int kThreads = 4;
  // Every thread builds its own object before any is published.
  std::atomic<int> building{0};
  // A thread gets here only after finding the slot empty, and none leaves until all four have
  // arrived. So all four build a Racer and compete to publish it.
  auto make = [&building] {
    ++building;
    while (building.load() < kThreads) std::this_thread::yield();
    return new Racer;
  };
  std::vector<Racer*> seen(kThreads);
  std::vector<std::thread> threads;
  for (auto& slot : seen) {
    threads.emplace_back(
        [&slot, &make] { slot = GetOrCreateStaticInstance(&g_racer, "Racer*", make); });
  }
  for (auto& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (Racer* r : seen) EXPECT_EQ(r, seen[0]);
  EXPECT_EQ(g_racer.load(), seen[0]);
  EXPECT_EQ(Racer::made.load(), kThreads);
  // The three losers delete their own objects; the published one lives on in the registry.
  EXPECT_EQ(Racer::destroyed.load(), kThreads - 1);
  auto names = StaticDeleterDeleter::GetInstance()->GetDeleterNames();
  // Only the winner of the exchange registers, so the name appears once.
  EXPECT_EQ(std::count(names.begin(), names.end(), "Racer*"), 1);
}

// "second" was registered last and so goes first. Each message is expected twice, from the console
// sink and then as an ERROR line.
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
