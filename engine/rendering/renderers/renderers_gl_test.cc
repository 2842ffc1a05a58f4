/*
 * Draws with the element renderer and the direct renderer into a real GL surface and checks the
 * result by reading pixels back. The first part covers drawing a single element by id, with its
 * transforms and the ids it refuses. The second covers whole scenes: stacking order, visibility,
 * culling against the camera's view, and the drawables that follow the elements. It also covers
 * the direct renderer's role as a scene graph listener, which asks the shared frame state for
 * another frame when the scene changes.
 */
#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/rendering/renderers/element_renderer.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

using testing::Rgba;

const glm::vec4 kRed(1, 0, 0, 1);
const glm::vec4 kGreen(0, 1, 0, 1);
const glm::vec4 kBlue(0, 0, 1, 1);
// The float colours above go into the geometry; these 8-bit values are what the screen reads back.
const Rgba kNone = {0, 0, 0, 0};
const Rgba kRedPx = {255, 0, 0, 255};
const Rgba kGreenPx = {0, 255, 0, 255};
const Rgba kBluePx = {0, 0, 255, 255};

// ---- Element renderer

using ElementRendererGlTest = testing::SceneGlTest;

TEST_F(ElementRendererGlTest, DrawsAtTheElementTransformMovedByTheExtraTransform) {
  const ElementId id = AddRect("a", rect(8, 8, 16, 16), kRed);
  ElementRenderer renderer(gl_);

  ASSERT_TRUE(renderer.Draw(id, *graph_, camera_, 0.0));
  EXPECT_EQ(Pixel(12, 12), kRedPx);
  // Free at this point, because the next step moves the rectangle here: 12 + 24 = 36.
  EXPECT_EQ(Pixel(36, 12), kNone);

  // Two draws in one frame, each at its own place: the object matrix is rebuilt from
  // the element transform by every lookup, so the first shift does not accumulate.
  ResetScreen();
  const glm::mat4 shift = glm::translate(glm::mat4(1.0f), glm::vec3(24, 0, 0));
  ASSERT_TRUE(renderer.Draw(id, *graph_, camera_, shift, 0.0));
  // The two translations combine to (24, 24), so the point at (12, 12) lands on (36, 36).
  ASSERT_TRUE(renderer.Draw(id, *graph_, camera_, glm::translate(shift, glm::vec3(0, 24, 0)), 0.0));
  EXPECT_EQ(Pixel(12, 12), kNone);
  EXPECT_EQ(Pixel(36, 12), kRedPx);
  EXPECT_EQ(Pixel(36, 36), kRedPx);
  // Where a shift of 24 applied twice would put the rectangle: 12 + 48 = 60.
  EXPECT_EQ(Pixel(60, 12), kNone);
}

TEST_F(ElementRendererGlTest, ElementNotInTheSceneIsNotDrawn) {
  const ElementId removed = AddRect("a", rect(8, 8, 16, 16), kRed);
  graph_->RemoveElements(removed, SourceDetails::FromHost(0));
  // Reserved but never added, so the id is known to the graph without having anything to draw.
  const ElementId pending = Reserve("b");
  ElementRenderer renderer(gl_);
  EXPECT_FALSE(renderer.Draw(removed, *graph_, camera_, 0.0));
  EXPECT_FALSE(renderer.Draw(pending, *graph_, camera_, 0.0));
  EXPECT_EQ(Pixel(12, 12), kNone);
}

TEST_F(ElementRendererGlTest, AnIdOfAnotherKindIsFatal) {
  ElementRenderer renderer(gl_);
  // The second constructor argument is the type that the message reports. The expected text also
  // carries the source position of the check, so an edit above that check in element_renderer.cc
  // changes what must be expected here.
  EXPECT_FATAL(renderer.Draw(ElementId(2, 5), *graph_, camera_, 0.0),
               testing::Literal("Can't handle elements this type! (5) in Draw at "
                                "element_renderer.cc:29"));
  EXPECT_FATAL(renderer.Draw(ElementId(), *graph_, camera_, 0.0),
               testing::Literal("Can't handle elements this type! (0)"));
}

// ---- Direct renderer

class DirectRendererGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    renderer_ = std::make_shared<DirectRenderer>(graph_, frame_state_, gl_);
  }
  void TearDown() override {
    // Released before the base class tears down the scene graph and the GL objects that the
    // renderer works with.
    renderer_.reset();
    SceneGlTest::TearDown();
  }
  // Whether a frame has been asked for since the last frame started.
  bool FrameRequested() { return frame_state_->GetMinFramerate() > 0; }
  // Time moves on by one second per frame. Starting a frame clears the earlier request, so
  // whatever FrameRequested reports afterwards was caused by the step under test.
  void StartFrame() { frame_state_->FrameStart(++time_); }

  std::shared_ptr<DirectRenderer> renderer_;
  double time_ = 0;
};

