#include "engine/realtime/rect_selector.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/tool_services.h"

namespace corvane {
namespace {

using input::CaptureResult;
using input::InputType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kDown = input::InContact | input::TDown;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;

// On the test camera a world unit is a centimetre and one dp is one pixel, one world
// unit.
class RectSelectorTest : public ::testing::Test {
 protected:
  RectSelectorTest() {
    low_ = services_.Add("low", rect(0, 0, 2, 2));
    high_ = services_.Add("high", rect(1, 1, 3, 3));
    far_ = services_.Add("far", rect(20, 20, 21, 21));
  }

  std::unique_ptr<RectSelector> Make(bool top_on_tap) {
    return std::make_unique<RectSelector>(*services_.registry, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f),
                                          top_on_tap);
  }
  CaptureResult Feed(RectSelector* s, uint32_t id, uint32_t flags, glm::vec2 pos, double t,
                     bool primary = true, int32_t down = -1) {
    return s->OnInput(services_.Sample(id, flags, pos, t, InputType::Pen, primary, down),
                      services_.camera);
  }
  // A drag of pointer 1 from `a` to `b`, lifted at `b`.
  void Drag(RectSelector* s, glm::vec2 a, glm::vec2 b, double t = 0) {
    Feed(s, 1, kDown, a, t);
    Feed(s, 1, kMove, b, t + 0.1);
    Feed(s, 1, kUp, b, t + 0.2);
  }
  void Tap(RectSelector* s, glm::vec2 p, double t = 0) {
    Feed(s, 1, kDown, p, t);
    Feed(s, 1, kUp, p, t + 0.1);
  }

  testing::ToolServices services_;
  ElementId low_, high_, far_;
};

TEST_F(RectSelectorTest, RubberBandCoversTheDraggedRectangleWithItsBorderInside) {
  auto selector = Make(false);
  EXPECT_EQ(Feed(selector.get(), 1, kDown, {10, 10}, 0), CaptureResult::kCapture);
  EXPECT_TRUE(selector->shape().IsVisible());
  EXPECT_EQ(Feed(selector.get(), 1, kMove, {4, 6}, 0.1), CaptureResult::kCapture);
  // The band of one dp (one unit here) lies inside x 4..10, y 6..10.
  const Shape& shape = selector->shape();
  EXPECT_EQ(shape.border_size(), glm::vec2(1, 1));
  EXPECT_EQ(shape.position(), glm::vec2(7, 8));
  EXPECT_EQ(shape.size(), glm::vec2(4, 2));
  EXPECT_TRUE(selector->dragging());
  EXPECT_FALSE(selector->HasSelection());
  // Drawing goes through the drawer without trouble (fake GL).
  selector->Draw(services_.camera, 0);
}

TEST_F(RectSelectorTest, DragSelectsEveryElementItTouchesInZOrder) {
  auto selector = Make(false);
  Drag(selector.get(), {-1, -1}, {1.5f, 1.5f});
  EXPECT_THAT(selector->GetSelection(), ElementsAre(low_, high_));
  EXPECT_FALSE(selector->shape().IsVisible());
  EXPECT_FALSE(selector->dragging());

  // Touching an outline's edge selects it; a rectangle that misses everything selects
  // nothing.
  Drag(selector.get(), {3, 3}, {10, 10}, 1);
  EXPECT_THAT(selector->GetSelection(), ElementsAre(high_));
  Drag(selector.get(), {5, 5}, {15, 15}, 2);
  EXPECT_FALSE(selector->HasSelection());
}

TEST_F(RectSelectorTest, TapSelectsAFingertipSquareOrItsTopmostElement) {
  auto all = Make(false);
  Tap(all.get(), {1.5f, 1.5f});
  EXPECT_THAT(all->GetSelection(), ElementsAre(low_, high_));
  auto top = Make(true);
  Tap(top.get(), {1.5f, 1.5f});
  EXPECT_THAT(top->GetSelection(), ElementsAre(high_));
  // A pen tap's square has side 0.3: at (3.2, 3.2) it misses high's corner at (3, 3).
  Tap(top.get(), {3.2f, 3.2f}, 1);
  EXPECT_FALSE(top->HasSelection());
  Tap(top.get(), {3.1f, 3.1f}, 2);
  EXPECT_THAT(top->GetSelection(), ElementsAre(high_));
}

TEST_F(RectSelectorTest, CancelMidDragHidesTheBandAndRefuses) {
  auto selector = Make(false);
  Drag(selector.get(), {-1, -1}, {1.5f, 1.5f});
  ASSERT_TRUE(selector->HasSelection());
  Feed(selector.get(), 1, kDown, {0, 0}, 1);
  // The new drag's first sample already empties the old selection.
  EXPECT_FALSE(selector->HasSelection());
  Feed(selector.get(), 1, kMove, {5, 5}, 1.1);
  EXPECT_EQ(Feed(selector.get(), 1, kUp | input::Cancel, {5, 5}, 1.2), CaptureResult::kRefuse);
  EXPECT_FALSE(selector->shape().IsVisible());
  EXPECT_FALSE(selector->dragging());
  EXPECT_FALSE(selector->HasSelection());
}

TEST_F(RectSelectorTest, SecondFingerNeitherMovesTheBandNorEndsTheDragUnlessTapped) {
  auto selector = Make(false);
  Feed(selector.get(), 1, kDown, {-1, -1}, 0);
  Feed(selector.get(), 1, kMove, {0.5f, 0.5f}, 0.1);
  const glm::vec2 position = selector->shape().position();
  // A second finger that drags and lifts while the first stays down.
  Feed(selector.get(), 2, kDown, {30, 30}, 0.2, false, 2);
  Feed(selector.get(), 2, kMove, {40, 40}, 0.3, false, 2);
  EXPECT_EQ(selector->shape().position(), position);
  Feed(selector.get(), 2, kUp, {40, 40}, 0.4, false, 1);
  EXPECT_TRUE(selector->dragging());
  EXPECT_FALSE(selector->HasSelection());
  // A quick tap of a second finger ends the selection with the rectangle from the drag
  // start to the tap.
  Feed(selector.get(), 3, kDown, {2.5f, 2.5f}, 0.5, false, 2);
  Feed(selector.get(), 3, kUp, {2.5f, 2.5f}, 0.55, false, 1);
  EXPECT_THAT(selector->GetSelection(), ElementsAre(low_, high_));
  EXPECT_FALSE(selector->dragging());
}

TEST_F(RectSelectorTest, ResetDropsSelectionAndBand) {
  auto selector = Make(false);
  Feed(selector.get(), 1, kDown, {-1, -1}, 0);
  Feed(selector.get(), 1, kMove, {2, 2}, 0.1);
  selector->Reset();
  EXPECT_FALSE(selector->shape().IsVisible());
  EXPECT_FALSE(selector->dragging());
  selector->SelectInRect(InputType::Touch, rect(20.5f, 20.5f, 20.5f, 20.5f), services_.camera,
                         false);
  EXPECT_THAT(selector->GetSelection(), ElementsAre(far_));
}

}  // namespace
}  // namespace corvane
