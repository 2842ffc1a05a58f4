/*
 * Checks that the recording listener, the fake platform and the fake clock report back what they
 * were told. Calls go in through the dispatch or the interface the engine side uses, and the
 * results are mostly read from the concrete fake.
 */
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/types/event_dispatch.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_clock.h"
#include "test_support/fake_platform.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace testing {
namespace {

using ::testing::ElementsAre;

TEST(RecordingEngineListenerTest, RecordsEveryOperationInOrderThroughADispatch) {
  auto dispatch = std::make_shared<EventDispatch<IEngineListener>>();
  // Both listeners append to this one log, so each Send leaves two equal entries next to each
  // other.
  std::vector<std::string> shared_log;
  RecordingEngineListener first(&shared_log), second(&shared_log);
  first.RegisterOnDispatch(dispatch);
  second.RegisterOnDispatch(dispatch);

  proto::ToolEvent event;
  event.mutable_selection_state()->set_has_selection(true);
  // The largest 64-bit value shows that the last argument stays unsigned: treated as signed it
  // would be logged as -1.
  dispatch->Send(&IEngineListener::ImageExportComplete, 2, 1,
                 std::vector<uint8_t>(8, 0xff), uint64_t{18446744073709551615u});
  dispatch->Send(&IEngineListener::ToolEventEmitted, event);
  dispatch->Send(&IEngineListener::SequencePointReached, -4);
  dispatch->Send(&IEngineListener::UndoRedoStateChanged, true, false);
  dispatch->Send(&IEngineListener::FlagChanged, 9, true);

  EXPECT_THAT(first.log(),
              ElementsAre("ImageExportComplete(2, 1, 8 bytes, 18446744073709551615)",
                          "ImageExportComplete(2, 1, 8 bytes, 18446744073709551615)",
                          "ToolEventEmitted", "ToolEventEmitted", "SequencePointReached(-4)",
                          "SequencePointReached(-4)", "UndoRedoStateChanged(1, 0)",
                          "UndoRedoStateChanged(1, 0)", "FlagChanged(9, 1)",
                          "FlagChanged(9, 1)"));
  // Tool events are kept per listener, unlike the log: two entries there, one event here. ASSERT
  // stops the test before the next line indexes an empty vector.
  ASSERT_EQ(second.tool_events().size(), 1u);
  EXPECT_TRUE(second.tool_events()[0].selection_state().has_selection());
}

TEST(FakePlatformTest, RecordsRatesImageRequestsAndScreenBindings) {
  FakePlatform platform("Tolm/MSAA");
  IPlatform& host = platform;
  host.SetTargetFPS(30);
  host.SetTargetFPS(0);
  host.BindScreen();
  host.RequestImage("sticker://a");
  EXPECT_EQ(host.GetTargetFPS(), 0u);
  EXPECT_EQ(host.GetPlatformId(), "Tolm/MSAA");
  // The getter answers with the latest rate, while the history keeps both, zero included.
  EXPECT_THAT(platform.sent_rates(), ElementsAre(30u, 0u));
  EXPECT_EQ(platform.bind_screen_count(), 1);
  EXPECT_THAT(platform.requested_images(), ElementsAre("sticker://a"));
}

TEST(FakeClockTest, MovesOnlyWhenTold) {
  FakeClock clock;
  WallClockInterface& time = clock;
  EXPECT_EQ(time.CurrentTime(), 4294967296.0);
  clock.Advance(0.5);
  // Exact comparison works because a double holds 2^32 + 0.5 without rounding; a float would lose
  // the half.
  EXPECT_EQ(time.CurrentTime(), 4294967296.5);
  // Time may also be set backwards.
  clock.SetTime(3.0);
  EXPECT_EQ(time.CurrentTime(), 3.0);
}

}  // namespace
}  // namespace testing
}  // namespace corvane
