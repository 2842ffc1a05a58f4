/*
 * Feeds hand-made samples to the eraser over a small scene and checks element visibility, recorded
 * removals and capture results. Most tests call OnInput directly with a down, moves and an up or
 * cancel at rising times, since the eraser's answer depends on the samples before. The stylus
 * tests add the handler's eraser to the same scene, and the last one goes through the input
 * dispatch to see which eraser captures the pen.
 */
#include "engine/realtime/magic_eraser.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/tool_scene.h"

namespace corvane {
namespace {

using input::CaptureResult;
using input::InputType;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Flags for the phases of one contact. Primary is not among them: the scene's Sample supplies it
// unless its last argument is false.
constexpr uint32_t kDown = input::InContact | input::TDown;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;
// Carries TUp as well as Cancel. OnInput looks at Cancel first, so such a sample restores the
// hidden elements instead of removing them.
constexpr uint32_t kCancelUp = input::TUp | input::Cancel;

// Three 1 x 1 elements in a row along y = 0.5, at x 2, 5 and 8.
class MagicEraserTest : public ::testing::Test {
 protected:
  // This is the plain form, which answers kRefuse where the stylus-only form answers kNone.
  MagicEraserTest() : eraser_(scene_.dispatch, scene_.graph, false) {
    a_ = scene_.Add("a", rect(2, 0, 3, 1));
    b_ = scene_.Add("b", rect(5, 0, 6, 1));
    c_ = scene_.Add("c", rect(8, 0, 9, 1));
  }

  // Takes the eraser as an argument so that the stylus tests can feed the handler's eraser
  // directly, past the dispatch and its priorities.
  CaptureResult Feed(MagicEraser* eraser, const InputData& data) {
    return eraser->OnInput(data, scene_.camera);
  }

  std::vector<ElementId> InScene() {
    std::vector<ElementId> ids;
    scene_.graph->GetElementIds(kVisibilityAll, &ids);
    return ids;
  }

  testing::ToolScene scene_;
  MagicEraser eraser_;
  ElementId a_, b_, c_;
};

TEST_F(MagicEraserTest, StrokeHidesEachElementItCrossesAndRemovesAllOnUpInOneBatch) {
  EXPECT_EQ(eraser_.Priority(), 0);
  // The down is pending; the move of 1 cm decides a drag, sweeping empty space.
  EXPECT_EQ(Feed(&eraser_, scene_.Sample(1, kDown, {0, 0.5f}, 0.0)), CaptureResult::kCapture);
  EXPECT_EQ(Feed(&eraser_, scene_.Sample(1, kMove, {1, 0.5f}, 0.1)), CaptureResult::kCapture);
  EXPECT_THAT(eraser_.hidden(), IsEmpty());

  // The segment from x = 1 to 3.5 crosses a, which spans 2 to 3, and ends 1.5 short of b at 5.
  Feed(&eraser_, scene_.Sample(1, kMove, {3.5f, 0.5f}, 0.2));
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityNone);
  EXPECT_EQ(scene_.VisibilityOf(b_), kVisibilityAll);
  // From 3.5 to 6.5 the stroke crosses b, at 5 to 6, and ends 1.5 short of c at 8.
  Feed(&eraser_, scene_.Sample(1, kMove, {6.5f, 0.5f}, 0.3));
  EXPECT_EQ(scene_.VisibilityOf(b_), kVisibilityNone);
  EXPECT_EQ(scene_.VisibilityOf(c_), kVisibilityAll);
  EXPECT_THAT(scene_.recorder.removals, IsEmpty());
  // Hiding is internal: the page hears nothing of it.
  EXPECT_THAT(scene_.element_listener->mutated, IsEmpty());

