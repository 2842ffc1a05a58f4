/*
 * Checks the flag store through one shared text log: the flag listener and the engine listener
 * both append to it, so a single comparison covers the content and the order of the notifications.
 * The tests cover the initial values, page commands at and beyond the range limits, repeated
 * values, listener lifetime and the mapping between the two numberings. Where a number is refused,
 * a log capture checks the error text as well.
 */
#include "engine/settings/flags.h"

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace settings {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Writes "OnFlagChanged(flag, value)" into a log shared with the engine listener.
class LoggingFlagListener : public FlagListener {
 public:
  explicit LoggingFlagListener(std::vector<std::string>* log) : log_(log) {}
  void OnFlagChanged(Flag flag, bool value) override {
    log_->push_back("OnFlagChanged(" + std::to_string(static_cast<int>(flag)) + ", " +
                    (value ? "1" : "0") + ")");
    // Runs in the middle of the send, before the engine listener is told, so a test can look at
    // the flags at that moment.
    if (on_change) on_change();
  }
  std::function<void()> on_change;

 private:
  std::vector<std::string>* log_;
};

class FlagsTest : public ::testing::Test {
 protected:
  FlagsTest()
      : engine_listener_(std::make_shared<testing::RecordingEngineListener>(&log_)),
        flags_(engine_listener_),
        listener_(&log_) {
    // Needed for the "OnFlagChanged" entries; the engine listener is already wired in through the
    // constructor of `flags_`.
    flags_.AddListener(&listener_);
  }

  std::vector<bool> Values() const {
    std::vector<bool> values;
    for (int i = 0; i < 9; ++i) values.push_back(flags_.GetFlag(static_cast<Flag>(i)));
    return values;
  }

  // Declared first because both listeners hold its address: members are built in this order and
  // destroyed in reverse, so the log outlives its writers.
  std::vector<std::string> log_;
  std::shared_ptr<testing::RecordingEngineListener> engine_listener_;
  Flags flags_;
  LoggingFlagListener listener_;
};

TEST_F(FlagsTest, OnlyPanZoomIsOnAtFirst) {
  EXPECT_THAT(Values(), ElementsAre(false, true, false, false, false, false, false, false, false));
  // 9 and -1 lie just outside the stored numbers 0 to 8; the lookup finds no entry and yields
  // false.
  EXPECT_FALSE(flags_.GetFlag(static_cast<Flag>(9)));
  EXPECT_FALSE(flags_.GetFlag(static_cast<Flag>(-1)));
}

// Each row starts from fresh flags, so `values_after` is the initial state (only flag 1 on) with
// at most one change. Page number 9 becomes engine flag 8 and is reported back as 9; 0 and 10 are
// the nearest refused numbers.
TEST_F(FlagsTest, PageAssignments) {
  struct Case {
    int32_t which;
    bool value;
    std::vector<std::string> logged;
    std::vector<bool> values_after;
    bool refused;
  } cases[] = {
      {9, true, {"OnFlagChanged(8, 1)", "FlagChanged(9, 1)"},
       {false, true, false, false, false, false, false, false, true}, false},
      {1, true, {"OnFlagChanged(0, 1)", "FlagChanged(1, 1)"},
       {true, true, false, false, false, false, false, false, false}, false},
      {2, false, {"OnFlagChanged(1, 0)", "FlagChanged(2, 0)"},
       {false, false, false, false, false, false, false, false, false}, false},
      {2, true, {"OnFlagChanged(1, 1)", "FlagChanged(2, 1)"},
       {false, true, false, false, false, false, false, false, false}, false},
      {5, true, {"OnFlagChanged(4, 1)", "FlagChanged(5, 1)"},
       {false, true, false, false, true, false, false, false, false}, false},
      {0, true, {}, {false, true, false, false, false, false, false, false, false}, true},
      {10, true, {}, {false, true, false, false, false, false, false, false, false}, true},
      {-1, true, {}, {false, true, false, false, false, false, false, false, false}, true},
      {INT_MIN, false, {}, {false, true, false, false, false, false, false, false, false}, true},
      {INT_MAX, true, {}, {false, true, false, false, false, false, false, false, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    // A separate listener per row, writing into the fixture's log, which is therefore cleared
    // before the command is sent.
    auto engine_listener = std::make_shared<testing::RecordingEngineListener>(&log_);
    Flags flags(engine_listener);
    LoggingFlagListener listener(&log_);
    flags.AddListener(&listener);
    log_.clear();
    testing::LogCapture capture;
    flags.AssignFlag(c.which, c.value);
    EXPECT_THAT(log_, ElementsAreArray(c.logged));
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(flags.GetFlag(static_cast<Flag>(i)), c.values_after[i]) << "flag " << i;
    }
    if (c.refused) {
      auto records = capture.Records();
      // An assertion rather than an expectation, because the next checks index `records[0]`.
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].severity, orel::base::kError);
      // The 56 is the constant in flags.cc, not the position of the logging call; the two must
      // change together.
      EXPECT_THAT(records[0].text,
                  MatchesRegex("\\[.*flags\\.cc:56\\] Unknown flag sent to assignFlag"));
    } else {
      EXPECT_THAT(capture.Records(), IsEmpty());
    }
  }
}

