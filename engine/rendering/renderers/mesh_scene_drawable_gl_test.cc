/*
 * Runs mesh drawables through a real GL surface and scene graph to check how one stands in for an
 * element whose id is reserved but which has not arrived yet. Creating a drawable adds it to the
 * graph and leaves the id with drawable-only visibility. The drawable goes once the element is in
 * the scene and its own animation has ended, whichever comes last, and full visibility then
 * returns. The tests drive this with AddReservedRect and with frame updates at chosen times, and
 * observe it through the drawable count, the id's visibility, the minimum frame rate and the
 * pixels on screen.
 */
#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/rendering/renderers/mesh_scene_drawable.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

using testing::Rgba;

const Rgba kNone = {0, 0, 0, 0};
const Rgba kRedPx = {255, 0, 0, 255};
const Rgba kBluePx = {0, 0, 255, 255};

class MeshSceneDrawableGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    id_ = Reserve("stroke");
  }

  std::shared_ptr<MeshSceneDrawable> Create(const Mesh& mesh) {
    return MeshSceneDrawable::Create(id_, mesh, graph_, gl_, frame_state_);
  }
  // Works for an id that is only reserved as well, so a test can read the visibility before the
  // element is added.
  ElementVisibility Visibility() { return graph_->GetElementMetadata(id_).visibility; }
  size_t DrawableCount() { return graph_->GetDrawables().size(); }
  // The lock is seen only through its effect: while it is held, the frame state reports a minimum
  // rate of exactly 60.
  bool HoldsAnimationLock() { return frame_state_->GetMinFramerate() == 60; }
  // One update step of a frame at `time`, as the update loop runs it.
  void Frame(double time) {
    frame_state_->FrameStart(time);
    graph_->Update(camera_);
  }

  // Vertices animated up to the given end times (position, colour, last float).
  static Mesh AnimatedMesh(double start, const std::vector<glm::vec3>& ends) {
    Mesh mesh = testing::RectMesh(rect(0, 0, 8, 8), glm::vec4(0, 0, 1, 1));
    mesh.shader_metadata.is_animated = true;
    mesh.shader_metadata.init_time = start;
    // Each timing pair is (start, end) in seconds after init_time. Vertices without an entry in
    // `ends` keep the timings that RectMesh gave them, and entries beyond the last vertex are
    // ignored.
    for (size_t i = 0; i < mesh.verts.size() && i < ends.size(); ++i) {
      mesh.verts[i].position_timings = glm::vec2(0, ends[i].x);
      mesh.verts[i].color_timings = glm::vec2(0, ends[i].y);
      mesh.verts[i].texture_coords_timings = glm::vec2(0, ends[i].z);
    }
    return mesh;
  }

  ElementId id_;
};

TEST_F(MeshSceneDrawableGlTest, ShowsTheMeshUntilTheElementArrivesThenTheElement) {
  DirectRenderer renderer(graph_, frame_state_, gl_);
  Create(testing::RectMesh(rect(0, 0, 32, 32), glm::vec4(0, 0, 1, 1)));
  EXPECT_EQ(DrawableCount(), 1u);
  EXPECT_EQ(Visibility(), kVisibilityDrawable);
  EXPECT_FALSE(HoldsAnimationLock());

  renderer.Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(16, 16), kBluePx);

  // The converted element arrives: its added notification takes the drawable away and
  // the element is visible again before the next frame is drawn.
  AddReservedRect(id_, "stroke", rect(0, 0, 32, 32), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(DrawableCount(), 0u);
  EXPECT_EQ(Visibility(), kVisibilityAll);
  ResetScreen();
  renderer.Draw(camera_, 0.0);
  EXPECT_EQ(Pixel(16, 16), kRedPx);
}

TEST_F(MeshSceneDrawableGlTest, WhileTheElementIsPendingNeitherShowsOnTheScreenTwice) {
  DirectRenderer renderer(graph_, frame_state_, gl_);
  Create(testing::RectMesh(rect(0, 0, 16, 16), glm::vec4(0, 0, 1, 1)));
  Frame(1.0);
  EXPECT_EQ(DrawableCount(), 1u);  // Not in the scene yet: it stays.
  renderer.Draw(camera_, 1.0);
  EXPECT_EQ(Pixel(8, 8), kBluePx);
  // Outside the 16 x 16 mesh, so the drawable paints only its own area.
  EXPECT_EQ(Pixel(24, 24), kNone);
}

