/*
 * Exercises the element manipulation tool from selection to commit, over a small scene with a
 * renderer that records its calls. A fixture test selects elements, feeds pointer samples through
 * OnInput, then checks four outputs: the scene graph, the change listener, the recorded renderer
 * calls and the counts kept by the cancel and tap callbacks. The accumulated transform lives in
 * the tool until a lift or a disable commits it, so the order of selecting, pressing, moving and
 * lifting matters in each test. The tests after the fixture's call the pure functions directly:
 * the step transform with its precision limits, and matrix printing.
 */
#include "engine/realtime/element_manipulation_tool.h"

#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/types/source_details.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/recording_manipulation_renderer.h"
#include "test_support/tool_services.h"

namespace corvane {
namespace {

using input::CaptureResult;
using input::InputType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RecordingManipulationRenderer;

// The three phases of a contact as the samples carry them. A lift has TUp without InContact, and a
// sample with neither, flags 0, is a pointer moving without touching.
constexpr uint32_t kDown = input::InContact | input::TDown;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;

glm::mat4 Translation(float x, float y) {
  return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, 0));
}

// glm indexes a matrix column first, so a[3][0] is the x translation; the message gives the
// failing entry in that same order. An eps of 0 demands exact equality, which the precision test
// uses.
void ExpectMatNear(const glm::mat4& a, const glm::mat4& b, float eps = 1e-4f) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], eps) << "[" << c << "][" << r << "]";
  }
}

void ExpectRectNear(const rect& a, const rect& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.Left(), b.Left(), eps) << a.ToString() << " vs " << b.ToString();
  EXPECT_NEAR(a.Bottom(), b.Bottom(), eps) << a.ToString() << " vs " << b.ToString();
  EXPECT_NEAR(a.Right(), b.Right(), eps) << a.ToString() << " vs " << b.ToString();
  EXPECT_NEAR(a.Top(), b.Top(), eps) << a.ToString() << " vs " << b.ToString();
}

// The tool over a scene of three 10 x 10 elements in a row; one world unit is one
// centimetre and one screen pixel.
class ElementManipulationToolTest : public ::testing::Test {
 protected:
  // c_ is 5 x 5 where a_ and b_ are 10 x 10, so tests of the smallest bounds can tell size from
  // selection order. The second constructor argument is false: this tool is not registered with
  // the input dispatch and gets its samples from Feed. The tap callback stores the camera's
  // window, which is enough to tell which view was passed.
  ElementManipulationToolTest() {
    a_ = s_.Add("a", rect(0, 0, 10, 10));
    b_ = s_.Add("b", rect(20, 0, 30, 10));
    c_ = s_.Add("c", rect(40, 0, 45, 5));
    tool_ = std::make_unique<tools::ElementManipulationTool>(
        *s_.registry, false, [this] { ++cancels_; },
        [this](const Camera& camera) { taps_.push_back(camera.WorldWindow()); },
        std::make_unique<RecordingManipulationRenderer>(&record_));
  }

  // Enable must come before SetElements, because enabling drops whatever selection the tool holds;
  // the other way round the test would run without one. It also means a second Select in a test
  // starts afresh.
  void Select(const std::vector<ElementId>& ids) {
    tool_->Enable(true);
    tool_->SetElements(s_.camera, ids);
  }
  // Passes the fixture's own camera with the sample. Tests that need the view to change during a
  // gesture call OnInput themselves.
  CaptureResult Feed(uint32_t id, uint32_t flags, glm::vec2 pos, double t,
                     InputType type = InputType::Touch, bool primary = true,
                     int32_t pointers_down = -1) {
    return tool_->OnInput(s_.Sample(id, flags, pos, t, type, primary, pointers_down), s_.camera);
  }
  // A one-finger drag slow enough to be neither a tap nor a long press decision issue:
  // it moves by `delta` in three steps and lifts.
  void Drag(glm::vec2 from, glm::vec2 delta) {
    Feed(1, kDown, from, 0.0);
    Feed(1, kMove, from + delta / 3.0f, 0.1);
    Feed(1, kMove, from + delta * (2.0f / 3.0f), 0.2);
    Feed(1, kMove, from + delta, 0.3);
    // The lift repeats the last position, so it adds no movement and the committed translation is
    // exactly `delta`.
    Feed(1, kUp, from + delta, 0.4);
  }
  // Counts recorded batches by the type of their first entry, so visibility changes are left out;
  // the empty check has to precede front(). Transforms a test applies to the scene itself are
  // counted too, so a test that moves an element first and then drags it sees 2.
  size_t TransformBatches() const {
    size_t n = 0;
    for (const auto& batch : s_.recorder.mutation_batches) {
      if (!batch.empty() && batch.front().type == kTransform) ++n;
    }
    return n;
  }

  testing::ToolServices s_;
  ElementId a_, b_, c_;
  // Declared before tool_, which owns the renderer writing into it: members are destroyed in
  // reverse order, so the record outlives its writer. The same holds for s_, whose registry the
  // tool was built from.
  RecordingManipulationRenderer::Record record_;
  std::unique_ptr<tools::ElementManipulationTool> tool_;
  int cancels_ = 0;
  std::vector<rect> taps_;
};

