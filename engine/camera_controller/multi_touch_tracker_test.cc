#include "engine/camera_controller/multi_touch_tracker.h"

#include <cmath>
#include <vector>

#include "engine/camera/camera.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

using input::CaptureResult;

constexpr uint32_t kDown = input::InContact | input::TDown;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;
constexpr float kPi = 3.14159265f;

InputData Sample(uint32_t id, uint32_t flags, glm::vec2 screen, double time) {
  InputData data;
  data.type = input::InputType::Touch;
  data.id = id;
  data.flags = flags;
  data.screen_pos = screen;
  data.time = time;
  return data;
}

// The camera is zoomed to 2 pixels per world unit with the world origin at the screen's
// centre, so that screen and world units cannot be mixed up unnoticed.
class MultiTouchTrackerTest : public ::testing::Test {
 protected:
  MultiTouchTrackerTest() { camera_.Scale(2, glm::vec2(0, 0)); }

  CaptureResult Feed(uint32_t id, uint32_t flags, glm::vec2 screen, double time) {
    return tracker_.OnInput(Sample(id, flags, screen, time), camera_);
  }

  // The step of the last sample; `reported` tells whether the tracker gave one.
  TouchTransform Step(bool* reported) const {
    TouchTransform t;
    t.scale = -7;  // Left alone when nothing is reported.
    *reported = tracker_.GetTransform(&t);
    return t;
  }

  Camera camera_;
  MultiTouchTracker tracker_;
};

TEST_F(MultiTouchTrackerTest, CameraIsZoomed) {
  ASSERT_EQ(camera_.ConvertPoint({500, 500}, CoordType::kScreenPosition,
                                 CoordType::kWorldPosition),
            glm::vec2(0, 0));
  ASSERT_EQ(camera_.ConvertPoint({10, 10}, CoordType::kScreenDistance,
                                 CoordType::kWorldDistance),
            glm::vec2(5, 5));
}

TEST_F(MultiTouchTrackerTest, SecondPointerMustLandWithinTheWindow) {
  // The window is the single-precision value of 0.3 s, compared in double precision:
  // a delay of exactly 0.3 (0.29999999999999998) still falls inside it.
  struct Case {
    double delay;
    bool active;
  } cases[] = {{0.0, true},        {0.29, true},        {0.3, true},
               {0.30000001, true}, {0.3000000119209291, false}, {0.3000001, false},
               {0.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    tracker_.Reset();
    const double t0 = 1000.25;
    EXPECT_EQ(Feed(1, kDown, {400, 500}, t0), CaptureResult::kNone);
    const CaptureResult joined = Feed(2, kDown, {600, 500}, t0 + c.delay);
    EXPECT_EQ(joined, c.active ? CaptureResult::kCapture : CaptureResult::kNone);
    EXPECT_EQ(tracker_.active(), c.active);
    // The joining sample re-bases: no step of its own.
    bool reported = true;
    Step(&reported);
    EXPECT_FALSE(reported);

    // Moving on never activates a late pair.
    EXPECT_EQ(Feed(2, kMove, {640, 500}, t0 + c.delay + 0.01),
              c.active ? CaptureResult::kCapture : CaptureResult::kNone);
    const TouchTransform t = Step(&reported);
    EXPECT_EQ(reported, c.active);
    if (c.active) {
      EXPECT_EQ(t.translation, glm::vec2(10, 0));  // 20 px centroid move at zoom 2.
      EXPECT_FLOAT_EQ(t.scale, 240.0f / 200.0f);
    }
  }
}

TEST_F(MultiTouchTrackerTest, LatePairStaysInactiveUntilEveryPointerIsUp) {
  Feed(1, kDown, {400, 500}, 10.0);
  Feed(2, kDown, {600, 500}, 10.5);
  ASSERT_FALSE(tracker_.active());
  // A third finger joins while finger 2 is still down: the window still counts from
  // finger 1, and finger 3 takes finger 1's place only by promotion, which never
  // activates.
  Feed(1, kUp, {400, 500}, 10.6);
  EXPECT_EQ(tracker_.gesture_ids(), (std::set<uint32_t>{2}));
  EXPECT_EQ(Feed(3, kDown, {300, 500}, 10.61), CaptureResult::kNone);
  EXPECT_FALSE(tracker_.active());
  Feed(2, kUp, {600, 500}, 10.7);
  Feed(3, kUp, {300, 500}, 10.7);
  EXPECT_EQ(tracker_.PointerCount(), 0u);
  // A fresh contact sequence can start a gesture again.
  Feed(1, kDown, {400, 500}, 20.0);
  EXPECT_EQ(Feed(2, kDown, {600, 500}, 20.1), CaptureResult::kCapture);
}

TEST_F(MultiTouchTrackerTest, OneFingerModePansWithTheFirstPointer) {
  tracker_.set_one_finger_mode(true);
  EXPECT_EQ(Feed(5, kDown, {500, 500}, 1.0), CaptureResult::kCapture);
  bool reported = true;
  Step(&reported);
  EXPECT_FALSE(reported);

  EXPECT_EQ(Feed(5, kMove, {510, 520}, 1.01), CaptureResult::kCapture);
  TouchTransform t = Step(&reported);
  ASSERT_TRUE(reported);
  EXPECT_EQ(t.translation, glm::vec2(5, 10));
  EXPECT_EQ(t.pivot, glm::vec2(5, 10));
  EXPECT_EQ(t.scale, 1);
  EXPECT_EQ(t.rotation, 0);

  // Steps are relative to the previous sample.
  Feed(5, kMove, {506, 520}, 1.02);
  t = Step(&reported);
  ASSERT_TRUE(reported);
  EXPECT_EQ(t.translation, glm::vec2(-2, 0));

  // A still sample reports nothing.
  Feed(5, kMove, {506, 520}, 1.03);
  Step(&reported);
  EXPECT_FALSE(reported);

  // Lifting the last pointer clears everything but the mode.
  EXPECT_EQ(Feed(5, kUp, {506, 520}, 1.04), CaptureResult::kNone);
  EXPECT_FALSE(tracker_.active());
  EXPECT_EQ(tracker_.PointerCount(), 0u);
  EXPECT_TRUE(tracker_.gesture_ids().empty());
  EXPECT_TRUE(tracker_.one_finger_mode());
}

TEST_F(MultiTouchTrackerTest, SinglePointerWithoutOneFingerModeNeverActivates) {
  EXPECT_EQ(Feed(1, kDown, {500, 500}, 1.0), CaptureResult::kNone);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(Feed(1, kMove, {500.0f + 10 * i, 500}, 1.0 + 0.01 * i), CaptureResult::kNone);
    bool reported = true;
    Step(&reported);
    EXPECT_FALSE(reported);
  }
}