  // The up sample still sweeps from 6.5 to 9.5, so c is hidden and joins the set within the call
  // that removes it.
  EXPECT_EQ(Feed(&eraser_, scene_.Sample(1, kUp, {9.5f, 0.5f}, 0.4)), CaptureResult::kCapture);
  ASSERT_EQ(scene_.recorder.removals.size(), 1u);
  EXPECT_THAT(scene_.recorder.removals[0], UnorderedElementsAre(a_, b_, c_));
  ASSERT_EQ(scene_.element_listener->removed.size(), 1u);
  EXPECT_EQ(scene_.element_listener->removed[0].removed.uuids_size(), 3);
  EXPECT_EQ(scene_.element_listener->removed[0].source.origin(), 1);  // Engine
  EXPECT_THAT(InScene(), IsEmpty());
  EXPECT_THAT(eraser_.hidden(), IsEmpty());
}

TEST_F(MagicEraserTest, CancelRestoresEverythingTheStrokeHid) {
  Feed(&eraser_, scene_.Sample(1, kDown, {0, 0.5f}, 0.0));
  // One long move both settles the drag and sweeps from 0 to 6.5, so the sample that ends the
  // pending state already hides a and b.
  Feed(&eraser_, scene_.Sample(1, kMove, {6.5f, 0.5f}, 0.1));
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityNone);
  EXPECT_EQ(scene_.VisibilityOf(b_), kVisibilityNone);
  EXPECT_EQ(Feed(&eraser_, scene_.Sample(1, kCancelUp, {6.5f, 0.5f}, 0.2)),
            CaptureResult::kRefuse);
  for (ElementId id : {a_, b_, c_}) EXPECT_EQ(scene_.VisibilityOf(id), kVisibilityAll);
  EXPECT_THAT(scene_.recorder.removals, IsEmpty());
  EXPECT_EQ(InScene().size(), 3u);
}

TEST_F(MagicEraserTest, NonErasableElementsAreNeverTouched) {
  ElementAttributes keep;
  keep.erasable = false;
  // Lies between a and b, from 3.5 to 4.5, so a stroke ending at x = 4 touches both a and this
  // element.
  const ElementId fixed = scene_.Add("fixed", rect(3.5f, 0, 4.5f, 1), keep);
  // Counted after the element is added, so that only batches caused by the eraser make a
  // difference.
  const size_t batches = scene_.recorder.mutation_batches.size();
  Feed(&eraser_, scene_.Sample(1, kDown, {0, 0.5f}, 0.0));
  Feed(&eraser_, scene_.Sample(1, kMove, {4, 0.5f}, 0.1));
  EXPECT_EQ(scene_.VisibilityOf(fixed), kVisibilityAll);
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityNone);
  // The up is at the same position as the move, so it sweeps nothing new. It passes an empty list
  // to SetElementVisibility, which must not add a mutation batch.
  Feed(&eraser_, scene_.Sample(1, kUp, {4, 0.5f}, 0.2));
  ASSERT_EQ(scene_.recorder.removals.size(), 1u);
  EXPECT_THAT(scene_.recorder.removals[0], UnorderedElementsAre(a_));
  EXPECT_TRUE(scene_.graph->IsElementInScene(fixed));
  // Only a's hiding changed anything.
  EXPECT_EQ(scene_.recorder.mutation_batches.size(), batches + 1);
}

TEST_F(MagicEraserTest, TapRemovesOnlyTheTopmostErasableElement) {
  // Lies inside the square of a and is added after it, so it is on top at the tapped point.
  const ElementId upper = scene_.Add("upper", rect(2.2f, 0.2f, 2.8f, 0.8f));
  Feed(&eraser_, scene_.Sample(1, kDown, {2.5f, 0.5f}, 0.0));
  // The down was pending and hid nothing. The up settles the tap, so the query, the hiding and the
  // removal all happen in this one call.
  Feed(&eraser_, scene_.Sample(1, kUp, {2.5f, 0.5f}, 0.1));
  ASSERT_EQ(scene_.recorder.removals.size(), 1u);
  EXPECT_THAT(scene_.recorder.removals[0], UnorderedElementsAre(upper));
  EXPECT_TRUE(scene_.graph->IsElementInScene(a_));
}

TEST_F(MagicEraserTest, TapOnANonErasableElementRemovesNothing) {
  ElementAttributes keep;
  keep.erasable = false;
  // The tap finds this element, the erasable filter drops it, and hidden_ is still empty when the
  // up asks for the removal.
  scene_.Add("upper", rect(2.2f, 0.2f, 2.8f, 0.8f), keep);
  Feed(&eraser_, scene_.Sample(1, kDown, {2.5f, 0.5f}, 0.0));
  Feed(&eraser_, scene_.Sample(1, kUp, {2.5f, 0.5f}, 0.1));
  // The removal of an empty set removes nothing (and a beneath it stays).
  for (const auto& removal : scene_.recorder.removals) EXPECT_THAT(removal, IsEmpty());
  // The three of the fixture and the one added here.
  EXPECT_EQ(InScene().size(), 4u);
}