TEST_F(ElementManipulationToolTest, SelectingHidesTheElementsAndHandsThemToTheRenderer) {
  // b_ goes first although a_ lies left of it, so the checks below show that ids keep the order of
  // the call and that b_, not a_, wins the tie for smallest.
  Select({b_, a_});
  EXPECT_EQ(s_.VisibilityOf(a_), kVisibilityManipulated);
  EXPECT_EQ(s_.VisibilityOf(b_), kVisibilityManipulated);
  EXPECT_EQ(s_.VisibilityOf(c_), kVisibilityAll);
  EXPECT_THAT(record_.set_ids, ElementsAre(b_, a_));
  ExpectRectNear(record_.set_visible_part, rect(0, 0, 30, 10));
  ExpectRectNear(tool_->selection_bounds(), rect(0, 0, 30, 10));
  EXPECT_EQ(tool_->smallest_bounds(), rect(20, 0, 30, 10)) << "ties keep the earlier element";
  EXPECT_FALSE(tool_->manipulating());
  EXPECT_EQ(cancels_, 0);
}

TEST_F(ElementManipulationToolTest, SmallestBoundsAreThoseOfTheSmallestElement) {
  Select({a_, c_, b_});
  EXPECT_EQ(tool_->smallest_bounds(), rect(40, 0, 45, 5));
}

TEST_F(ElementManipulationToolTest, SelectionEntirelyOffScreenCancels) {
  const ElementId far = s_.Add("far", rect(900, 900, 910, 910));
  Select({far});
  // The tool cancels from within SetElements: no sample has been fed yet. The element stays
  // visible and the renderer never hears of the selection.
  EXPECT_EQ(cancels_, 1);
  EXPECT_FALSE(tool_->HasSelection());
  EXPECT_EQ(s_.VisibilityOf(far), kVisibilityAll);
  EXPECT_EQ(record_.Count("SetElements"), 0u);
}

// A contact must start inside the selection grown by 1.5 touch sizes: 0.9 cm for a
// finger, 0.45 cm for a mouse or pen.
TEST_F(ElementManipulationToolTest, ContactMustStartInsideTheGrownSelection) {
  struct Case {
    InputType type;
    float outside_cm;
    bool starts;
  };
  const Case cases[] = {
      {InputType::Touch, 0.8f, true},   {InputType::Touch, 1.0f, false},
      {InputType::Mouse, 0.4f, true},   {InputType::Mouse, 0.5f, false},
      {InputType::Pen, 0.4f, true},     {InputType::Pen, 0.5f, false},
      {InputType::Touch, -5.0f, true},  // Well inside.
  };
  // a_ ends at x = 10, so a finger may start up to 10.9 and a mouse or pen up to 10.45. A touch at
  // 10.8 is captured and one at 11.0 refused; a mouse at 10.4 is captured and one at 10.5 refused.
  // A refused press also ends the selection, which is why the cancel count, HasSelection and
  // visibility are checked along with the result.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(c.type) << ", "
                                      << c.outside_cm << " cm");
    cancels_ = 0;
    Select({a_});
    const CaptureResult result = Feed(1, kDown, glm::vec2(10 + c.outside_cm, 5), 0, c.type);
    EXPECT_EQ(result, c.starts ? CaptureResult::kCapture : CaptureResult::kRefuse);
    EXPECT_EQ(tool_->manipulating(), c.starts);
    EXPECT_EQ(tool_->HasSelection(), c.starts);
    EXPECT_EQ(cancels_, c.starts ? 0 : 1);
    EXPECT_EQ(s_.VisibilityOf(a_), c.starts ? kVisibilityManipulated : kVisibilityAll);
    // Ends the gesture that the accepted cases leave open. The press never moved, so a_ is still
    // at 0..10 for the next case.
    tool_->Enable(false);
  }
}

TEST_F(ElementManipulationToolTest, StartInsideFrameFollowsTheAccumulatedTransform) {
  Select({a_});
  // Move the selection 20 to the right without lifting, then lift and press again at the
  // new place: the grown frame is now (20..30) +- 0.9.
  Feed(1, kDown, glm::vec2(5, 5), 0.0);
  Feed(1, kMove, glm::vec2(10, 5), 0.1);
  Feed(1, kMove, glm::vec2(25, 5), 0.2);
  ASSERT_TRUE(tool_->manipulating());
  ExpectMatNear(tool_->transform(), Translation(20, 0));
  // x = 35 lies beyond 30.9, the right edge of the moved and grown frame, so a first contact there
  // would be refused. It is captured because the first finger is still down.
  EXPECT_EQ(Feed(2, kDown, glm::vec2(35, 5), 0.3, InputType::Touch, false, 2),
            CaptureResult::kCapture)
      << "a second finger joins a gesture in progress without a check";
}

TEST_F(ElementManipulationToolTest, WithoutTheCheckAContactAnywhereStarts) {
  tool_->set_start_inside_check(false);
  Select({a_});
  EXPECT_EQ(Feed(1, kDown, glm::vec2(300, 300), 0), CaptureResult::kCapture);
  EXPECT_TRUE(tool_->manipulating());
}

