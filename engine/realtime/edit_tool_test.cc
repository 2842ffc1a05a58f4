#include "engine/realtime/edit_tool.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/public/host/public_events.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_platform.h"
#include "test_support/recording_engine_listener.h"
#include "test_support/recording_manipulation_renderer.h"
#include "test_support/tool_services.h"

namespace corvane {
namespace {

using input::CaptureResult;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kDown = input::InContact | input::TDown;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;

// The edit tool over a rectangle scene on which one world unit is one centimetre, with
// samples going through the input dispatch like the engine's. Selection reports reach a
// recording listener through the public event hub.
class EditToolTest : public ::testing::Test {
 protected:
  EditToolTest() {
    frame_state_ =
        std::make_shared<FrameState>(std::make_shared<testing::FakePlatform>(), s_.engine_listener);
    events_->AddEngineListener(listener_.get());
    auto definitions = std::make_unique<service::DefinitionList>();
    definitions->Provide<SceneGraph>(s_.graph);
    definitions->Provide<settings::Flags>(s_.flags);
    definitions->Provide<input::InputDispatch>(s_.dispatch);
    definitions->Provide<GLResourceManager>(s_.gl_resources);
    definitions->Provide<FrameState>(frame_state_);
    definitions->Provide<PublicEvents>(events_);
    registry_ = std::make_unique<service::Registry>(std::move(definitions));
    tool_ = std::make_unique<tools::EditTool>(*registry_,
                                              std::make_unique<testing::RecordingManipulationRenderer>(&preview_));
    // The tool controller disables every tool it is given, and then enables the chosen one.
    tool_->Enable(false);
    tool_->Enable(true);
  }

  void Feed(uint32_t flags, glm::vec2 pos, double t) {
    InputData data = s_.Sample(1, flags, pos, t);
    s_.dispatch->Dispatch(s_.camera, data);
  }
  void Drag(glm::vec2 a, glm::vec2 b, double t = 0) {
    Feed(kDown, a, t);
    Feed(kMove, b, t + 0.1);
    Feed(kUp, b, t + 0.2);
  }
  void Tap(glm::vec2 p, double t = 0) {
    Feed(kDown, p, t);
    Feed(kUp, p, t + 0.05);
  }
  // The selection states reported so far.
  std::vector<bool> Reports() const {
    std::vector<bool> states;
    for (const proto::ToolEvent& e : listener_->tool_events()) {
      EXPECT_TRUE(e.has_selection_state());
      EXPECT_FALSE(e.has_pusher_position_update());
      EXPECT_FALSE(e.has_element_query_data());
      states.push_back(e.selection_state().has_selection());
    }
    return states;
  }
  // The transform batches the scene graph has sent (visibility changes left out).
  std::vector<std::vector<ElementMutationInfo>> TransformBatches() const {
    std::vector<std::vector<ElementMutationInfo>> batches;
    for (const auto& batch : s_.recorder.mutation_batches) {
      if (!batch.empty() && batch[0].type == kTransform) batches.push_back(batch);
    }
    return batches;
  }
  bool Selecting() const {
    return tool_->selection_tool().Enabled() &&
           !tool_->manipulation_tool().Enabled() && tool_->nothing_selected();
  }

  testing::ToolServices s_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<PublicEvents> events_ = std::make_shared<PublicEvents>();
  std::shared_ptr<testing::RecordingEngineListener> listener_ =
      std::make_shared<testing::RecordingEngineListener>();
  std::unique_ptr<service::Registry> registry_;
  testing::RecordingManipulationRenderer::Record preview_;
  std::unique_ptr<tools::EditTool> tool_;
};

TEST_F(EditToolTest, StartsSelectingAndRefusesInputItself) {
  EXPECT_TRUE(tool_->Enabled());
  EXPECT_TRUE(Selecting());
  EXPECT_THAT(Reports(), IsEmpty());
  InputData data = s_.Sample(1, kDown, {0, 0}, 0);
  EXPECT_EQ(tool_->OnInput(data, s_.camera), CaptureResult::kRefuse);
  tool_->Enable(false);
  EXPECT_FALSE(tool_->Enabled());
  EXPECT_FALSE(tool_->selection_tool().Enabled());
  EXPECT_FALSE(tool_->manipulation_tool().Enabled());
  EXPECT_THAT(Reports(), IsEmpty());
}

TEST_F(EditToolTest, RectangleSelectionIsHandedToTheManipulationToolAndReported) {
  const ElementId a = s_.Add("a", rect(0, 0, 1, 1));
  const ElementId b = s_.Add("b", rect(2, 0, 3, 1));
  const ElementId outside = s_.Add("c", rect(10, 10, 11, 11));
  EXPECT_EQ(frame_state_->GetMinFramerate(), 0u);
  Drag({-1, -1}, {4, 2});
  EXPECT_THAT(Reports(), ElementsAre(true));
  EXPECT_FALSE(tool_->nothing_selected());
  EXPECT_THAT(tool_->manipulation_tool().elements(), ElementsAre(a, b));
  EXPECT_TRUE(tool_->manipulation_tool().Enabled());
  EXPECT_FALSE(tool_->selection_tool().Enabled());
  EXPECT_EQ(s_.VisibilityOf(a), kVisibilityManipulated);
  EXPECT_EQ(s_.VisibilityOf(outside), kVisibilityAll);
  // At least one more frame is drawn to show the selection.
  EXPECT_EQ(frame_state_->GetMinFramerate(), 30u);
  // The preview is drawn over the rubber band only while a selection is held.
  preview_.calls.clear();
  tool_->Draw(s_.camera, 0);
  EXPECT_THAT(preview_.calls, ElementsAre("Draw"));
  EXPECT_THAT(preview_.set_ids, ElementsAre(a, b));
}

TEST_F(EditToolTest, SwitchingToolsMidDragReportsNothingSelectedAndThenCommitsTheDrag) {
  const ElementId a = s_.Add("a", rect(0, 0, 1, 1));
  Drag({-1, -1}, {2, 2});
  ASSERT_THAT(Reports(), ElementsAre(true));
  // The manipulation tool takes the selection and moves it 3 cm to the right.
  Feed(kDown, {0.5f, 0.5f}, 1);
  Feed(kMove, {2.0f, 0.5f}, 1.1);
  Feed(kMove, {3.5f, 0.5f}, 1.2);
  ASSERT_TRUE(tool_->manipulation_tool().manipulating());
  ASSERT_THAT(TransformBatches(), IsEmpty());

  std::vector<size_t> batches_at_report;
  listener_->on_call = [&] { batches_at_report.push_back(TransformBatches().size()); };
  tool_->Enable(false);
  EXPECT_THAT(Reports(), ElementsAre(true, false));
  // The report went out before the commit.
  EXPECT_THAT(batches_at_report, ElementsAre(0u));
  const auto batches = TransformBatches();
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].size(), 1u);
  EXPECT_EQ(batches[0][0].after.id, a);
  const glm::mat4 moved = s_.graph->GetElementMetadata(a).transform;
  EXPECT_FLOAT_EQ(moved[3][0], 3.0f);
  EXPECT_FLOAT_EQ(moved[3][1], 0.0f);
  EXPECT_EQ(s_.VisibilityOf(a), kVisibilityAll);
  EXPECT_FALSE(tool_->manipulation_tool().Enabled());
  EXPECT_FALSE(tool_->selection_tool().Enabled());

