/*
 * Draws real scenes through the two cached renderers and checks the pixels, the states and the
 * locks they hold. SinglePartitionRenderer is given a list of elements, completes a picture of
 * them in Update and shows it in DrawTransformed. TripleBufferedRenderer follows the scene graph:
 * a back picture is drawn within a time budget, becomes the front when finished, and elements that
 * land meanwhile are kept apart as new until a back takes them in. Budgets are measured on a fake
 * clock, and a negative one stands for time already used up. Both renderers must be resized before
 * they produce a picture.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_dispatch.h"
#include "engine/rendering/compositing/single_partition_renderer.h"
#include "engine/rendering/compositing/triple_buffered_renderer.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/scene/graph/scene_graph.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"
#include "test_support/fake_clock.h"
#include "test_support/scene_builders.h"
#include "test_support/scene_rendering_testing.h"

namespace corvane {
namespace {

using testing::Rgba;

const glm::vec4 kRed(1, 0, 0, 1);
const glm::vec4 kGreen(0, 1, 0, 1);
const glm::vec4 kBlue(0, 0, 1, 1);
const Rgba kNone = {0, 0, 0, 0};
const Rgba kRedPx = {255, 0, 0, 255};
const Rgba kGreenPx = {0, 255, 0, 255};
const Rgba kBluePx = {0, 0, 255, 255};

// ---- Single-partition renderer

class SinglePartitionGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    // Deadlines are made from this clock, so a budget does not depend on how fast the machine runs
    // the test.
    clock_ = std::make_shared<testing::FakeClock>(100.0);
    renderer_ = std::make_unique<SinglePartitionRenderer>(clock_, gl_);
  }
  void TearDown() override {
    renderer_.reset();
    SceneGlTest::TearDown();
  }
  // One update with a full second of budget, which is enough for the small scenes here to complete
  // in a single call.
  void UpdateOnce(const Camera& camera) {
    renderer_->Update(Deadline::FromNow(clock_, 1.0), camera, *graph_, 0.0);
  }
  // The screen is reset first, so the pixels read afterwards come from this draw alone. No update
  // is made here: what is shown is the picture as the last update left it.
  void Show(const Camera& camera, const glm::mat4& transform = glm::mat4(1.0f)) {
    ResetScreen();
    renderer_->DrawTransformed(camera, TextureFilter(kFilterPlain), transform);
  }

  std::shared_ptr<testing::FakeClock> clock_;
  std::unique_ptr<SinglePartitionRenderer> renderer_;
};

TEST_F(SinglePartitionGlTest, NoPartitionDoesNothingAndDrawsNothing) {
  // The element is in the scene but no partition is assigned, so the renderer has nothing to list
  // and stays kInvalid even after a resize and an update.
  AddRect("a", rect(0, 0, 64, 64), kRed);
  renderer_->Resize(glm::ivec2(64, 64));
  UpdateOnce(camera_);
  EXPECT_EQ(renderer_->GetState(), kInvalid);
  Show(camera_);
  EXPECT_EQ(Pixel(30, 30), kNone);
}

TEST_F(SinglePartitionGlTest, EmptyPartitionCompletesTransparent) {
  AddRect("a", rect(0, 0, 64, 64), kRed);
  // An assigned partition without elements counts as work that can be finished, unlike no
  // partition at all. The red element is in the scene but not listed, so it must not show.
  renderer_->AssignPartition(PartitionData{7, {}});
  renderer_->Resize(glm::ivec2(64, 64));
  UpdateOnce(camera_);
  EXPECT_EQ(renderer_->GetState(), kComplete);
  Show(camera_);
  EXPECT_EQ(Pixel(30, 30), kNone);
}

TEST_F(SinglePartitionGlTest, DrawsThePartitionInOrderAndShowsItMoved) {
  // Red and blue overlap from 10 to 20, so the pixel (15, 15) tells which was drawn last, while
  // (25, 25) lies in blue alone.
  const ElementId red = AddRect("red", rect(0, 0, 20, 20), kRed);
  const ElementId blue = AddRect("blue", rect(10, 10, 30, 30), kBlue);
  AddRect("green", rect(40, 40, 60, 60), kGreen);  // Not in the partition.
  // Blue given first: red is drawn over it.
  renderer_->AssignPartition(PartitionData{1, {blue, red}});
  renderer_->Resize(glm::ivec2(64, 64));
  UpdateOnce(camera_);
  ASSERT_EQ(renderer_->GetState(), kComplete);
  Show(camera_);
  EXPECT_EQ(Pixel(15, 15), kRedPx);
  EXPECT_EQ(Pixel(25, 25), kBluePx);
  EXPECT_EQ(Pixel(50, 50), kNone);

  // No update comes before this draw: the finished picture itself is shifted by 32, which puts
  // red's pixel (5, 5) at (37, 5).
  Show(camera_, glm::translate(glm::mat4(1.0f), glm::vec3(32, 0, 0)));
  EXPECT_EQ(Pixel(5, 5), kNone);
  EXPECT_EQ(Pixel(37, 5), kRedPx);
}

TEST_F(SinglePartitionGlTest, ViewChangeKeepsTheOldPictureUntilTheNewOneIsCopied) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  std::vector<ElementId> ids;
  graph_->GetElementIds(kVisibilityAll, &ids);
  renderer_->AssignPartition(PartitionData{1, ids});
  renderer_->Resize(glm::ivec2(64, 64));
  UpdateOnce(camera_);
  ASSERT_EQ(renderer_->GetState(), kComplete);

  Camera moved = camera_;
  // The window keeps its width of 64, so the scale stays the same and red, at world x 0 to 20,
  // lies at screen x 32 to 52.
  moved.SetWorldWindow(rect(-32, 0, 32, 64));
  UpdateOnce(moved);  // The back restarts and completes for the new view at once.
  EXPECT_EQ(renderer_->GetState(), kComplete);
  Show(moved);
  EXPECT_EQ(Pixel(40, 10), kRedPx) << "red at world x 8 is screen x 40 in the moved view";
}

// The lock follows the state: taken when a partition is assigned, even an empty one, let go on
// completion, taken again by Invalidate and dropped by DisableFramerateLocks while work is still
// open. The minimum framerate is 30 while it is held and 0 once no lock is left.
TEST_F(SinglePartitionGlTest, HoldsItsFramerateLockExactlyWhileIncomplete) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  renderer_->EnableFramerateLocks(frame_state_);
  EXPECT_FALSE(renderer_->HoldsFramerateLock()) << "no partition";
  renderer_->AssignPartition(PartitionData{3, {}});
  EXPECT_TRUE(renderer_->HoldsFramerateLock());
  EXPECT_EQ(frame_state_->GetMinFramerate(), 30u);
  renderer_->Resize(glm::ivec2(64, 64));
  UpdateOnce(camera_);
  EXPECT_FALSE(renderer_->HoldsFramerateLock());
  renderer_->Invalidate();
  EXPECT_TRUE(renderer_->HoldsFramerateLock());
  renderer_->DisableFramerateLocks();
  EXPECT_FALSE(renderer_->HoldsFramerateLock());
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
}

// ---- Triple-buffered renderer

class TripleBufferedGlTest : public testing::SceneGlTest {
 protected:
  void SetUp() override {
    SceneGlTest::SetUp();
    clock_ = std::make_shared<testing::FakeClock>(100.0);
    renderer_ = std::make_shared<TripleBufferedRenderer>(frame_state_, gl_, nullptr, graph_,
                                                         clock_);
    // Without a size the renderer draws nothing, so this belongs to the setup of all tests on this
    // fixture.
    renderer_->Resize(glm::ivec2(kSize, kSize));
  }
  void TearDown() override {
    renderer_.reset();
    SceneGlTest::TearDown();
  }
  // One frame: start, update with a generous budget, draw, end.
  void Frame(const Camera& camera, double budget = 1.0) {
    // The steps follow the order of a real frame. FrameEnd comes last because the camera given to
    // it is the one the next frame is compared with to notice movement.
    frame_state_->FrameStart(++time_);
    renderer_->Update(Deadline::FromNow(clock_, budget), camera, time_);
    // Cleared between Update and Draw, so that the pixels read after a frame are the ones Draw put
    // there.
    ResetScreen();
    renderer_->Draw(camera, time_);
    frame_state_->FrameEnd(camera);
  }
  // The update lock is held as long as the back has something left to draw, so the tests use it to
  // ask whether the picture has settled.
  bool UpdateLockHeld() const { return renderer_->update_lock() != nullptr; }

  std::shared_ptr<testing::FakeClock> clock_;
  std::shared_ptr<TripleBufferedRenderer> renderer_;
  // Raised by one before each frame, so the first frame runs at time 1 and no two frames of a test
  // share a time.
  double time_ = 0;
};

TEST_F(TripleBufferedGlTest, StillSceneConvergesToTheDirectPictureAndReleasesItsLocks) {
  AddRect("red", rect(0, 0, 40, 40), kRed);
  const ElementId green = AddRect("green", rect(10, 10, 50, 50), kGreen);
  AddRect("blue", rect(20, 20, 60, 60), kBlue);
  // Green lies between red and blue. The point (15, 15) is inside red and green alone, so it shows
  // red just when green is really left out.
  graph_->SetElementVisibility(green, kVisibilityDrawable);

  Frame(camera_);
  EXPECT_TRUE(renderer_->front_valid());
  EXPECT_FALSE(UpdateLockHeld());
  std::vector<Rgba> tbr;
  const int points[][2] = {{5, 5}, {15, 15}, {30, 30}, {45, 45}, {62, 2}};
  for (const auto& p : points) tbr.push_back(Pixel(p[0], p[1]));

  // The direct renderer draws the same scene without buffers and serves as the reference for all
  // five points, including (62, 2), where nothing lies.
  DirectRenderer direct(graph_, frame_state_, gl_);
  ResetScreen();
  direct.Draw(camera_, time_);
  for (size_t i = 0; i < tbr.size(); ++i) {
    EXPECT_EQ(tbr[i], Pixel(points[i][0], points[i][1])) << i;
  }
  EXPECT_EQ(tbr[1], kRedPx) << "green is hidden from screen drawing";

  // Nothing changes: the next frames keep the picture and take no lock.
  Frame(camera_);
  Frame(camera_);
  EXPECT_FALSE(UpdateLockHeld());
  EXPECT_EQ(renderer_->blur_lock(), nullptr);
  EXPECT_EQ(Pixel(30, 30), kBluePx);
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
}

TEST_F(TripleBufferedGlTest, PanBlursUntilTheViewStopsAndThenShowsTheNewView) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  Frame(camera_);
  Camera panned = camera_;
  // The window starts at -10, so a world x appears 10 pixels further right: red covers screen x 10
  // to 30, and the pixel at 5 is empty.
  panned.SetWorldWindow(rect(-10, 0, 54, 64));
  Frame(panned);
  EXPECT_NE(renderer_->blur_lock(), nullptr) << "the view moved since the last frame";
  // The same camera a second time: the view now equals the one the last frame ended with, so the
  // blur has to stop.
  Frame(panned);
  EXPECT_EQ(renderer_->blur_lock(), nullptr);
  EXPECT_EQ(Pixel(15, 10), kRedPx) << "red at world x 5 is screen x 15 after the pan";
  EXPECT_EQ(Pixel(5, 10), kNone);
  EXPECT_FALSE(UpdateLockHeld());
}

TEST_F(TripleBufferedGlTest, UpsideDownFramesOfAStillViewAreNotMovement) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  Frame(camera_);
  for (int i = 0; i < 3; ++i) {
    // As the root controller draws a y-flipped page: flipped for the draw only.
    frame_state_->FrameStart(++time_);
    renderer_->Update(Deadline::FromNow(clock_, 1.0), camera_, time_);
    // Update and FrameEnd still get the unflipped camera. Taking the flip for movement would keep
    // the blur lock held over these frames.
    Camera flipped = camera_;
    flipped.FlipY();
    ResetScreen();
    renderer_->Draw(flipped, time_);
    frame_state_->FrameEnd(camera_);
  }
  EXPECT_EQ(renderer_->blur_lock(), nullptr);
  EXPECT_FALSE(UpdateLockHeld());
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
  // Row y shows world height 63 - y when flipped, so red, at 0 to 20, fills the rows from 44 up.
  EXPECT_EQ(Pixel(10, 53), kRedPx) << "drawn upside down";
}

TEST_F(TripleBufferedGlTest, ElementAddedOnTopIsAbsorbedWithoutRestartingTheBack) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  Frame(camera_);
  // The back is finished at this point, so blue is recorded as a new element and the update lock
  // is taken again to have it absorbed.
  const ElementId blue = AddRect("blue", rect(10, 10, 30, 30), kBlue);
  EXPECT_EQ(renderer_->new_elements().count(blue), 1u);
  EXPECT_TRUE(UpdateLockHeld());
  // Drawn over the front before the back takes it.
  ResetScreen();
  // Draw runs without an update before it, so the blue pixel can come from nowhere but the new
  // element drawn over the front.
  renderer_->Draw(camera_, time_);
  EXPECT_EQ(Pixel(25, 25), kBluePx);

  Frame(camera_);
  EXPECT_TRUE(renderer_->new_elements().empty());
  EXPECT_EQ(renderer_->back_ids().size(), 2u);
  // The id was appended behind red in the existing list, which keeps the drawing order and spares
  // the back a restart.
  EXPECT_EQ(renderer_->back_ids().back(), blue) << "transferred, not relisted";
  EXPECT_EQ(Pixel(15, 15), kBluePx);
  EXPECT_FALSE(UpdateLockHeld());
}

TEST_F(TripleBufferedGlTest, ElementAddedBelowTheCompositedOnesRestartsTheBack) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  const ElementId top = AddRect("blue", rect(10, 10, 30, 30), kBlue);
  Frame(camera_);
  // Green goes in below blue, under content the back has already drawn.
  const ElementId below = Reserve("green");
  auto line = std::make_unique<ProcessedLine>(below);
  line->AddLod(testing::RectMesh(rect(5, 5, 15, 15), kGreen), VertexColored, 1.0f);
  // The shape is stored in the line's own coordinates, so the world rectangle is taken back
  // through the inverse of its transform.
  factory_->SetShape(below, rect(5, 5, 15, 15).Transform(glm::inverse(line->transform)));
  graph_->AddStroke(std::move(line), testing::MakeSerialized("green", below), top);
  EXPECT_TRUE(UpdateLockHeld());
  Frame(camera_);
  // All three overlap at (12, 12), where blue must stay on top. At (7, 7) there are red and green
  // alone, so green there shows that it went in between the two.
  EXPECT_EQ(Pixel(12, 12), kBluePx);
  EXPECT_EQ(Pixel(7, 7), kGreenPx);
}

TEST_F(TripleBufferedGlTest, RemovalsRestartOnlyWhenTheBackHoldsTheElement) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  Frame(camera_);
  const ElementId fresh = AddRect("blue", rect(30, 30, 40, 40), kBlue);
  // Blue has not been taken by a back yet, so removing it just empties new_elements.
  graph_->RemoveElements(fresh, SourceDetails::FromHost(0));
  EXPECT_TRUE(renderer_->new_elements().empty());
  Frame(camera_);
  EXPECT_EQ(Pixel(35, 35), kNone);

  // Red is the one element the back holds. Its pixels are part of the finished picture and can be
  // removed only by drawing the back again, which is why the lock returns.
  const ElementId red = renderer_->back_ids().front();
  graph_->RemoveElements(red, SourceDetails::FromHost(0));
  EXPECT_TRUE(UpdateLockHeld());
  Frame(camera_);
  EXPECT_EQ(Pixel(10, 10), kNone) << "the back was drawn again without red";
}

TEST_F(TripleBufferedGlTest, ElementRemovedWhileBothNewAndListedLeavesThePicture) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  Frame(camera_);
  const ElementId blue = AddRect("blue", rect(30, 30, 40, 40), kBlue);
  // A restart lists blue in the new back while it is still a new element.
  renderer_->Invalidate();
  Frame(camera_, -1.0);  // The budget is gone: the back stops after its listing.
  // Blue has to leave both the new elements and the back's list; if it stayed in either, a later
  // frame would paint it again.
  graph_->RemoveElements(blue, SourceDetails::FromHost(0));
  Frame(camera_);
  Frame(camera_);
  EXPECT_EQ(Pixel(35, 35), kNone);
  EXPECT_EQ(Pixel(10, 10), kRedPx);
  // A later addition compares with the last listed id without asking for a removed one.
  AddRect("green", rect(50, 50, 60, 60), kGreen);
  Frame(camera_);
  EXPECT_EQ(Pixel(55, 55), kGreenPx);
}

// A finished back lets its update lock go once nothing is left for it to draw, also when
// what landed since left again before the next update, or cannot be drawn, and whether
// the back was finished in an earlier frame or is finished in this one; the picture is
// then the finished back's.
TEST_F(TripleBufferedGlTest, TheLockGoesWhenWhatLandedLeavesOrCannotBeDrawn) {
  // The four cases combine two reasons why a landed element brings no work with two states of the
  // back at the moment it lands.
  struct Case {
    const char* name;
    bool undrawable;  // Else it leaves before the next update.
    bool back_in_progress;
  };
  const Case cases[] = {
      {"left again, back finished", false, false},
      {"left again, back in progress", false, true},
      {"undrawable, back finished", true, false},
      {"undrawable, back in progress", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one scene, so what the last one left in the back is removed first. The case
    // name is part of each element's name, which keeps the names distinct.
    graph_->RemoveElements(renderer_->back_ids(), SourceDetails::FromHost(0));
    // The limit on the frames makes a lock that is never released fail the assertion below instead
    // of hanging the test.
    for (int f = 0; f < 10 && UpdateLockHeld(); ++f) Frame(camera_);
    const ElementId red = AddRect(std::string("red ") + c.name, rect(0, 0, 20, 20), kRed);
    for (int f = 0; f < 10 && UpdateLockHeld(); ++f) Frame(camera_);
    ASSERT_FALSE(UpdateLockHeld());
    if (c.back_in_progress) {
      // Forty small squares are more than the back draws in one frame without budget, so the
      // restart below leaves it unfinished, as the assertion checks.
      for (int i = 0; i < 40; ++i) {
        const float y = static_cast<float>(i % 10);
        AddRect(std::string("l") + std::to_string(i) + c.name, rect(30, y, 32, y + 2), kGreen);
      }
      renderer_->Invalidate();
      Frame(camera_, -1.0);
      ASSERT_FALSE(renderer_->back_complete());
    }
    ElementId landed;
    if (c.undrawable) {
      // In view, with a shape, but with no mesh to draw at its level of detail.
      const std::string uuid = std::string("bare ") + c.name;
      landed = Reserve(uuid);
      // The null mesh is entered with a coverage of 1, so there is a level of detail to choose but
      // nothing behind it to draw. The region query below confirms that the element counts as in
      // view all the same.
      auto line = std::make_unique<ProcessedLine>(landed);
      line->meshes.push_back(nullptr);
      line->maxCoveragePercentages.push_back(1.0f);
      factory_->SetShape(landed, rect(40, 40, 50, 50).Transform(glm::inverse(line->transform)));
      graph_->AddStroke(std::move(line), testing::MakeSerialized(uuid, landed), ElementId());
      EXPECT_TRUE(graph_->IsElementInRegion(landed, RegionQuery::ViewWindow(camera_)));
    } else {
      landed = AddRect(std::string("blue ") + c.name, rect(40, 40, 50, 50), kBlue);
      graph_->RemoveElements(landed, SourceDetails::FromHost(0));
    }
    int frames = 0;
    // At least one frame is run even if the lock is already free, so that the pixels below come
    // from a frame drawn after the landing.
    while (frames < 50 && (UpdateLockHeld() || frames == 0)) {
      // A back in progress gets no budget, so it has to finish through the few elements it draws
      // past the deadline in each frame.
      Frame(camera_, c.back_in_progress ? -1.0 : 1.0);
      ++frames;
    }
    EXPECT_FALSE(UpdateLockHeld()) << "after " << frames << " frames";
    EXPECT_TRUE(renderer_->back_complete());
    EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
    EXPECT_EQ(Pixel(10, 10), kRedPx);
    EXPECT_EQ(Pixel(45, 45), kNone);
    // The squares starting at y 4 and y 5 both cover this pixel, so it shows that the restarted
    // back was drawn to its end.
    if (c.back_in_progress) EXPECT_EQ(Pixel(31, 5), kGreenPx) << "the finished back";
  }
}

TEST_F(TripleBufferedGlTest, MovingACompositedElementRedrawsTheBack) {
  const ElementId red = AddRect("red", rect(0, 0, 20, 20), kRed);
  Frame(camera_);
  // The move by 30 puts red at 30 to 50 on both axes, so its old place has to be empty and (40,
  // 40) filled.
  graph_->TransformElements(std::vector<ElementId>{red}, std::vector<glm::mat4>{glm::translate(glm::mat4(1.0f), glm::vec3(30, 30, 0))},
                               SourceDetails::FromHost(0));
  EXPECT_TRUE(UpdateLockHeld());
  Frame(camera_);
  EXPECT_EQ(Pixel(10, 10), kNone);
  EXPECT_EQ(Pixel(40, 40), kRedPx);
}

// An element listed by an earlier back only is not the current back's: hiding it, after
// the view has left it, draws nothing again.
TEST_F(TripleBufferedGlTest, HidingAnElementOnlyAnEarlierBackListedKeepsTheBack) {
  const ElementId red = AddRect("red", rect(0, 0, 20, 20), kRed);
  AddRect("blue", rect(200, 200, 220, 220), kBlue);
  Frame(camera_);
  Camera away = camera_;
  // This window holds blue alone and shows it at 10 to 30 on the screen; red lies far outside.
  away.SetWorldWindow(rect(190, 190, 254, 254));
  Frame(away);
  // The second frame with the same view lets the movement end before the lock is checked.
  Frame(away);
  ASSERT_FALSE(UpdateLockHeld());
  ASSERT_EQ(renderer_->back_ids().size(), 1u);
  // The count of elements drawn into the back is the evidence here: a restart would draw blue
  // again and raise it, although the picture would look the same.
  const uint64_t draws = renderer_->back_draws();
  graph_->SetElementVisibility(red, kVisibilityDrawable);
  EXPECT_FALSE(UpdateLockHeld());
  Frame(away);
  EXPECT_EQ(renderer_->back_draws(), draws);
  EXPECT_EQ(Pixel(15, 15), kBluePx);
}

TEST_F(TripleBufferedGlTest, NoBudgetBeforeTheFirstFrameEndUsesTheCameraItself) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  // No frame has ended yet, so there is no earlier camera to fall back on and the one passed in
  // has to serve. The budget is negative, yet red must be on the screen after the first draw.
  ASSERT_EQ(frame_state_->GetLastFrameCamera(), nullptr);
  frame_state_->FrameStart(1);
  renderer_->Update(Deadline::FromNow(clock_, -1.0), camera_, 1);
  ResetScreen();
  renderer_->Draw(camera_, 1);
  EXPECT_EQ(Pixel(10, 10), kRedPx);
}

TEST_F(TripleBufferedGlTest, NothingIsDrawnBeforeTheFirstResize) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  // A renderer of its own is needed, since the fixture's was given its size in SetUp.
  TripleBufferedRenderer unsized(frame_state_, gl_, nullptr, graph_, clock_);
  frame_state_->FrameStart(1);
  unsized.Update(Deadline::FromNow(clock_, 1.0), camera_, 1);
  // SyncPoint normally finishes the back regardless of time, but without a size it too must leave
  // the front invalid.
  unsized.SyncPoint(camera_, 1);
  ResetScreen();
  unsized.Draw(camera_, 1);
  EXPECT_EQ(Pixel(10, 10), kNone);
  EXPECT_FALSE(unsized.front_valid());

  SinglePartitionRenderer partition(clock_, gl_);
  // A partition is assigned here, so the missing size is the one thing that keeps the state at
  // kInvalid.
  partition.AssignPartition(PartitionData{1, {}});
  partition.Update(Deadline::FromNow(clock_, 1.0), camera_, *graph_, 0);
  EXPECT_EQ(partition.GetState(), kInvalid);
}

// Elements land over many frames while the back is drawn within no budget at all: on
// top of the listed ones, or each below the one landed before (every landing restarts
// the back). Each is drawn once outside the back, and the picture once they have landed
// is the one a fresh renderer draws of the same scene.
TEST_F(TripleBufferedGlTest, ElementsLandingOverManyFramesAreDrawnABoundedNumberOfTimes) {
  struct Case {
    const char* name;
    bool each_below_previous;
  };
  const Case cases[] = {{"on top", false}, {"each below the previous", true}};
  constexpr int kListed = 300;
  constexpr int kFrames = 20;
  constexpr int kPerFrame = 10;
  constexpr uint64_t kLanded = kFrames * kPerFrame;
  // The landing element i is given color(i + 1), so the first has (0.25, 0.5, 1/6), which reads
  // back as (64, 128, 43).
  auto color = [](int i) {
    return glm::vec4((i % 5) * 0.25f, (i % 3) * 0.5f, (i % 7) / 6.0f, 1);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty scene and a new renderer, so front_draws counts from zero and
    // the element names can be used again.
    TearDown();
    SetUp();
    // Listed elements on the left half, landing ones on the right.
    ElementId top;
    for (int i = 0; i < kListed; ++i) {
      // x runs from 0 to 28 and y from 0 to 60, so the squares stay left of 32. The steps 7 and 11
      // share no factor with 29 and 61, so no two of the 300 have the same place.
      const float x = static_cast<float>(i * 7 % 29), y = static_cast<float>(i * 11 % 61);
      top = AddRect("l" + std::to_string(i), rect(x, y, x + 3, y + 3), color(i));
    }
    Frame(camera_);
    ASSERT_TRUE(renderer_->back_complete());
    // The finished back is thrown away, so the 300 listed elements have to be drawn again while
    // the others land.
    renderer_->Invalidate();
    const uint64_t back_before = renderer_->back_draws();
    // In the second case the first element lands below the topmost listed one and each later one
    // below its predecessor, so none of them can simply be appended.
    ElementId below = top;
    for (int f = 0; f < kFrames; ++f) {
      for (int k = 0; k < kPerFrame; ++k) {
        const int i = f * kPerFrame + k;
        const float x = 34 + static_cast<float>(i * 5 % 27), y = static_cast<float>(i * 13 % 61);
        const rect r(x, y, x + 3, y + 3);
        const ElementId id = Reserve("n" + std::to_string(i));
        auto line = std::make_unique<ProcessedLine>(id);
        line->AddLod(testing::RectMesh(r, color(i + 1)), VertexColored, 1.0f);
        factory_->SetShape(id, r.Transform(glm::inverse(line->transform)));
        graph_->AddStroke(std::move(line), testing::MakeSerialized("n" + std::to_string(i), id),
                          c.each_below_previous ? below : ElementId());
        below = id;
      }
      Frame(camera_, -1.0);
      if (f == 0) {
        // Of the first ten elements, just the first covers pixel (35, 1), so the expected colour
        // is the same in both cases.
        EXPECT_FALSE(renderer_->back_complete());
        // The first one landed (at 34..37 x 0..3) shows at once.
        ExpectPixel(35, 1, {64, 128, 43, 255});
      }
    }
    for (int f = 0; f < 200 && UpdateLockHeld(); ++f) Frame(camera_);
    ASSERT_FALSE(UpdateLockHeld());
    // 200 elements land, so this bound means that none was drawn into the front twice on average,
    // however many frames passed.
    EXPECT_LE(renderer_->front_draws(), kLanded);
    // The bound is 2 * (300 + 200) = 1000. Drawing the 300 listed elements anew for each of the
    // 200 landings would take 60000.
    EXPECT_LE(renderer_->back_draws() - back_before, 2 * (kListed + kLanded));

    std::vector<uint8_t> landed(kSize * kSize * 4);
    gm_->ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, landed.data());
    TripleBufferedRenderer fresh(frame_state_, gl_, nullptr, graph_, clock_);
    fresh.Resize(glm::ivec2(kSize, kSize));
    // SyncPoint completes the fresh renderer's picture in one call, so it can be compared without
    // running further frames.
    fresh.SyncPoint(camera_, time_);
    ResetScreen();
    fresh.Draw(camera_, time_);
    std::vector<uint8_t> expected(kSize * kSize * 4);
    gm_->ReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, expected.data());
    // Compared as one bool, so a failure does not print the 16384 bytes of both pictures.
    EXPECT_TRUE(landed == expected);
  }
}

// With no budget left the back still draws as many elements as have landed: a back
// with fewer left than that finishes and takes them in, and none is drawn into the front.
TEST_F(TripleBufferedGlTest, ManyElementsLandingLetTheBackFinishWithoutDrawingThemIntoTheFront) {
  // The squares lie along the diagonal of the left half, and those landing later along that of the
  // right half, so the two sets never cover each other.
  for (int i = 0; i < 100; ++i) {
    const float x = static_cast<float>(i % 30);
    AddRect("l" + std::to_string(i), rect(x, x, x + 2, x + 2), kRed);
  }
  Frame(camera_);
  renderer_->Invalidate();
  Frame(camera_, -1.0);
  ASSERT_FALSE(renderer_->back_complete()) << "a few are drawn past the deadline";
  // 150 landed elements outnumber the at most 100 the back still has to draw, so the next frame
  // may finish it although its budget is gone.
  for (int i = 0; i < 150; ++i) {
    const float x = 34 + static_cast<float>(i % 28);
    AddRect("n" + std::to_string(i), rect(x, x, x + 2, x + 2), kBlue);
  }
  Frame(camera_, -1.0);
  EXPECT_TRUE(renderer_->back_complete());
  EXPECT_TRUE(renderer_->new_elements().empty());
  // Zero shows that the landed elements went straight into the finished back. Had the front been
  // painted as well, they would have been drawn twice.
  EXPECT_EQ(renderer_->front_draws(), 0u);
  EXPECT_EQ(Pixel(45, 45), kBluePx);
  EXPECT_EQ(Pixel(10, 10), kRedPx);
}

// An element drawn into the front and removed before a finished back holds it leaves
// the picture.
TEST_F(TripleBufferedGlTest, ElementRemovedAfterItWasDrawnIntoTheFrontLeavesThePicture) {
  for (int i = 0; i < 100; ++i) {
    const float x = static_cast<float>(i % 20);
    AddRect("l" + std::to_string(i), rect(x, x, x + 3, x + 3), kRed);
  }
  Frame(camera_);
  renderer_->Invalidate();
  Frame(camera_, -1.0);
  ASSERT_FALSE(renderer_->back_complete());
  // A single element lands this time, fewer than the back has left, so the back stays unfinished
  // and blue is painted into the front instead.
  const ElementId blue = AddRect("blue", rect(40, 40, 50, 50), kBlue);
  Frame(camera_, -1.0);
  EXPECT_EQ(renderer_->front_draws(), 1u);
  EXPECT_EQ(Pixel(45, 45), kBluePx);
  // Blue's pixels are already in the front and cannot be taken out of it. They go when a back
  // drawn without blue replaces it, so frames are run until the lock is free.
  graph_->RemoveElements(blue, SourceDetails::FromHost(0));
  for (int f = 0; f < 50 && UpdateLockHeld(); ++f) Frame(camera_);
  EXPECT_EQ(Pixel(45, 45), kNone);
  EXPECT_EQ(Pixel(10, 10), kRedPx);
}

TEST_F(TripleBufferedGlTest, SyncPointFinishesTheBackAtOnce) {
  AddRect("red", rect(0, 0, 20, 20), kRed);
  AddRect("blue", rect(30, 30, 50, 50), kBlue);
  // No frame has been started and no update made, so the listing, the drawing and the change to
  // the front all have to happen inside this one call.
  renderer_->SyncPoint(camera_, 0);
  EXPECT_TRUE(renderer_->front_valid());
  EXPECT_TRUE(renderer_->back_complete());
  ResetScreen();
  renderer_->Draw(camera_, 0);
  EXPECT_EQ(Pixel(40, 40), kBluePx);
}

}  // namespace
}  // namespace corvane