TEST_F(ElementManipulationToolTest, DragCommitsOneTransformBatchAndKeepsTheSelection) {
  Select({a_, b_});
  Drag(glm::vec2(5, 5), glm::vec2(3, 4));

  // One batch for the whole drag, although it took several samples: the moves only change the
  // tool's transform, and the scene is written at the lift.
  ASSERT_EQ(TransformBatches(), 1u);
  std::vector<ElementMutationInfo> batch;
  for (const auto& b : s_.recorder.mutation_batches) {
    if (b.front().type == kTransform) batch = b;
  }
  ASSERT_EQ(batch.size(), 2u);
  for (const ElementMutationInfo& m : batch) {
    EXPECT_EQ(m.type, kTransform);
    ExpectMatNear(m.after.transform, Translation(3, 4));
  }
  // Both elements moved, yet the listener gets a single event, with the engine named as its
  // origin.
  ASSERT_EQ(s_.element_listener->mutated.size(), 1u) << "the page hears one change";
  EXPECT_EQ(s_.element_listener->mutated[0].source.origin(),
            proto::SourceDetails::ENGINE);

  // Re-selected from the committed state.
  EXPECT_FALSE(tool_->manipulating());
  EXPECT_THAT(tool_->elements(), ElementsAre(a_, b_));
  ExpectMatNear(tool_->transform(), glm::mat4(1.0f));
  // The old bounds (0, 0, 30, 10) shifted by (3, 4). The movement now lives in the elements
  // themselves, so the tool's transform is back to identity; keeping it as well would apply the
  // drag twice.
  ExpectRectNear(tool_->selection_bounds(), rect(3, 4, 33, 14));
  // One call from Select and one from the re-selection after the commit.
  EXPECT_EQ(record_.Count("SetElements"), 2u);
  EXPECT_EQ(s_.VisibilityOf(a_), kVisibilityManipulated);
  EXPECT_EQ(cancels_, 0);
}

TEST_F(ElementManipulationToolTest, CommitAppliesOnTopOfEachElementsOwnTransform) {
  // Puts a_ at y = 100..110, which is why the drag starts at y = 105. This call records a
  // transform batch of its own, so the count below is 2: this one and the commit.
  s_.graph->TransformElements(std::vector<ElementId>{a_}, std::vector<glm::mat4>{Translation(0, 100)},
                              SourceDetails::FromEngine());
  Select({a_});
  Drag(glm::vec2(5, 105), glm::vec2(6, 0));
  EXPECT_EQ(TransformBatches(), 2u);
  ExpectMatNear(s_.graph->GetElementMetadata(a_).transform, Translation(6, 100));
}

TEST_F(ElementManipulationToolTest, PressWithoutMovementCommitsNothing) {
  Select({a_});
  Feed(1, kDown, glm::vec2(5, 5), 0.0);
  Feed(1, kMove, glm::vec2(5, 5), 0.5);  // A long press, not a tap.
  // The lift is captured because half a second of holding has ruled out a tap; the lift of a
  // primary tap is refused instead. With an identity transform there is nothing to write, so
  // neither the scene nor the listener sees a change.
  EXPECT_EQ(Feed(1, kUp, glm::vec2(5, 5), 0.6), CaptureResult::kCapture);
  EXPECT_EQ(TransformBatches(), 0u);
  EXPECT_THAT(s_.element_listener->mutated, IsEmpty());
  EXPECT_TRUE(tool_->HasSelection()) << "still re-selected";
  EXPECT_EQ(cancels_, 0);
}

TEST_F(ElementManipulationToolTest, DisablingCommitsAGestureInProgressButNoUnmovedSelection) {
  Select({a_});
  tool_->Enable(false);
  EXPECT_EQ(TransformBatches(), 0u) << "an unmoved selection is no change";
  EXPECT_EQ(s_.VisibilityOf(a_), kVisibilityAll);

  Select({a_});
  Feed(1, kDown, glm::vec2(5, 5), 0.0);
  Feed(1, kMove, glm::vec2(7, 5), 0.1);
  Feed(1, kMove, glm::vec2(9, 5), 0.2);
  // No lift was fed, so disabling itself commits the 4 units moved from x = 5 to x = 9. Unlike a
  // lift, it does not select the elements again.
  tool_->Enable(false);
  EXPECT_EQ(TransformBatches(), 1u);
  ExpectMatNear(s_.graph->GetElementMetadata(a_).transform, Translation(4, 0));
  EXPECT_FALSE(tool_->HasSelection()) << "disabled: no re-selection";
  EXPECT_FALSE(tool_->manipulating());
  EXPECT_EQ(s_.VisibilityOf(a_), kVisibilityAll);
  EXPECT_EQ(record_.Count("ReleaseElements"), 0u) << "released only while enabled";
  EXPECT_EQ(cancels_, 0);
  EXPECT_TRUE(tool_->RefuseAllNewInput());
}

TEST_F(ElementManipulationToolTest, RightButtonCancelsAndRefuses) {
  Select({a_});
  Feed(1, kDown, glm::vec2(5, 5), 0.0, InputType::Mouse);
  // The right button appears in the middle of a drag. The selection is dropped and the movement so
  // far is thrown away rather than committed, and since the tool is still enabled the renderer is
  // told to release the elements.
  EXPECT_EQ(Feed(1, kMove | input::Right, glm::vec2(6, 5), 0.1, InputType::Mouse),
            CaptureResult::kRefuse);
  EXPECT_EQ(cancels_, 1);
  EXPECT_FALSE(tool_->HasSelection());
  EXPECT_FALSE(tool_->manipulating());
  EXPECT_EQ(s_.VisibilityOf(a_), kVisibilityAll);
  EXPECT_EQ(record_.Count("ReleaseElements"), 1u);
  EXPECT_EQ(TransformBatches(), 0u);
}