TEST_F(DirectRendererGlTest, DrawsVisibleElementsBottomFirstThenTheSceneDrawables) {
  // Three overlapping rectangles, red at the bottom; the middle one is hidden from
  // screen drawing.
  const ElementId red = AddRect("red", rect(0, 0, 40, 40), kRed);
  const ElementId green = AddRect("green", rect(10, 10, 50, 50), kGreen);
  AddRect("blue", rect(20, 20, 60, 60), kBlue);
  (void)red;
  graph_->SetElementVisibility(green, kVisibilityDrawable);

  std::vector<std::string> log;
  graph_->AddDrawable(std::make_shared<testing::RecordingDrawable>("first", &log));
  graph_->AddDrawable(std::make_shared<testing::RecordingDrawable>("second", &log));

  renderer_->Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(5, 5), kRedPx);
  // (15, 15) lies in red and green only, (30, 30) in all three rectangles, and (45, 45) in green
  // and blue, so each pixel tells which one ended up on top.
  EXPECT_EQ(Pixel(15, 15), kRedPx);   // Green would be here: it is hidden.
  EXPECT_EQ(Pixel(30, 30), kBluePx);  // Blue is above red.
  EXPECT_EQ(Pixel(45, 45), kBluePx);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));

  // Back to visibility 4: drawn again from the next frame on, between red and blue.
  graph_->SetElementVisibility(green, kVisibilityAll);
  // Clears the first frame's pixels, so that the checks below see the second draw alone.
  ResetScreen();
  renderer_->Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(15, 15), kGreenPx);
  EXPECT_EQ(Pixel(30, 30), kBluePx);
  EXPECT_EQ(Pixel(5, 5), kRedPx);
}

TEST_F(DirectRendererGlTest, ElementsOutsideTheViewAreLeftOutAndPartlyInsideAreDrawnWhole) {
  // Crosses the left edge of the view at x = 0; the visible part runs from pixel 0 up to 10.
  AddRect("in", rect(-10, 20, 10, 30), kRed);
  AddRect("out", rect(100, 100, 120, 120), kGreen);
  Camera shifted = camera_;
  renderer_->Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(0, 25), kRedPx);
  EXPECT_EQ(Pixel(9, 25), kRedPx);
  // The view moved so that only the corner of "out" shows: it is drawn.
  shifted.SetWorldWindow(rect(60, 60, 124, 124));
  ResetScreen();
  renderer_->Draw(shifted, 0.0);
  EXPECT_EQ(Pixel(50, 50), kGreenPx);
  EXPECT_EQ(Pixel(10, 10), kNone);
}

TEST_F(DirectRendererGlTest, EveryChangeOfTheSceneAsksForOneMoreFrame) {
  StartFrame();
  ASSERT_FALSE(FrameRequested());
  const ElementId id = AddRect("a", rect(0, 0, 8, 8), kRed);
  EXPECT_TRUE(FrameRequested());

  // The request made by the add has to be cleared first, or the visibility change would seem to
  // ask for a frame even if it did not.
  StartFrame();
  ASSERT_FALSE(FrameRequested());
  graph_->SetElementVisibility(id, kVisibilityDrawable);
  EXPECT_TRUE(FrameRequested());

  StartFrame();
  graph_->RemoveElements(id, SourceDetails::FromHost(0));
  EXPECT_TRUE(FrameRequested());
}

TEST_F(DirectRendererGlTest, SizeUpdateInvalidateAndSyncPointChangeNothingDrawn) {
  EXPECT_EQ(renderer_->GetSize(), glm::ivec2(0, 0));
  renderer_->Resize(glm::ivec2(30, 20));
  EXPECT_EQ(renderer_->GetSize(), glm::ivec2(30, 20));

  AddRect("a", rect(0, 0, 8, 8), kRed);
  renderer_->Invalidate();
  renderer_->SyncPoint(camera_, 0.0);
  // A default Deadline has a null clock, so this call works only as long as the direct renderer's
  // Update does not ask for the time left.
  renderer_->Update(Deadline{}, camera_, 0.0);
  EXPECT_EQ(Pixel(4, 4), kNone);
  renderer_->Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(4, 4), kRedPx);
}

TEST_F(DirectRendererGlTest, LeavesTheSceneGraphListenersWhenDestroyed) {
  // The fixture holds the only reference, so this destroys the renderer. The add below must then
  // reach no listener that asks for a frame; TearDown's own reset finds the pointer already empty.
  renderer_.reset();
  StartFrame();
  AddRect("a", rect(0, 0, 8, 8), kRed);
  EXPECT_FALSE(FrameRequested());
}

}  // namespace
}  // namespace corvane