TEST_F(MeshSceneDrawableGlTest, AnAnimatedMeshStaysUntilItsLatestEndAndHoldsFrames) {
  const double start = 10.0;
  // The latest end is the last float of the third vertex.
  Create(AnimatedMesh(start, {{1.0f, 0.5f, 0.0f}, {2.0f, 1.5f, 0.0f}, {0.0f, 0.0f, 2.5f}}));
  auto drawable = std::static_pointer_cast<MeshSceneDrawable>(graph_->GetDrawables()[0]);
  EXPECT_DOUBLE_EQ(drawable->removal_time(), start + 2.5);
  // Drops the test's own reference, so that the test does not keep the drawable alive past its
  // removal from the graph.
  drawable.reset();
  EXPECT_TRUE(HoldsAnimationLock());

  AddReservedRect(id_, "stroke", rect(0, 0, 8, 8), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(DrawableCount(), 1u);  // Added early: the animation still plays.
  EXPECT_EQ(Visibility(), kVisibilityDrawable);
  // 12.4, just short of the removal time of 12.5: the element is in the scene, but the animation
  // has not ended.
  Frame(start + 2.4);
  EXPECT_EQ(DrawableCount(), 1u);
  EXPECT_TRUE(HoldsAnimationLock());

  // Exactly 12.5: reaching the end counts as being over, so the drawable goes in this update and
  // not in the one after it.
  Frame(start + 2.5);
  EXPECT_EQ(DrawableCount(), 0u);
  EXPECT_FALSE(HoldsAnimationLock());
  EXPECT_EQ(Visibility(), kVisibilityAll);
}

TEST_F(MeshSceneDrawableGlTest, AnimationEndingBeforeTheElementArrivesReleasesTheLockOnly) {
  Create(AnimatedMesh(5.0, {{1.0f, 0.0f, 0.0f}}));
  // The animation ended at 5.0 + 1.0 = 6.0, so this update gives up the frame rate, yet the
  // drawable must stay because nothing else would show the stroke.
  Frame(7.0);
  EXPECT_FALSE(HoldsAnimationLock());
  EXPECT_EQ(DrawableCount(), 1u);
  AddReservedRect(id_, "stroke", rect(0, 0, 8, 8), glm::vec4(1, 0, 0, 1));
  // No Frame call is needed in between: with the animation over, the arrival alone removes the
  // drawable.
  EXPECT_EQ(DrawableCount(), 0u);
}

TEST_F(MeshSceneDrawableGlTest, AnimatedMeshWithoutVerticesEndsAtItsStart) {
  Mesh empty;
  empty.shader_metadata.is_animated = true;
  empty.shader_metadata.init_time = 3.0;
  // With no vertices there is no end time to take a maximum of, so the removal time falls back to
  // init_time plus zero.
  auto drawable = Create(empty);
  EXPECT_DOUBLE_EQ(drawable->removal_time(), 3.0);
}

TEST_F(MeshSceneDrawableGlTest, RemovingTheElementTakesTheDrawableAwayAtOnce) {
  // The animation would run until 105 and the element never arrives, so neither of the usual
  // conditions for leaving is met; the removal of the id alone has to do it.
  Create(AnimatedMesh(100.0, {{5.0f, 0.0f, 0.0f}}));
  graph_->RemoveElements(id_, SourceDetails::FromHost(0));
  EXPECT_EQ(DrawableCount(), 0u);
  EXPECT_FALSE(HoldsAnimationLock());
}

TEST_F(MeshSceneDrawableGlTest, OnlyItsOwnHiddenValueIsTakenBack) {
  Create(testing::RectMesh(rect(0, 0, 8, 8), glm::vec4(0, 0, 1, 1)));
  // The eraser hides the element meanwhile; the drawable's departure keeps that.
  graph_->SetElementVisibility(id_, kVisibilityNone);
  AddReservedRect(id_, "stroke", rect(0, 0, 8, 8), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(DrawableCount(), 0u);
  // Visibility goes back to full only if it still holds the drawable-only value set on creation.
  // Here it was changed to none in the meantime, so it stays none.
  EXPECT_EQ(Visibility(), kVisibilityNone);
}

TEST_F(MeshSceneDrawableGlTest, OutlivingTheSceneGraphIsHarmless) {
  testing::LogCapture logs;
  auto drawable = Create(testing::RectMesh(rect(0, 0, 8, 8), glm::vec4(0, 0, 1, 1)));
  // A second one, owned by the scene graph alone, goes with it.
  MeshSceneDrawable::Create(Reserve("other"), testing::RectMesh(rect(0, 0, 4, 4), glm::vec4(1)),
                            graph_, gl_, frame_state_);
  graph_.reset();
  // The test still holds this drawable, so both calls run after the graph is gone. They must
  // return without touching it, and the attempt to remove is logged.
  drawable->Update(camera_);
  drawable->RemoveFromScene();
  EXPECT_TRUE(logs.Contains("Remove after scenegraph cleaned up"));
  drawable.reset();
}

}  // namespace
}  // namespace corvane