TEST_F(ElementManipulationToolTest, PrimaryTapCallsBackWithTheCameraThenCancels) {
  Select({a_});
  EXPECT_EQ(Feed(1, kDown, glm::vec2(5, 5), 0.0), CaptureResult::kCapture);
  // Lifting after 0.05 seconds on the same spot makes this a tap. The sample is refused because
  // the tap has ended the selection.
  EXPECT_EQ(Feed(1, kUp, glm::vec2(5, 5), 0.05), CaptureResult::kRefuse);
  ASSERT_EQ(taps_.size(), 1u);
  EXPECT_EQ(taps_[0], s_.camera.WorldWindow());
  EXPECT_EQ(cancels_, 1);
  EXPECT_EQ(TransformBatches(), 0u) << "a tap cancels rather than commits";
}

TEST_F(ElementManipulationToolTest, TapOfASecondNonPrimaryPointerDoesNotCancel) {
  Select({a_});
  Feed(1, kDown, glm::vec2(5, 5), 0.0);
  Feed(1, kMove, glm::vec2(5, 5), 0.4);  // The first finger is held: a long press.
  Feed(2, kDown, glm::vec2(6, 6), 0.5, InputType::Touch, false, 2);
  // As brief as a tap, but from a non-primary pointer while the first finger is still down, so the
  // gesture goes on and neither callback runs.
  EXPECT_EQ(Feed(2, kUp, glm::vec2(6, 6), 0.55, InputType::Touch, false, 1),
            CaptureResult::kCapture);
  EXPECT_TRUE(taps_.empty());
  EXPECT_EQ(cancels_, 0);
  EXPECT_TRUE(tool_->manipulating());
}

TEST_F(ElementManipulationToolTest, RemovingOneOfThreeReselectsTheOtherTwo) {
  Select({a_, b_, c_});
  Feed(1, kDown, glm::vec2(5, 5), 0.0);
  Feed(1, kMove, glm::vec2(8, 5), 0.1);
  ASSERT_TRUE(tool_->manipulating());
  const size_t set_calls = record_.Count("SetElements");
  s_.graph->RemoveElements(b_, SourceDetails::FromEngine());

  EXPECT_THAT(tool_->elements(), ElementsAre(a_, c_));
  // The 3 units dragged before the removal are discarded, not committed: a_ and c_ are still at
  // their scene positions, so the bounds run from 0 to 45. The tool's own state is current at
  // once, while the renderer keeps the old set until Update.
  ExpectMatNear(tool_->transform(), glm::mat4(1.0f));
  ExpectRectNear(tool_->selection_bounds(), rect(0, 0, 45, 10));
  EXPECT_EQ(cancels_, 0);
  EXPECT_EQ(record_.Count("SetElements"), set_calls) << "the renderer hears at the next frame";
  tool_->Update(s_.camera, 0);
  EXPECT_THAT(record_.set_ids, ElementsAre(a_, c_));
  EXPECT_EQ(record_.Count("SetElements"), set_calls + 1);

  s_.graph->RemoveElements(std::vector<ElementId>{a_, c_}, SourceDetails::FromEngine());
  EXPECT_FALSE(tool_->HasSelection());
  EXPECT_EQ(cancels_, 1);
}

