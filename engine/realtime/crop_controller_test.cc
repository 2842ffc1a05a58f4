/*
 * Feeds pointer samples to a crop controller on fake services and checks the rectangle, limits,
 * drag state, highlight, camera views and page changes that result. The fixture sets the page; a
 * test may add an image, enters crop mode and then sends down, move and up samples. Page and image
 * are put in place first, because entering crop mode starts the rectangle from the page bounds.
 */
#include "engine/realtime/crop_controller.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/gl_managers/texture_manager.h"
#include "gtest/gtest.h"
#include "test_support/crop_testing.h"
#include "test_support/log_capture.h"
#include "test_support/tool_services.h"

namespace corvane {
namespace {

using input::CaptureResult;
using input::InputType;
using tools::CropDrag;

constexpr uint32_t kDown = input::TDown | input::InContact;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;
// Screen pixels (= world units here) in one centimetre at 160 pixels per inch.
constexpr float kCm = 160.0f / 2.54f;

void ExpectRect(const rect& actual, const rect& expected, float tolerance = 0.01f) {
  EXPECT_NEAR(actual.Left(), expected.Left(), tolerance) << actual.ToString();
  EXPECT_NEAR(actual.Bottom(), expected.Bottom(), tolerance) << actual.ToString();
  EXPECT_NEAR(actual.Right(), expected.Right(), tolerance) << actual.ToString();
  EXPECT_NEAR(actual.Top(), expected.Top(), tolerance) << actual.ToString();
}

// A 1000 x 1000 pixel view on which world units are pixels; the page is
// (200, 200)-(800, 800). GL is a fake: nothing is drawn here.
class CropControllerTest : public ::testing::Test {
 protected:
  CropControllerTest() : crop_(tool_services_.gl_resources) {
    crop_.page_bounds->SetBounds(rect(200, 200, 800, 800), SourceDetails::FromHost(0));
    // Setting the page above is a bounds change too. With the record cleared, the tests count just
    // what follows, such as the single change after two commits.
    crop_.page_listener->bounds_changes.clear();
  }

  // The tests call this before entering crop mode. A rectangle with area then becomes the
  // controller's limits; one without area makes it fall back to the page.
  void SetImage(const rect& bounds) {
    crop_.gl_resources->background_state->SetImage(*crop_.gl_resources->texture_manager,
                                                   TextureInfo("image"), bounds);
  }

  // Leaves and re-enters crop mode: the rectangle starts again from the page bounds.
  void Restart() {
    crop_.controller->SetEnabled(false);
    crop_.controller->SetEnabled(true);
  }

  CaptureResult Input(uint32_t flags, glm::vec2 pos, InputType type = InputType::Touch) {
    return crop_.controller->OnInput(crop_.Sample(flags, pos, type), *crop_.camera);
  }

  // Grabs at `from`, moves to `to` and lifts there; the crop rectangle after the move.
  rect Drag(glm::vec2 from, glm::vec2 to, InputType type = InputType::Mouse) {
    EXPECT_EQ(Input(kDown, from, type), CaptureResult::kCapture);
    EXPECT_EQ(Input(kMove, to, type), CaptureResult::kCapture);
    const rect result = crop_.controller->crop_rect();
    EXPECT_EQ(Input(kUp, to, type), CaptureResult::kCapture);
    EXPECT_EQ(crop_.controller->drag(), nullptr);
    return result;
  }