TEST_F(MagicEraserTest, SamplesWithoutPrimaryOrWithoutMovementEraseNothing) {
  // Placed on a, so an eraser that ignored the missing Primary flag would have something to hit.
  InputData secondary = scene_.Sample(1, kDown, {2.5f, 0.5f}, 0.0, InputType::Mouse, false);
  EXPECT_EQ(Feed(&eraser_, secondary), CaptureResult::kRefuse);

  Feed(&eraser_, scene_.Sample(2, kDown, {0, 0.5f}, 0.0));
  // Settles the drag while sweeping from 0 to 1, short of a at 2, so the next sample tests the
  // unmoved case and not a pending tap.
  Feed(&eraser_, scene_.Sample(2, kMove, {1, 0.5f}, 0.1));
  // A sample at the same world position as the previous one sweeps nothing.
  Feed(&eraser_, scene_.Sample(2, kMove, {1, 0.5f}, 0.2));
  EXPECT_THAT(eraser_.hidden(), IsEmpty());
  for (ElementId id : {a_, b_, c_}) EXPECT_EQ(scene_.VisibilityOf(id), kVisibilityAll);
}

TEST_F(MagicEraserTest, DisablingMidStrokeRestoresTheHiddenElements) {
  Feed(&eraser_, scene_.Sample(1, kDown, {0, 0.5f}, 0.0));
  Feed(&eraser_, scene_.Sample(1, kMove, {3.5f, 0.5f}, 0.1));
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityNone);
  // The restore happens inside this call, without waiting for an up or a cancel.
  eraser_.Enable(false);
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityAll);
  EXPECT_TRUE(eraser_.RefuseAllNewInput());
  EXPECT_THAT(eraser_.hidden(), IsEmpty());
}

TEST_F(MagicEraserTest, ElementsRemovedMeanwhileAreSkipped) {
  Feed(&eraser_, scene_.Sample(1, kDown, {0, 0.5f}, 0.0));
  Feed(&eraser_, scene_.Sample(1, kMove, {6.5f, 0.5f}, 0.1));
  // The eraser is not told of this: a stays in hidden_ and is passed to RemoveElements again at
  // the up, where the scene graph has to skip it.
  scene_.graph->RemoveElements(a_, SourceDetails::FromEngine());
  Feed(&eraser_, scene_.Sample(1, kUp, {6.5f, 0.5f}, 0.2));
  // The first removal is the direct one above, the second the eraser's batch. The stroke ended at
  // 6.5, so c was never in it.
  ASSERT_EQ(scene_.recorder.removals.size(), 2u);
  EXPECT_THAT(scene_.recorder.removals[1], UnorderedElementsAre(b_));
  EXPECT_EQ(InScene(), std::vector<ElementId>{c_});
}

// Keeps the plain eraser of the base fixture beside the handler's, both on one scene and one
// dispatch.
class StylusEraserTest : public MagicEraserTest {
 protected:
  StylusEraserTest() : handler_(scene_.flags, scene_.dispatch, scene_.graph) {}
  MagicEraserStylusHandler handler_;
};