// The selection is kept by position: after a removal batch, a mutation batch is judged
// against each remaining element's own transform, and a commit applies on top of it.
TEST_F(ElementManipulationToolTest, SelectionKeepsItsOrderAndTransformsThroughBatches) {
  const ElementId d = s_.Add("d", rect(60, 0, 70, 10));
  const ElementId e = s_.Add("e", rect(80, 0, 90, 10));
  const ElementId other = s_.Add("other", rect(0, 40, 10, 50));
  // Every element its own transform, so that comparing against a neighbour's shows.
  const std::vector<ElementId> all = {a_, b_, c_, d, e, other};
  // own[i] belongs to all[i]: a_ is raised by 1, b_ by 2, and so on up to 6 for `other`. With no
  // two alike, a transform compared with the wrong element's would look like a change.
  std::vector<glm::mat4> own;
  for (size_t i = 0; i < all.size(); ++i) {
    own.push_back(Translation(0, static_cast<float>(i + 1)));
  }
  s_.graph->TransformElements(all, own, SourceDetails::FromEngine());
  auto own_of = [&](ElementId id) {
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] == id) return own[i];
    }
    return glm::mat4(1.0f);
  };

  Select({e, b_, d, a_, c_});
  size_t set_calls = record_.Count("SetElements");
  // Selected and unselected ids mixed, one twice, one not in the scene.
  s_.graph->RemoveElements(std::vector<ElementId>{other, d, e, ElementId(ElementId::kPoly, 999), d},
                           SourceDetails::FromEngine());
  // d and e leave gaps on both sides of b_, and the three that remain keep their relative order.
  // The repeated id, the unselected one and the unknown one have no effect.
  EXPECT_THAT(tool_->elements(), ElementsAre(b_, a_, c_));
  tool_->Update(s_.camera, 0);
  EXPECT_THAT(record_.set_ids, ElementsAre(b_, a_, c_));
  EXPECT_EQ(record_.Count("SetElements"), set_calls + 1) << "one re-selection for the batch";
  EXPECT_EQ(cancels_, 0);

  // The scene sends back each element's own transform, in another order: nothing changed.
  set_calls = record_.Count("SetElements");
  // The batch order c, a, b differs from the selection order b, a, c, so matching by position
  // would pair wrong elements and cause a re-selection. The tool has to look each one up by id.
  s_.graph->TransformElements(std::vector<ElementId>{c_, a_, b_},
                              std::vector<glm::mat4>{own_of(c_), own_of(a_), own_of(b_)},
                              SourceDetails::FromEngine());
  EXPECT_EQ(record_.Count("SetElements"), set_calls);

  // One selected element moved elsewhere: re-selected from the scene.
  own.push_back(Translation(0, 30));
  // The new transform of b_ sits at the end of `own`, past the last index of `all`, so own_of(b_)
  // still returns the old one. That is why b_ is checked against own.back() after the drag.
  s_.graph->TransformElements(std::vector<ElementId>{b_}, std::vector<glm::mat4>{own.back()},
                              SourceDetails::FromEngine());
  // A transform changed from outside re-selects at once, whereas a removal waits for the next
  // Update.
  EXPECT_EQ(record_.Count("SetElements"), set_calls + 1);
  EXPECT_THAT(tool_->elements(), ElementsAre(b_, a_, c_));

  // With b_ now at y = 30..40 and a_ and c_ below y = 12, the point (25, 20) touches no element.
  // The drag starts all the same, because a press is tested against the bounds of the whole
  // selection.
  Drag(glm::vec2(25, 20), glm::vec2(3, 0));
  ExpectMatNear(s_.graph->GetElementMetadata(a_).transform, Translation(3, 0) * own_of(a_));
  ExpectMatNear(s_.graph->GetElementMetadata(b_).transform, Translation(3, 0) * own.back());
  ExpectMatNear(s_.graph->GetElementMetadata(c_).transform, Translation(3, 0) * own_of(c_));
  EXPECT_THAT(tool_->elements(), ElementsAre(b_, a_, c_));

  // A batch that takes every selected element cancels once.
  s_.graph->RemoveElements(std::vector<ElementId>{c_, a_, b_}, SourceDetails::FromEngine());
  EXPECT_FALSE(tool_->HasSelection());
  EXPECT_EQ(cancels_, 1);
}

// Removals shrink the selection's bounds at once, as a fresh selection of what is left
// would have them; the renderer is handed what is left once, at the next frame.
TEST_F(ElementManipulationToolTest, RemovalsShrinkTheBoundsAtOnceAndReselectAtTheFrame) {
  const ElementId far = s_.Add("far", rect(900, 900, 910, 910));
  const ElementId small = s_.Add("small", rect(50, 50, 52, 52));
  // a_ is listed twice, and both entries must go when it is removed. `far` is off screen, but the
  // selection holds because others are visible.
  Select({small, a_, far, b_, c_, a_});
  const size_t set_calls = record_.Count("SetElements");
  struct Step {
    ElementId removed;
    std::vector<ElementId> left;
    rect smallest;
  };
  const Step steps[] = {
      {c_, {small, a_, far, b_, a_}, rect(50, 50, 52, 52)},
      {small, {a_, far, b_, a_}, rect(0, 0, 10, 10)},
      {far, {a_, b_, a_}, rect(0, 0, 10, 10)},
      {a_, {b_}, rect(20, 0, 30, 10)},
  };
  // The smallest bounds must be found anew when their element goes: without `small`, a_, far and
  // b_ tie at 10 x 10 and the earliest, a_, wins. The total also shrinks: removing `far` takes it
  // from (0, 0, 910, 910) to (0, 0, 30, 10). No step reaches the renderer.
  for (const Step& step : steps) {
    SCOPED_TRACE(::testing::Message() << "removing " << step.removed.ToString());
    s_.graph->RemoveElements(step.removed, SourceDetails::FromEngine());
    EXPECT_EQ(tool_->elements(), step.left);
    EXPECT_EQ(tool_->selection_bounds(), s_.graph->GetBounds(step.left));
    EXPECT_EQ(tool_->smallest_bounds(), step.smallest);
    EXPECT_EQ(record_.Count("SetElements"), set_calls);
  }
  EXPECT_EQ(cancels_, 0);
  // Update hands over the set left by four removals in one call, before passing on the bounds; the
  // Draw after it finds nothing more to send.
  tool_->Update(s_.camera, 0);
  tool_->Draw(s_.camera, 0);
  EXPECT_EQ(record_.Count("SetElements"), set_calls + 1) << "one re-selection for the frame";
  EXPECT_THAT(record_.set_ids, ElementsAre(b_));
  ExpectRectNear(record_.set_visible_part, rect(20, 0, 30, 10));
  EXPECT_EQ(record_.update_bounds, rect(20, 0, 30, 10));
  EXPECT_EQ(s_.VisibilityOf(b_), kVisibilityManipulated);
}