TEST_F(FlagsTest, SettingTheSameValueNotifiesAgain) {
  flags_.SetFlag(Flag::kCropMode, true);
  flags_.SetFlag(Flag::kCropMode, true);
  // This flag is on from the start, so even the first set to true changes nothing and still
  // notifies both sides.
  flags_.SetFlag(Flag::kPanZoomEnabled, true);
  EXPECT_THAT(log_, ElementsAre("OnFlagChanged(7, 1)", "FlagChanged(8, 1)",
                                "OnFlagChanged(7, 1)", "FlagChanged(8, 1)",
                                "OnFlagChanged(1, 1)", "FlagChanged(2, 1)"));
}

TEST_F(FlagsTest, ListenersSeeTheStoredValuesAndLeaveWhenDestroyed) {
  std::vector<bool> seen;
  // Copies all the flags during the notification; the comparison below holds only if the value is
  // stored before the send.
  listener_.on_change = [&] { seen = Values(); };
  {
    // Lives only inside this block. The set inside it logs two "OnFlagChanged" entries, the one
    // after it a single entry, with no explicit removal in between.
    LoggingFlagListener second(&log_);
    flags_.AddListener(&second);
    flags_.SetFlag(Flag::kFlipY, true);
  }
  EXPECT_EQ(seen, Values());
  EXPECT_TRUE(seen[8]);
  EXPECT_THAT(log_, ElementsAre("OnFlagChanged(8, 1)", "OnFlagChanged(8, 1)",
                                "FlagChanged(9, 1)"));
  log_.clear();
  flags_.SetFlag(Flag::kFlipY, false);
  EXPECT_THAT(log_, ElementsAre("OnFlagChanged(8, 0)", "FlagChanged(9, 0)"));
}

TEST_F(FlagsTest, AnEngineFlagWithoutAPageNumberIsStoredAndReportedAsZero) {
  testing::LogCapture capture;
  // `SetFlag` has no range check, unlike `AssignFlag`: 12 is stored and sent to flag listeners as
  // 12, while the engine listener gets 0 from `ToMessageFlag`.
  flags_.SetFlag(static_cast<Flag>(12), true);
  EXPECT_TRUE(flags_.GetFlag(static_cast<Flag>(12)));
  EXPECT_THAT(log_, ElementsAre("OnFlagChanged(12, 1)", "FlagChanged(0, 1)"));
  auto records = capture.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_THAT(records[0].text, MatchesRegex("\\[.*flags\\.cc:93\\] Unknown flag in Flags::GetFlag"));
}

TEST(FlagNumbersTest, PageNumbersAreOneHigher) {
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Flags::ToMessageFlag(static_cast<Flag>(i)), i + 1);
  testing::LogCapture capture;
  // -1 and 9 are the nearest numbers on either side of the range 0 to 8; each gives 0 and logs one
  // error.
  EXPECT_EQ(Flags::ToMessageFlag(static_cast<Flag>(-1)), 0);
  EXPECT_EQ(Flags::ToMessageFlag(static_cast<Flag>(9)), 0);
  EXPECT_THAT(capture.Messages(orel::base::kError),
              ElementsAre("Unknown flag in Flags::GetFlag", "Unknown flag in Flags::GetFlag"));
}

}  // namespace
}  // namespace settings
}  // namespace corvane