TEST_F(MultiTouchTrackerTest, PinchScaleAndTurnNeedFingersMoreThan30PixelsApart) {
  struct Case {
    const char* name;
    glm::vec2 a0, b0;  // Finger 1 and 2 before the step (screen).
    glm::vec2 b1;      // Finger 2 after the step; finger 1 stays.
    float scale;
    float rotation;
  } cases[] = {
      {"spread", {400, 500}, {600, 500}, {700, 500}, 1.5f, 0},
      {"squeeze", {400, 500}, {600, 500}, {500, 500}, 0.5f, 0},
      {"turn left", {400, 500}, {600, 500}, {600, 700}, std::sqrt(2.0f), kPi / 4},
      {"turn right", {400, 500}, {600, 500}, {600, 300}, std::sqrt(2.0f), -kPi / 4},
      {"flip over", {400, 500}, {600, 500}, {200, 500}, 1.0f, -kPi},
      {"30 px before", {400, 500}, {430, 500}, {500, 500}, 1, 0},
      {"30 px after", {400, 500}, {500, 500}, {430, 500}, 1, 0},
      {"just over 30 px", {400, 500}, {431, 500}, {462, 500}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tracker_.Reset();
    Feed(1, kDown, c.a0, 1.0);
    Feed(2, kDown, c.b0, 1.1);
    ASSERT_TRUE(tracker_.active());
    Feed(2, kMove, c.b1, 1.2);
    bool reported = false;
    const TouchTransform t = Step(&reported);
    ASSERT_TRUE(reported);
    EXPECT_NEAR(t.scale, c.scale, 1e-5);
    EXPECT_NEAR(t.rotation, c.rotation, 1e-5);
    const glm::vec2 centroid_move = (c.b1 - c.b0) * 0.5f;
    EXPECT_EQ(t.translation, centroid_move * 0.5f);  // Zoom 2.
    EXPECT_EQ(t.pivot, camera_.ConvertPoint((c.a0 + c.b1) * 0.5f, CoordType::kScreenPosition,
                                            CoordType::kWorldPosition));
  }
}

TEST_F(MultiTouchTrackerTest, StepWithAStillCentroidIsNotReported) {
  Feed(1, kDown, {400, 500}, 1.0);
  Feed(2, kDown, {600, 500}, 1.1);
  Feed(1, kMove, {350, 500}, 1.2);
  bool reported = false;
  Step(&reported);
  ASSERT_TRUE(reported);
  // A gesture pointer reporting the same place again: active, captured, no step.
  EXPECT_EQ(Feed(1, kMove, {350, 500}, 1.3), CaptureResult::kCapture);
  Step(&reported);
  EXPECT_FALSE(reported);
}

TEST_F(MultiTouchTrackerTest, ThirdPointerIsPromotedWithoutAJump) {
  Feed(1, kDown, {400, 500}, 1.0);
  Feed(2, kDown, {600, 500}, 1.1);
  EXPECT_EQ(Feed(3, kDown, {900, 900}, 1.2), CaptureResult::kCapture);
  EXPECT_EQ(tracker_.gesture_ids(), (std::set<uint32_t>{1, 2}));
  EXPECT_EQ(tracker_.PointerCount(), 3u);
  // The waiting pointer does not drive the gesture.
  Feed(3, kMove, {950, 950}, 1.25);
  bool reported = true;
  Step(&reported);
  EXPECT_FALSE(reported);

  // Lifting a gesture pointer promotes the waiting one; that sample has no step.
  EXPECT_EQ(Feed(1, kUp, {400, 500}, 1.3), CaptureResult::kCapture);
  EXPECT_EQ(tracker_.gesture_ids(), (std::set<uint32_t>{2, 3}));
  Step(&reported);
  EXPECT_FALSE(reported);

  // The next step is measured from the re-based pair (2, 3), not from (1, 2).
  Feed(3, kMove, {970, 950}, 1.4);
  const TouchTransform t = Step(&reported);
  ASSERT_TRUE(reported);
  EXPECT_EQ(t.translation, glm::vec2(5, 0));  // Half of 20 px, at zoom 2.
  const float before = glm::length(glm::vec2(950, 950) - glm::vec2(600, 500));
  const float after = glm::length(glm::vec2(970, 950) - glm::vec2(600, 500));
  EXPECT_FLOAT_EQ(t.scale, after / before);
}

TEST_F(MultiTouchTrackerTest, GestureGoesOnAsAPanWithOneFingerLeft) {
  Feed(1, kDown, {400, 500}, 1.0);
  Feed(2, kDown, {600, 500}, 1.1);
  EXPECT_EQ(Feed(2, kUp, {600, 500}, 1.2), CaptureResult::kCapture);
  EXPECT_TRUE(tracker_.active());
  Feed(1, kMove, {380, 540}, 1.3);
  bool reported = false;
  const TouchTransform t = Step(&reported);
  ASSERT_TRUE(reported);
  EXPECT_EQ(t.translation, glm::vec2(-10, 20));
  EXPECT_EQ(t.scale, 1);
  EXPECT_EQ(t.rotation, 0);
  // A finger landing now joins the gesture ids but cannot re-test the window; the gesture
  // is active anyway and its first sample re-bases.
  Feed(4, kDown, {580, 540}, 5.0);
  EXPECT_EQ(tracker_.gesture_ids(), (std::set<uint32_t>{1, 4}));
  Step(&reported);
  EXPECT_FALSE(reported);
}

TEST_F(MultiTouchTrackerTest, ReleaseOfAnUnknownPointerChangesNothing) {
  Feed(1, kDown, {400, 500}, 1.0);
  Feed(2, kDown, {600, 500}, 1.1);
  Feed(2, kMove, {620, 500}, 1.2);
  bool reported = false;
  Step(&reported);
  ASSERT_TRUE(reported);
  EXPECT_EQ(Feed(9, kUp, {0, 0}, 1.3), CaptureResult::kCapture);
  Step(&reported);
  EXPECT_FALSE(reported);  // The step is the identity.
  EXPECT_EQ(tracker_.gesture_ids(), (std::set<uint32_t>{1, 2}));
  EXPECT_EQ(tracker_.PointerCount(), 2u);
  // And the pair goes on from where it was.
  Feed(1, kMove, {410, 500}, 1.4);
  const TouchTransform t = Step(&reported);
  ASSERT_TRUE(reported);
  EXPECT_EQ(t.translation, glm::vec2(2.5f, 0));
}

TEST_F(MultiTouchTrackerTest, ResetKeepsOnlyTheOneFingerMode) {
  tracker_.set_one_finger_mode(true);
  Feed(1, kDown, {400, 500}, 1.0);
  Feed(1, kMove, {410, 500}, 1.1);
  tracker_.Reset();
  EXPECT_TRUE(tracker_.one_finger_mode());
  EXPECT_FALSE(tracker_.active());
  EXPECT_EQ(tracker_.PointerCount(), 0u);
  bool reported = true;
  Step(&reported);
  EXPECT_FALSE(reported);
  // A move of a pointer the tracker no longer knows counts as a new contact.
  EXPECT_EQ(Feed(1, kMove, {420, 500}, 1.2), CaptureResult::kCapture);
}

}  // namespace
}  // namespace corvane