// The selection ends with the removal that leaves nothing of it on screen, or nothing at
// all, as it did when each removal re-selected at once.
TEST_F(ElementManipulationToolTest, RemovalThatLeavesNothingOnScreenCancelsAtOnce) {
  const ElementId far = s_.Add("far", rect(900, 900, 910, 910));
  Select({a_, far});
  s_.graph->RemoveElements(c_, SourceDetails::FromEngine());
  EXPECT_EQ(cancels_, 0);
  s_.graph->RemoveElements(a_, SourceDetails::FromEngine());
  // `far` is still selected here, but nothing of the selection is on screen any more. The tool
  // cancels without waiting for a frame and makes `far` visible again.
  EXPECT_EQ(cancels_, 1);
  EXPECT_FALSE(tool_->HasSelection());
  EXPECT_EQ(s_.VisibilityOf(far), kVisibilityAll);
  EXPECT_EQ(record_.Count("ReleaseElements"), 1u);

  Select({b_, far});
  tool_->Update(s_.camera, 0);
  s_.graph->RemoveElements(far, SourceDetails::FromEngine());
  EXPECT_EQ(cancels_, 1) << "b is on screen";
  // Removing `far` left a hand-over due at the next frame. Ending the selection must clear it, or
  // the Update below would give the renderer elements that are gone.
  s_.graph->RemoveElements(b_, SourceDetails::FromEngine());
  EXPECT_EQ(cancels_, 2);
  EXPECT_EQ(record_.Count("ReleaseElements"), 2u);
  const size_t set_calls = record_.Count("SetElements");
  tool_->Update(s_.camera, 0);
  EXPECT_EQ(record_.Count("SetElements"), set_calls) << "nothing owed after the end";
}

TEST_F(ElementManipulationToolTest, RemovingOtherElementsChangesNothing) {
  Select({a_, b_});
  const size_t set_calls = record_.Count("SetElements");
  s_.graph->RemoveElements(c_, SourceDetails::FromEngine());
  EXPECT_EQ(record_.Count("SetElements"), set_calls);
  EXPECT_THAT(tool_->elements(), ElementsAre(a_, b_));
}

TEST_F(ElementManipulationToolTest, TransformChangedElsewhereReselects) {
  Select({a_, b_});
  const size_t set_calls = record_.Count("SetElements");
  // A visibility change reaches the tool as a mutation too, and the tool itself hides elements
  // this way. Re-selecting on it would be needless, so only a changed transform of a selected
  // element counts.
  s_.graph->SetElementVisibility(a_, kVisibilityManipulated);  // No transform change.
  s_.graph->TransformElements(std::vector<ElementId>{c_}, std::vector<glm::mat4>{Translation(1, 0)},
                              SourceDetails::FromEngine());  // Not selected.
  EXPECT_EQ(record_.Count("SetElements"), set_calls);

  s_.graph->TransformElements(std::vector<ElementId>{b_}, std::vector<glm::mat4>{Translation(0, 50)},
                              SourceDetails::FromEngine());
  EXPECT_EQ(record_.Count("SetElements"), set_calls + 1);
  // b_ now spans y = 50..60 while a_ stays at 0..10, so the union reaches up to 60.
  ExpectRectNear(tool_->selection_bounds(), rect(0, 0, 30, 60));
}

// After a commit the tool re-selects through the view of the final sample, not the view of
// the selection: a selection moved where the final view does not show it is dropped.
TEST_F(ElementManipulationToolTest, ReselectsThroughTheCameraOfTheFinalSample) {
  Select({a_});
  Feed(1, kDown, glm::vec2(5, 5), 0.0);
  Feed(1, kMove, glm::vec2(6, 5), 0.1);
  Feed(1, kMove, glm::vec2(7, 5), 0.2);
  Camera panned = s_.camera;
  panned.SetWorldWindow(rect(1000, 1000, 2000, 2000));
  // The commit comes first and the visibility test second: a_ keeps its 2 units of movement in the
  // scene although the selection is then dropped, with one cancel.
  tool_->OnInput(s_.Sample(1, kUp, glm::vec2(7, 5), 0.3), panned);
  EXPECT_EQ(TransformBatches(), 1u);
  EXPECT_FALSE(tool_->HasSelection()) << "off screen in the final view";
  EXPECT_EQ(cancels_, 1);

  Select({b_});
  Feed(1, kDown, glm::vec2(25, 5), 1.0);
  Feed(1, kMove, glm::vec2(26, 5), 1.1);
  Camera zoomed = s_.camera;
  zoomed.SetWorldWindow(rect(0, 0, 100, 100));
  tool_->OnInput(s_.Sample(1, kUp, glm::vec2(26, 5), 1.2), zoomed);
  ASSERT_TRUE(tool_->HasSelection());
  EXPECT_EQ(record_.set_camera.WorldWindow(), zoomed.WorldWindow());
  EXPECT_EQ(tool_->camera().WorldWindow(), zoomed.WorldWindow());
}

TEST_F(ElementManipulationToolTest, CapturesSamplesWithoutContact) {
  Select({a_});
  // No button or finger is down, so the start check does not apply, even far from the selection; a
  // press at the same place would be refused and end it.
  EXPECT_EQ(Feed(1, 0, glm::vec2(300, 300), 0, InputType::Mouse), CaptureResult::kCapture);
  EXPECT_TRUE(tool_->HasSelection());
  EXPECT_FALSE(tool_->manipulating());
}