  // Must stay declared before crop_, whose constructor takes its GL resources: members are
  // initialised in declaration order.
  testing::ToolServices tool_services_;
  testing::CropServices crop_;
};

TEST_F(CropControllerTest, HandlesAreGrabbedInOrderWithinTheRadiusOfTheInputType) {
  // 0.35 cm away along a diagonal: inside the touch radius (0.4 cm), outside the others'
  // (0.3 cm).
  const float d = 0.35f * kCm / std::sqrt(2.0f);
  // Cannot be 0, which is the valid mask of a whole-rectangle move; being negative, it needs the
  // signed `edges` field below.
  constexpr int kNoDrag = -1;
  struct Case {
    const char* name;
    InputType type;
    glm::vec2 pos;
    int edges;
  } cases[] = {
      {"touch near top-left", InputType::Touch, {200 - d, 800 + d}, 3},
      {"mouse near top-left", InputType::Mouse, {200 - d, 800 + d}, kNoDrag},
      {"pen near top-left", InputType::Pen, {200 - d, 800 + d}, kNoDrag},
      {"touch near top-right", InputType::Touch, {800 + d, 800 + d}, 9},
      {"touch near bottom-left", InputType::Touch, {200 - d, 200 - d}, 6},
      {"touch near bottom-right", InputType::Touch, {800 + d, 200 - d}, 12},
      {"mouse on the top edge", InputType::Mouse, {500, 810}, 1},
      {"mouse on the right edge", InputType::Mouse, {810, 500}, 8},
      {"mouse on the left edge", InputType::Mouse, {190, 500}, 2},
      {"mouse on the bottom edge", InputType::Mouse, {500, 190}, 4},
      // Close to the corner and both its edges: the corner is tested first.
      {"mouse at the corner", InputType::Mouse, {205, 795}, 3},
      // Outside the corner's radius but 15 px from the top and the left edge: the top
      // edge is tested before the left one.
      {"mouse inside the corner", InputType::Mouse, {215, 785}, 1},
      {"touch inside", InputType::Touch, {500, 500}, 0},
      {"touch outside", InputType::Touch, {100, 500}, kNoDrag},
  };
  crop_.controller->SetEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CaptureResult result = Input(kDown, c.pos, c.type);
    if (c.edges == kNoDrag) {
      EXPECT_EQ(result, CaptureResult::kRefuse);
      EXPECT_EQ(crop_.controller->drag(), nullptr);
    } else {
      EXPECT_EQ(result, CaptureResult::kCapture);
      ASSERT_NE(crop_.controller->drag(), nullptr);
      EXPECT_EQ(crop_.controller->drag()->edges, static_cast<uint32_t>(c.edges));
    }
    // Lifting at the grab point ends the drag without moving anything. Crop mode is entered once
    // for the whole table, so the next case relies on an unchanged rectangle.
    Input(kUp, c.pos, c.type);
    ExpectRect(crop_.controller->crop_rect(), rect(200, 200, 800, 800));
  }
}

// Opposite edges keep 40 px, here 40 units, between them: the top edge pulled to 100 stops at 200
// + 40 = 240, the bottom edge pushed up at 800 - 40 = 760. Outward, an edge stops at the image, so
// 2000 becomes 1000. Movement along an edge is ignored, as in "top edge a little". A corner treats
// its two edges independently, so "bottom-right corner in" ends as a 40 by 40 square at the
// top-left.
TEST_F(CropControllerTest, DraggedEdgesStopShortOfTheOppositeEdgeAndAtTheLimits) {
  SetImage(rect(0, 0, 1000, 1000));
  struct Case {
    const char* name;
    glm::vec2 from;
    glm::vec2 to;
    rect expected;
  } cases[] = {
      {"top edge down", {500, 800}, {500, 100}, rect(200, 200, 800, 240)},
      {"top edge a little", {500, 800}, {520, 750}, rect(200, 200, 800, 750)},
      {"top edge up", {500, 800}, {500, 2000}, rect(200, 200, 800, 1000)},
      {"bottom edge up", {500, 200}, {500, 1000}, rect(200, 760, 800, 800)},
      {"bottom edge down", {500, 200}, {500, -50}, rect(200, 0, 800, 800)},
      {"left edge right", {200, 500}, {900, 500}, rect(760, 200, 800, 800)},
      {"right edge left", {800, 500}, {100, 500}, rect(200, 200, 240, 800)},
      {"top-left corner out", {200, 800}, {-500, 1500}, rect(0, 200, 800, 1000)},
      {"bottom-right corner in", {800, 200}, {100, 900}, rect(200, 760, 240, 800)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    ExpectRect(crop_.controller->limits(), rect(0, 0, 1000, 1000));
    ExpectRect(Drag(c.from, c.to), c.expected);
  }
}

// The lowest top edge is 200 + 80 = 280. The zoom halves the units per pixel before the move, so a
// range worked out at move time would give 200 + 40 = 240 instead.
TEST_F(CropControllerTest, TheMinimumSizeIsFortyScreenPixelsAsMeasuredWhenTheDragBegan) {
  // Two world units to a pixel: 40 pixels are 80 world units.
  crop_.camera->SetWorldWindow(rect(0, 0, 2000, 2000));
  crop_.controller->SetEnabled(true);
  ASSERT_EQ(Input(kDown, {500, 800}, InputType::Mouse), CaptureResult::kCapture);
  ASSERT_EQ(crop_.controller->drag()->edges, 1u);
  // Zooming in during the drag does not change the range it began with.
  crop_.camera->SetWorldWindow(rect(0, 0, 1000, 1000));
  Input(kMove, {500, 0}, InputType::Mouse);
  EXPECT_NEAR(crop_.controller->crop_rect().Top(), 280, 0.01);
}

TEST_F(CropControllerTest, AnEdgeWithNoRoomBetweenItsLimitsStaysWhereItIs) {
  SetImage(rect(0, 0, 1000, 1000));
  struct Case {
    const char* name;
    rect page;
    glm::vec2 grab;
    uint32_t edges;
    glm::vec2 to;
  } cases[] = {
      // 30 px wide at the left limit: the left edge could only go to 0 ... -10.
      {"left edge inward", rect(0, 400, 30, 600), {0, 500}, 2, {20, 500}},
      {"left edge outward", rect(0, 400, 30, 600), {0, 500}, 2, {-50, 500}},
      // 25 px high at the top limit: the top edge could only go to 1015 ... 1000.
      {"top edge down", rect(300, 975, 700, 1000), {500, 1000}, 1, {500, 900}},
      {"top edge up", rect(300, 975, 700, 1000), {500, 1000}, 1, {500, 1100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    crop_.page_bounds->SetBounds(c.page, SourceDetails::FromHost(0));
    Restart();
    ExpectRect(crop_.controller->crop_rect(), c.page);
    ASSERT_EQ(Input(kDown, c.grab, InputType::Mouse), CaptureResult::kCapture);
    ASSERT_NE(crop_.controller->drag(), nullptr);
    EXPECT_EQ(crop_.controller->drag()->edges, c.edges);
    Input(kMove, c.to, InputType::Mouse);
    ExpectRect(crop_.controller->crop_rect(), c.page, 0.05f);
    Input(kUp, c.to, InputType::Mouse);
  }
}

// The rectangle shifts by the pointer's offset and keeps its size at the limits. Moving to (-1000,
// 3000) is an offset of -1500, +2500: the left edge stops at 0 and the top at 1000, and the 600 by
// 600 size puts the other two at 600 and 400.
TEST_F(CropControllerTest, ATouchInsideMovesTheRectangleWithinTheLimitsUnlessMovingIsLocked) {
  SetImage(rect(0, 0, 1000, 1000));
  crop_.controller->SetEnabled(true);
  ExpectRect(Drag({500, 500}, {550, 450}, InputType::Touch), rect(250, 150, 850, 750));
  Restart();
  ExpectRect(Drag({500, 500}, {-1000, 3000}, InputType::Touch), rect(0, 400, 600, 1000));
  Restart();
  ExpectRect(Drag({500, 500}, {3000, -3000}, InputType::Touch), rect(400, 0, 1000, 600));

  crop_.controller->set_move_locked(1);
  Restart();
  EXPECT_EQ(Input(kDown, {500, 500}), CaptureResult::kRefuse);
  EXPECT_EQ(crop_.controller->drag(), nullptr);
  // Handles still work while moving is locked.
  EXPECT_EQ(Input(kDown, {500, 800}), CaptureResult::kCapture);
}

// The rectangle is 1200 units on a side, the limits 1000. Entering crop mode leaves it alone, but
// even a one-unit move applies the limits: top and right end at 1000, so left and bottom are 1000
// - 1200 = -200.
TEST_F(CropControllerTest, ARectangleLargerThanTheLimitsEndsAlignedWithTheirTopAndRight) {
  crop_.page_bounds->SetBounds(rect(-100, -100, 1100, 1100), SourceDetails::FromHost(0));
  SetImage(rect(0, 0, 1000, 1000));
  crop_.controller->SetEnabled(true);
  ExpectRect(crop_.controller->crop_rect(), rect(-100, -100, 1100, 1100));
  ExpectRect(Drag({500, 500}, {501, 501}, InputType::Touch), rect(-200, -200, 1000, 1000));
}

// The fade counts from the first frame after the grab, which therefore still shows 0. It reaches
// 0.6 a quarter of a second later; halfway, smooth-step gives 0.5, hence 0.6 * 0.5 = 0.3.
TEST_F(CropControllerTest, TheThirdsGridFadesInWhileAHandleIsHeldAndOutWhenASecondFingerComes) {
  crop_.controller->SetEnabled(true);
  ASSERT_EQ(Input(kDown, {500, 800}), CaptureResult::kCapture);
  crop_.Frame(10.0);
  EXPECT_EQ(crop_.controller->highlight(), 0.0f);
  crop_.Frame(10.125);
  EXPECT_NEAR(crop_.controller->highlight(), 0.3f, 1e-5);  // Smooth-step at one half.
  crop_.Frame(10.25);
  EXPECT_NEAR(crop_.controller->highlight(), 0.6f, 1e-6);

  // A second finger: not the primary pointer, two pointers down.
  const CaptureResult second = crop_.controller->OnInput(
      crop_.Sample(kDown, {100, 100}, InputType::Touch, 2, false, 2), *crop_.camera);
  EXPECT_EQ(second, CaptureResult::kCapture);
  EXPECT_EQ(crop_.controller->drag(), nullptr);
  crop_.Frame(11.0);
  crop_.Frame(11.25);
  EXPECT_EQ(crop_.controller->highlight(), 0.0f);
  // The first finger's next sample may start a new drag from where it is; the old one
  // is not continued, so the rectangle does not jump.
  EXPECT_EQ(crop_.controller->OnInput(
                crop_.Sample(kMove, {500, 500}, InputType::Touch, 1, true, 2), *crop_.camera),
            CaptureResult::kCapture);
  ExpectRect(crop_.controller->crop_rect(), rect(200, 200, 800, 800));
}

// The lock is needed for the last press to prove anything: with moving allowed, a touch in the
// middle would be captured anyway. The top edge stays at 700, so a cancel stops the drag but does
// not undo it.
TEST_F(CropControllerTest, ACancelEndsTheDragSoThatTheNextContactDoesNotContinueIt) {
  crop_.controller->SetEnabled(true);
  crop_.controller->set_move_locked(1);
  ASSERT_EQ(Input(kDown, {500, 800}), CaptureResult::kCapture);
  Input(kMove, {500, 700});
  EXPECT_EQ(Input(input::TUp | input::Cancel, {500, 700}), CaptureResult::kRefuse);
  EXPECT_EQ(crop_.controller->drag(), nullptr);
  // A new contact inside the (locked) rectangle grabs nothing.
  EXPECT_EQ(Input(kDown, {500, 300}), CaptureResult::kRefuse);
  ExpectRect(crop_.controller->crop_rect(), rect(200, 200, 800, 700));
}

// Entering sends the camera to the image with a margin of 25 units on each side, while leaving
// goes to the exact page bounds. DisplayBounds follows the image only as long as crop mode is on.
TEST_F(CropControllerTest, SwitchingCropModeShowsTheImageAndReturnsToThePage) {
  SetImage(rect(0, 0, 1000, 1000));
  crop_.controller->SetEnabled(true);
  EXPECT_TRUE(crop_.controller->enabled());
  ExpectRect(crop_.controller->crop_rect(), rect(200, 200, 800, 800));
  ExpectRect(crop_.controller->limits(), rect(0, 0, 1000, 1000));
  ExpectRect(crop_.page_bounds->CropDisplayBounds(), rect(0, 0, 1000, 1000));
  ExpectRect(crop_.page_bounds->DisplayBounds(), rect(0, 0, 1000, 1000));
  ASSERT_EQ(crop_.camera_controller->views.size(), 1u);
  ExpectRect(crop_.camera_controller->views[0].window, rect(-25, -25, 1025, 1025));
  EXPECT_EQ(crop_.camera_controller->views[0].seconds, 0.5);

  crop_.controller->SetEnabled(false);
  EXPECT_FALSE(crop_.controller->enabled());
  EXPECT_EQ(crop_.page_bounds->CropDisplayBounds(), rect());
  ExpectRect(crop_.page_bounds->DisplayBounds(), rect(200, 200, 800, 800));
  ASSERT_EQ(crop_.camera_controller->views.size(), 2u);
  ExpectRect(crop_.camera_controller->views[1].window, rect(200, 200, 800, 800));
  EXPECT_EQ(crop_.camera_controller->views[1].seconds, 0.5);
  // Nothing was committed.
  EXPECT_TRUE(crop_.page_listener->bounds_changes.empty());
}

// An image without area leaves the page as the limits; with neither image nor page, the camera's
// visible window serves as both rectangle and limits.
TEST_F(CropControllerTest, WithoutAUsableImageOrPageTheLimitsFallBack) {
  {
    SCOPED_TRACE("image without area");
    testing::LogCapture log;
    SetImage(rect());
    crop_.controller->SetEnabled(true);
    EXPECT_TRUE(log.Contains("unexpected background image without first instance world coords"));
    ExpectRect(crop_.controller->limits(), rect(200, 200, 800, 800));
    ExpectRect(crop_.controller->crop_rect(), rect(200, 200, 800, 800));
    crop_.controller->SetEnabled(false);
    crop_.gl_resources->background_state->ClearImage(*crop_.gl_resources->texture_manager);
  }
  {
    SCOPED_TRACE("no page");
    testing::CropServices empty(tool_services_.gl_resources);
    empty.camera->SetWorldWindow(rect(100, 100, 300, 300));
    empty.controller->SetEnabled(true);
    ExpectRect(empty.controller->crop_rect(), rect(100, 100, 300, 300));
    ExpectRect(empty.controller->limits(), rect(100, 100, 300, 300));
    ExpectRect(empty.page_bounds->DisplayBounds(), rect(100, 100, 300, 300));
    // Leaving crop mode without page bounds leaves the view alone.
    empty.controller->SetEnabled(false);
    EXPECT_EQ(empty.camera_controller->views.size(), 1u);
  }
}

// A commit does not leave crop mode. The second one finds the page already equal to the rectangle,
// so no further change may be reported. The source is ENGINE, unlike the host source the fixture
// used.
TEST_F(CropControllerTest, CommitSetsThePageBoundsOnlyInCropMode) {
  {
    testing::LogCapture log;
    crop_.controller->Commit();
    EXPECT_TRUE(log.Contains("Attempted to commit crop while it wasn't enabled!"));
  }
  EXPECT_EQ(crop_.page_bounds->Bounds(), rect(200, 200, 800, 800));
  EXPECT_TRUE(crop_.page_listener->bounds_changes.empty());

  crop_.controller->SetEnabled(true);
  Drag({500, 800}, {500, 600});
  crop_.controller->Commit();
  crop_.controller->Commit();
  EXPECT_TRUE(crop_.controller->enabled());
  ExpectRect(crop_.page_bounds->Bounds(), rect(200, 200, 800, 600));
  ASSERT_EQ(crop_.page_listener->bounds_changes.size(), 1u);
  EXPECT_EQ(crop_.page_listener->bounds_changes[0].source.origin(),
            proto::SourceDetails::ENGINE);
  EXPECT_FLOAT_EQ(crop_.page_listener->bounds_changes[0].bounds.max_y(), 600);
}

// Unlike after a cancel, the 700 reached by the drag is lost, because entering again rebuilds the
// rectangle from the page. With moving locked, a capture at (500, 300) would betray a surviving
// drag.
TEST_F(CropControllerTest, SwitchingCropModeDropsARunningDrag) {
  crop_.controller->SetEnabled(true);
  ASSERT_EQ(Input(kDown, {500, 800}), CaptureResult::kCapture);
  Input(kMove, {500, 700});
  // Crop mode goes off while the finger is down, and on again later.
  crop_.controller->SetEnabled(false);
  EXPECT_EQ(crop_.controller->drag(), nullptr);
  crop_.controller->SetEnabled(true);
  crop_.controller->set_move_locked(1);
  EXPECT_EQ(Input(kDown, {500, 300}), CaptureResult::kRefuse);
  ExpectRect(crop_.controller->crop_rect(), rect(200, 200, 800, 800));
}

}  // namespace
}  // namespace corvane
