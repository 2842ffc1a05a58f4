/*
 * Drives the selector directly with hand-made touch samples, with no tool around it. Each test
 * feeds downs, moves and lifts into a scene holding a thin bar and a small square at the origin,
 * then checks both the returned capture result and the stored selection. The two are checked
 * separately because they can differ: an ignored sample answers kNone while an earlier pick stays
 * in place.
 */
#include "engine/realtime/pusher_selector.h"

#include <vector>

#include "gtest/gtest.h"
#include "test_support/tool_scene.h"

namespace corvane {
namespace {

using input::CaptureResult;
using input::InputType;

constexpr uint32_t kDown = input::InContact | input::TDown;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;

class PusherSelectorTest : public ::testing::Test {
 protected:
  PusherSelectorTest() : selector_(scene_.graph) {
    // A long thin element between x 10 and 11, far from the origin's neighbourhood, and
    // one at the origin that a band starting there would find.
    bar_ = scene_.Add("bar", rect(10, -5, 11, 5));
    origin_ = scene_.Add("origin", rect(-0.5f, -0.5f, 0.5f, 0.5f));
  }

  CaptureResult Feed(const InputData& data) { return selector_.OnInput(data, scene_.camera); }
  // The last argument is the number of pointers down as of this sample, which the selector uses to
  // choose between the lone finger and the band.
  InputData Touch(uint32_t id, uint32_t flags, glm::vec2 pos, int32_t down) {
    return scene_.Sample(id, flags, pos, 0.0, InputType::Touch, id == 1, down);
  }