TEST_F(ElementManipulationToolTest, DrawsAndUpdatesOnlyWhileEnabled) {
  Select({a_});
  tool_->Draw(s_.camera, 0);
  tool_->Update(s_.camera, 0);
  EXPECT_EQ(record_.Count("Draw"), 1u);
  EXPECT_EQ(record_.Count("Update"), 1u);
  EXPECT_EQ(record_.update_bounds, rect(0, 0, 10, 10));
  tool_->Enable(false);
  tool_->Draw(s_.camera, 0);
  tool_->Update(s_.camera, 0);
  EXPECT_EQ(record_.Count("Draw"), 1u);
  EXPECT_EQ(record_.Count("Update"), 1u);
}

TEST_F(ElementManipulationToolTest, EnableResetsAndTellsTheRenderer) {
  Select({a_});
  // The renderer is enabled before it receives any elements. Enabling again without disabling
  // first still resets the tool, and it releases the elements because the renderer is in use.
  EXPECT_EQ(record_.calls.front(), "Enable(1)");
  tool_->Enable(true);
  EXPECT_FALSE(tool_->HasSelection()) << "enabling starts without a selection";
  EXPECT_EQ(s_.VisibilityOf(a_), kVisibilityAll);
  EXPECT_EQ(record_.Count("ReleaseElements"), 1u);
}

TEST_F(ElementManipulationToolTest, RegistersWithTheInputDispatchOnlyWhenAsked) {
  RecordingManipulationRenderer::Record other;
  int registered_cancels = 0;
  tools::ElementManipulationTool registered(
      *s_.registry, true, [&registered_cancels] { ++registered_cancels; }, nullptr,
      std::make_unique<RecordingManipulationRenderer>(&other));
  EXPECT_EQ(registered.Priority(), 2);
  registered.Enable(true);
  registered.SetElements(s_.camera, {a_});
  Select({b_});
  // The press itself carries the right button, so one dispatched sample is enough to cancel. Both
  // tools hold a selection, so the fixture's tool would have something to lose if the sample
  // reached it.
  InputData right = s_.Sample(1, kDown | input::Right, glm::vec2(5, 5), 0, InputType::Mouse);
  s_.dispatch->Dispatch(s_.camera, right);
  EXPECT_EQ(registered_cancels, 1);
  EXPECT_EQ(cancels_, 0) << "the unregistered tool is fed by its owner only";
}

TEST_F(ElementManipulationToolTest, PinchScalesAboutThePivot) {
  // Both fingers land outside the grown frame of a_, which spans -0.9..10.9, so the check would
  // refuse the first one.
  tool_->set_start_inside_check(false);
  Select({a_});
  // Two fingers 40 apart (more than the tracker's 30 pixels) spread to 80, about the
  // centre (5, 5).
  Feed(1, kDown, glm::vec2(-15, 5), 0.0);
  Feed(2, kDown, glm::vec2(25, 5), 0.0, InputType::Touch, false, 2);
  Feed(1, kMove, glm::vec2(-35, 5), 0.1, InputType::Touch, true, 2);
  Feed(2, kMove, glm::vec2(45, 5), 0.1, InputType::Touch, false, 2);
  // The distance grows from 40 to 80, a scale of 2, so the width of 10 becomes 20. The midpoint of
  // -35 and 45 is still 5, so the centre stays. selection_bounds() is untransformed, hence the
  // explicit Transform.
  const rect moved = tool_->selection_bounds().Transform(tool_->transform());
  EXPECT_NEAR(moved.Width(), 20, 0.5);
  EXPECT_NEAR(moved.Center().x, 5, 0.5);
}

// ---- Step transforms

TouchTransform Step(float scale, float rotation, glm::vec2 pivot, glm::vec2 translation) {
  TouchTransform t;
  t.scale = scale;
  t.rotation = rotation;
  t.pivot = pivot;
  t.translation = translation;
  return t;
}

TEST(ComputeStepTransformTest, ScalesAboutThePivotAfterTheTranslation) {
  const TouchTransform step = Step(2, 0, glm::vec2(10, 10), glm::vec2(1, 0));
  const glm::mat4 m = tools::ElementManipulationTool::ComputeStepTransform(
      step, rect(0, 0, 10, 10), rect(0, 0, 20, 20), false);
  // (0, 0) moves to (1, 0), then scales about (10, 10) to (-8, -10).
  const glm::vec4 p = m * glm::vec4(0, 0, 0, 1);
  // The x value pins the order of the operations. Translating first gives (1 - 10) * 2 + 10 = -8;
  // scaling first would give -10 + 1 = -9.
  EXPECT_NEAR(p.x, -8, 1e-4);
  EXPECT_NEAR(p.y, -10, 1e-4);
  EXPECT_NEAR(p.z, 0, 1e-4);
}