TEST_F(StylusEraserTest, IgnoresEverythingButTheEraserEndOfAPen) {
  MagicEraser* stylus = handler_.eraser();
  EXPECT_EQ(stylus->Priority(), 3);
  EXPECT_TRUE(stylus->Enabled());
  // A plain pen stroke across a is not the stylus eraser's business.
  EXPECT_EQ(Feed(stylus, scene_.Sample(1, kDown, {0, 0.5f}, 0.0)), CaptureResult::kNone);
  EXPECT_EQ(Feed(stylus, scene_.Sample(1, kMove, {3.5f, 0.5f}, 0.1)), CaptureResult::kNone);
  EXPECT_EQ(Feed(stylus, scene_.Sample(3, kDown, {2.5f, 0.5f}, 0.0, InputType::Mouse, false)),
            CaptureResult::kNone);
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityAll);

  // The eraser end erases; a non-primary eraser sample is declined without a refusal.
  const uint32_t eraser = input::Eraser;
  // The Eraser flag gets this sample past the first filter, so the missing Primary flag is what
  // declines it.
  EXPECT_EQ(Feed(stylus, scene_.Sample(2, kDown | eraser, {0, 0.5f}, 1.0, InputType::Pen, false)),
            CaptureResult::kNone);
  EXPECT_EQ(Feed(stylus, scene_.Sample(2, kDown | eraser, {0, 0.5f}, 1.0)),
            CaptureResult::kCapture);
  Feed(stylus, scene_.Sample(2, kMove | eraser, {3.5f, 0.5f}, 1.1));
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityNone);
  // The same cancel makes the plain eraser answer kRefuse; here the elements come back but the
  // result is kNone.
  EXPECT_EQ(Feed(stylus, scene_.Sample(2, kCancelUp | eraser, {3.5f, 0.5f}, 1.2)),
            CaptureResult::kNone);
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityAll);
}

TEST_F(StylusEraserTest, FlagZeroSwitchesItOnlyWhenItsValueChanges) {
  MagicEraser* stylus = handler_.eraser();
  const uint32_t eraser = input::Eraser;
  Feed(stylus, scene_.Sample(2, kDown | eraser, {0, 0.5f}, 1.0));
  Feed(stylus, scene_.Sample(2, kMove | eraser, {3.5f, 0.5f}, 1.1));
  ASSERT_EQ(scene_.VisibilityOf(a_), kVisibilityNone);

  // A repeated "clear" keeps the stroke in progress.
  scene_.flags->SetFlag(settings::Flag::kReadOnlyMode, false);
  // Read-only false asks for an enabled eraser, which it already is, so the handler returns before
  // Enable could bring a back.
  EXPECT_TRUE(stylus->Enabled());
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityNone);
  // The handler ignores flags other than read-only mode, even when their value changes.
  scene_.flags->SetFlag(settings::Flag::kCropMode, true);
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityNone);

  // Now the wanted state differs from the current one, so Enable(false) runs and shows a again in
  // mid-stroke.
  scene_.flags->SetFlag(settings::Flag::kReadOnlyMode, true);
  EXPECT_FALSE(stylus->Enabled());
  EXPECT_TRUE(stylus->RefuseAllNewInput());
  EXPECT_EQ(scene_.VisibilityOf(a_), kVisibilityAll);
  scene_.flags->SetFlag(settings::Flag::kReadOnlyMode, true);
  EXPECT_FALSE(stylus->Enabled());

  scene_.flags->SetFlag(settings::Flag::kReadOnlyMode, false);
  EXPECT_TRUE(stylus->Enabled());
  EXPECT_FALSE(stylus->RefuseAllNewInput());
}

TEST_F(StylusEraserTest, ErasesThroughTheInputDispatchAheadOfTheTool) {
  // Both erasers are registered; a pen's eraser end reaches the stylus eraser first.
  const uint32_t eraser = input::Eraser;
  InputData down = scene_.Sample(4, kDown | eraser, {0, 0.5f}, 0.0);
  scene_.dispatch->Dispatch(scene_.camera, down);
  InputData move = scene_.Sample(4, kMove | eraser, {3.5f, 0.5f}, 0.1);
  scene_.dispatch->Dispatch(scene_.camera, move);
  // The handler's eraser has priority 3 against 0 for the plain one, and it answers the down with
  // kCapture.
  EXPECT_EQ(scene_.dispatch->CapturerOf(4), handler_.eraser());
  InputData up = scene_.Sample(4, kUp | eraser, {3.5f, 0.5f}, 0.2);
  scene_.dispatch->Dispatch(scene_.camera, up);
  // A single batch also shows that the plain eraser did not remove anything for the same contact.
  ASSERT_EQ(scene_.recorder.removals.size(), 1u);
  EXPECT_THAT(scene_.recorder.removals[0], UnorderedElementsAre(a_));
}

}  // namespace
}  // namespace corvane