  testing::ToolScene scene_;
  PusherSelector selector_;
  ElementId bar_, origin_;
};

TEST_F(PusherSelectorTest, OneFingerOnAnElementSelectsIt) {
  EXPECT_EQ(Feed(Touch(1, kDown, {10.5f, 0}, 1)), CaptureResult::kCapture);
  EXPECT_TRUE(selector_.HasSelection());
  EXPECT_EQ(selector_.GetSelection(), std::vector<ElementId>{bar_});
}

TEST_F(PusherSelectorTest, SecondFingerSelectsAcrossTheBandFromTheFirst) {
  // x 7 is 3 units short of the bar's edge at 10, so this down misses and its position is
  // remembered.
  EXPECT_EQ(Feed(Touch(1, kDown, {7, 0}, 1)), CaptureResult::kNone);
  EXPECT_FALSE(selector_.HasSelection());
  // A move does not shift the remembered point: the band still starts at x 7, not 7.2.
  EXPECT_EQ(Feed(Touch(1, kMove, {7.2f, 0}, 1)), CaptureResult::kNone);
  // The band from x 7 to x 14 crosses the bar at 10 to 11, although neither finger touches it.
  EXPECT_EQ(Feed(Touch(2, kDown, {14, 0}, 2)), CaptureResult::kCapture);
  EXPECT_EQ(selector_.GetSelection(), std::vector<ElementId>{bar_});
}

TEST_F(PusherSelectorTest, ThirdPointerAndSamplesWithoutDownChangeNothing) {
  Feed(Touch(1, kDown, {10.5f, 0}, 1));
  // With three pointers down the selector returns before any query, so this miss at (30, 30)
  // cannot clear the pick.
  EXPECT_EQ(Feed(Touch(3, kDown, {30, 30}, 3)), CaptureResult::kNone);
  EXPECT_EQ(Feed(Touch(1, kMove, {30, 30}, 1)), CaptureResult::kNone);
  EXPECT_EQ(selector_.GetSelection(), std::vector<ElementId>{bar_});
}

TEST_F(PusherSelectorTest, MissingDownClearsAndCancelResets) {
  Feed(Touch(1, kDown, {10.5f, 0}, 1));
  // The lift leaves the bar selected; it is the next down, on empty space, that clears it.
  Feed(Touch(1, kUp, {10.5f, 0}, 0));
  EXPECT_EQ(Feed(Touch(1, kDown, {20, 20}, 1)), CaptureResult::kNone);
  EXPECT_FALSE(selector_.HasSelection());
  EXPECT_TRUE(selector_.GetSelection().empty());

  Feed(Touch(1, kUp, {20, 20}, 0));
  Feed(Touch(1, kDown, {10.5f, 0}, 1));
  // The sample carries both the lift and the cancel. Cancel is tested first, hence kRefuse.
  EXPECT_EQ(Feed(Touch(1, kUp | input::Cancel, {10.5f, 0}, 0)), CaptureResult::kRefuse);
  EXPECT_FALSE(selector_.HasSelection());
}

TEST_F(PusherSelectorTest, FilterRejectedElementsAreNeverSelected) {
  // Covers the middle of the bar, so the down at (10.5, 0) lies on both elements and the filter
  // decides between them.
  const ElementId upper = scene_.Add("upper", rect(10, -1, 11, 1));
  selector_.filter_ = [upper](const ElementId& id) { return id != upper; };
  Feed(Touch(1, kDown, {10.5f, 0}, 1));
  EXPECT_EQ(selector_.GetSelection(), std::vector<ElementId>{bar_});
  selector_.filter_ = [](const ElementId&) { return false; };
  Feed(Touch(1, kUp, {10.5f, 0}, 0));
  EXPECT_EQ(Feed(Touch(1, kDown, {10.5f, 0}, 1)), CaptureResult::kNone);
  EXPECT_FALSE(selector_.HasSelection());
}

// Without a known first finger position the band is never queried from the origin.
TEST_F(PusherSelectorTest, SecondFingerWithoutAKnownFirstPositionSelectsNothing) {
  struct Case {
    const char* name;
    std::vector<InputData> before;
    bool owner_resets;
  };
  // The second finger goes down at (3, 0): a band from the origin would hit `origin_`.
  const std::vector<Case> cases = {
      {"first down never seen", {}, false},
      {"first finger reset by the owner", {Touch(1, kDown, {20, 20}, 1)}, true},
      {"first finger lifted", {Touch(1, kDown, {20, 20}, 1), Touch(1, kUp, {20, 20}, 0)}, false},
      {"an earlier band found nothing",
       {Touch(1, kDown, {20, 20}, 1), Touch(3, kDown, {40, 40}, 2), Touch(3, kUp, {40, 40}, 1)},
       false},
  };
  // The cases share one selector, so each has to start from a reset.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selector_.Reset();
    for (const InputData& d : c.before) Feed(d);
    if (c.owner_resets) selector_.Reset();
    // x 3 is well outside the square, which ends at 0.5, so only a band begun at the reset value
    // (0, 0) could reach it.
    EXPECT_EQ(Feed(Touch(2, kDown, {3, 0}, 2)), CaptureResult::kNone);
    EXPECT_FALSE(selector_.HasSelection());
  }
  // With the first finger's position known the same second finger finds what lies
  // across the band.
  selector_.Reset();
  Feed(Touch(1, kDown, {-3, 0}, 1));
  EXPECT_EQ(Feed(Touch(2, kDown, {3, 0}, 2)), CaptureResult::kCapture);
  EXPECT_EQ(selector_.GetSelection(), std::vector<ElementId>{origin_});
}

TEST_F(PusherSelectorTest, SecondFingerKeepsASelectionMadeByTheFirst) {
  // Finding the bar leaves the first position unknown, so the second finger at (3, 0) queries
  // nothing and kCapture reflects the pick already held.
  Feed(Touch(1, kDown, {10.5f, 0}, 1));
  EXPECT_EQ(Feed(Touch(2, kDown, {3, 0}, 2)), CaptureResult::kCapture);
  EXPECT_EQ(selector_.GetSelection(), std::vector<ElementId>{bar_});
}

}  // namespace
}  // namespace corvane