TEST(ComputeStepTransformTest, RotatesOnlyWhenAllowed) {
  const TouchTransform step = Step(1, 1.5707964f, glm::vec2(0, 0), glm::vec2(0, 1e-3f));
  const glm::mat4 turned = tools::ElementManipulationTool::ComputeStepTransform(
      step, rect(0, 0, 10, 10), rect(0, 0, 10, 10), true);
  const glm::mat4 flat = tools::ElementManipulationTool::ComputeStepTransform(
      step, rect(0, 0, 10, 10), rect(0, 0, 10, 10), false);
  // With w = 0 the vector is a direction, so the translation drops out and only the rotation
  // shows. A quarter turn takes (1, 0) to (0, 1), counterclockwise.
  const glm::vec4 a = turned * glm::vec4(1, 0, 0, 0);
  const glm::vec4 b = flat * glm::vec4(1, 0, 0, 0);
  EXPECT_NEAR(a.x, 0, 1e-5);
  EXPECT_NEAR(a.y, 1, 1e-5);
  EXPECT_NEAR(b.x, 1, 1e-5);
  EXPECT_NEAR(b.y, 0, 1e-5);
}

// When the scaled result leaves the default camera's working range, the step keeps only
// its translation, unless the scale goes in the direction that is still safe.
TEST(ComputeStepTransformTest, PrecisionLimitsDropScaleAndRotationByDirection) {
  struct Case {
    const char* name;
    float scale;
    rect smallest;
    rect largest;
    bool scaled;
  };
  const glm::vec2 t(2, 3);
  const Case cases[] = {
      // Shrinking a tiny element (area <= 1) further below the working range: dropped.
      {"pinch-in, tiny smallest", 0.5f, rect(0, 0, 1e-5f, 1e-5f), rect(0, 0, 50, 50), false},
      // Shrinking where the smallest element covers more than 1 unit: kept, even though
      // the check fails.
      {"pinch-in, large smallest", 0.5f, rect(0, 0, 2e8f, 2e8f), rect(0, 0, 2e8f, 2e8f), true},
      // Growing a huge selection (area >= 1) beyond float precision: dropped.
      {"pinch-out, huge selection", 2.0f, rect(0, 0, 1, 1), rect(0, 0, 2e7f, 2e7f), false},
      // Growing a selection under 1 unit: kept.
      {"pinch-out, small selection", 2.0f, rect(0, 0, 0.5f, 0.5f), rect(0, 0, 0.5f, 0.5f),
       true},
      // Within range: kept.
      {"ordinary", 2.0f, rect(0, 0, 10, 10), rect(0, 0, 100, 100), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TouchTransform step = Step(c.scale, 0.3f, glm::vec2(0, 0), t);
    const glm::mat4 m =
        tools::ElementManipulationTool::ComputeStepTransform(step, c.smallest, c.largest, true);
    // Rotation does not change a direction's length, so the length is the scale alone, despite the
    // 0.3 radians in the step.
    const glm::vec4 unit = m * glm::vec4(1, 0, 0, 0);
    const float length = glm::length(glm::vec2(unit));
    if (c.scaled) {
      EXPECT_NEAR(length, c.scale, 1e-4);
    } else {
      // Compared with an eps of 0: a dropped step must be exactly the translation, with no trace
      // of the scale or the rotation.
      ExpectMatNear(m, Translation(t.x, t.y), 0);
    }
  }
}

TEST(IsScaleWithinPrecisionTest, Table) {
  const glm::mat4 identity(1.0f);
  EXPECT_TRUE(tools::IsScaleWithinPrecision(identity, rect(0, 0, 10, 10)));
  // A rect without width fails, and so does a sound rect that the matrix flattens to a point, as
  // the next check shows; the test is on the transformed rect.
  EXPECT_FALSE(tools::IsScaleWithinPrecision(identity, rect(0, 0, 0, 10))) << "no width";
  EXPECT_FALSE(tools::IsScaleWithinPrecision(glm::scale(identity, glm::vec3(0, 0, 1)),
                                             rect(0, 0, 10, 10)));
  // A window of 4e7 world units on 1000 pixels: zoom 2.5e-5, below 10x the minimum.
  EXPECT_FALSE(tools::IsScaleWithinPrecision(identity, rect(0, 0, 4e7f, 4e7f)));
  // A window far from the origin at a high zoom: coordinates in pixels beyond 2^24.
  EXPECT_FALSE(tools::IsScaleWithinPrecision(identity, rect(1e6f, 1e6f, 1e6f + 10, 1e6f + 10)));
}

TEST(Mat4ToStringTest, IdentityAndRowOrder) {
  EXPECT_EQ(Mat4ToString(glm::mat4(1.0f)),
            "    1.0000     0.0000     0.0000     0.0000\n"
            "    0.0000     1.0000     0.0000     0.0000\n"
            "    0.0000     0.0000     1.0000     0.0000\n"
            "    0.0000     0.0000     0.0000     1.0000\n");
  // Column-major: the translation is the last column, so it ends the first two rows.
  const std::string t = Mat4ToString(Translation(2.5f, -3));
  // Each row is 44 characters long: four numbers of width 10, three separating spaces and the
  // newline. The second row therefore starts at 44, and a minus sign takes up padding without
  // shifting the columns.
  EXPECT_EQ(t.substr(0, 44), "    1.0000     0.0000     0.0000     2.5000\n");
  EXPECT_EQ(t.substr(44, 44), "    0.0000     1.0000     0.0000    -3.0000\n");
}

}  // namespace
}  // namespace corvane