  // Until the tool is enabled again, the last report still says "selected", so each
  // deselect repeats "nothing selected"; enabling says it once more and settles it.
  listener_->on_call = nullptr;
  tool_->Deselect();
  tool_->Enable(true);
  EXPECT_THAT(Reports(), ElementsAre(true, false, false, false));
  EXPECT_TRUE(Selecting());
  tool_->Deselect();
  EXPECT_EQ(Reports().size(), 4u);
}

TEST_F(EditToolTest, CancellingTheManipulationReturnsToRectangleSelection) {
  struct Case {
    const char* name;
    glm::vec2 tap;
  };
  // A tap on the selection, and a contact outside its frame.
  const Case cases[] = {{"tap inside", {0.5f, 0.5f}}, {"touch outside", {20, 20}}};
  const ElementId a = s_.Add("a", rect(0, 0, 1, 1));
  double t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener_->Clear();
    Drag({-1, -1}, {2, 2}, t);
    Tap(c.tap, t + 1);
    t += 10;
    EXPECT_THAT(Reports(), ElementsAre(true, false));
    EXPECT_TRUE(Selecting());
    EXPECT_EQ(s_.VisibilityOf(a), kVisibilityAll);
    // The next drag draws a new rectangle.
    Drag({-1, -1}, {2, 2}, t);
    t += 10;
    EXPECT_THAT(Reports(), ElementsAre(true, false, true));
    tool_->Deselect();
  }
  EXPECT_THAT(TransformBatches(), IsEmpty());
}

TEST_F(EditToolTest, ASelectionWithNothingUsableOnScreenIsNotReported) {
  ElementAttributes unselectable;
  unselectable.selectable = false;
  s_.Add("locked", rect(0, 0, 1, 1), unselectable);
  const ElementId far = s_.Add("far", rect(900, 900, 901, 901));
  // Everything the rectangle finds is filtered out.
  Drag({-1, -1}, {2, 2});
  EXPECT_TRUE(Selecting());
  // A selection lying entirely outside the view is dropped at once.
  tool_->OnElementsSelected(s_.camera, {far});
  EXPECT_TRUE(Selecting());
  EXPECT_EQ(s_.VisibilityOf(far), kVisibilityAll);
  EXPECT_THAT(Reports(), IsEmpty());
  // The tool still selects afterwards.
  const ElementId a = s_.Add("a", rect(3, 3, 4, 4));
  Drag({2, 2}, {5, 5});
  EXPECT_THAT(Reports(), ElementsAre(true));
  EXPECT_THAT(tool_->manipulation_tool().elements(), ElementsAre(a));
}

TEST_F(EditToolTest, PageDeselectReportsOnlyWhenSomethingWasSelected) {
  const ElementId a = s_.Add("a", rect(0, 0, 1, 1));
  tool_->Deselect();
  EXPECT_THAT(Reports(), IsEmpty());
  Drag({-1, -1}, {2, 2});
  tool_->Deselect();
  EXPECT_THAT(Reports(), ElementsAre(true, false));
  EXPECT_TRUE(Selecting());
  EXPECT_EQ(s_.VisibilityOf(a), kVisibilityAll);
  EXPECT_THAT(TransformBatches(), IsEmpty());
}

TEST_F(EditToolTest, LosingTheSelectedElementsDeselects) {
  const ElementId a = s_.Add("a", rect(0, 0, 1, 1));
  const ElementId b = s_.Add("b", rect(2, 0, 3, 1));
  Drag({-1, -1}, {4, 2});
  s_.graph->RemoveElements(std::vector<ElementId>{a}, SourceDetails::FromEngine());
  EXPECT_THAT(Reports(), ElementsAre(true));
  EXPECT_THAT(tool_->manipulation_tool().elements(), ElementsAre(b));
  s_.graph->RemoveElements(std::vector<ElementId>{b}, SourceDetails::FromEngine());
  EXPECT_THAT(Reports(), ElementsAre(true, false));
  EXPECT_TRUE(Selecting());
}

}  // namespace
}  // namespace corvane
