/*
 * Runs the whole pusher against a scene, a recording listener and a frame state, and checks what
 * it reports, how it moves elements and when it lets go. Tests feed samples straight to the tool
 * and call Frame by hand, so the number of position updates is exactly predictable. The compact
 * list from Shapes then shows the order of events: a positive count is a frame report, 0 the end
 * of a push and -1 a tap's query. The last test goes through the input dispatch instead, to check
 * registration and capture.
 */
#include "engine/realtime/pusher_tool.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/public/host/iengine_listener.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/service/definition_list.h"
#include "engine/service/registry.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/fake_platform.h"
#include "test_support/scene_builders.h"
#include "test_support/tool_services.h"

namespace corvane {
namespace {

using input::CaptureResult;
using ::testing::IsEmpty;

constexpr uint32_t kDown = input::InContact | input::TDown;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;

ElementAttributes Pushable(bool a, bool b) {
  ElementAttributes attributes;
  attributes.pushable_a = a;
  attributes.pushable_b = b;
  return attributes;
}

proto::PusherToolParams Params(bool a, bool b) {
  proto::PusherToolParams params;
  params.set_include_pushable_a(a);
  params.set_include_pushable_b(b);
  return params;
}

// The pusher over a rectangle scene on which one world unit is one centimetre; the
// screen is 1000 pixels wide with the world origin at its centre, so screen positions are
// world positions + 500. Frames are ended by hand.
class PusherToolTest : public ::testing::Test {
 protected:
  PusherToolTest() {
    // Uses the same listener as the services, and is handed to the registry below so that the
    // tool's constructor can subscribe to it.
    frame_state_ =
        std::make_shared<FrameState>(std::make_shared<testing::FakePlatform>(), s_.engine_listener);
    auto definitions = std::make_unique<service::DefinitionList>();
    definitions->Provide<SceneGraph>(s_.graph);
    definitions->Provide<settings::Flags>(s_.flags);
    definitions->Provide<input::InputDispatch>(s_.dispatch);
    definitions->Provide<IEngineListener>(s_.engine_listener);
    definitions->Provide<GLResourceManager>(s_.gl_resources);
    definitions->Provide<FrameState>(frame_state_);
    registry_ = std::make_unique<service::Registry>(std::move(definitions));
    tool_ = std::make_unique<tools::PusherTool>(*registry_);
    // As the tool controller does at start-up and when the pusher is chosen.
    tool_->Enable(false);
    tool_->Enable(true);
  }

  // Tests with several fingers pass pointers_down themselves, because the selector tells a lone
  // finger from a second one by that count.
  CaptureResult Feed(uint32_t id, uint32_t flags, glm::vec2 pos, double t,
                     int32_t pointers_down = -1) {
    InputData data =
        s_.Sample(id, flags, pos, t, input::InputType::Touch, id == 1, pointers_down);
    return tool_->OnInput(data, s_.camera);
  }
  // FrameEnd is what makes the tool send its position update, so each call adds at most one event.
  void Frame() {
    time_ += 1.0 / 60;
    frame_state_->FrameStart(time_);
    frame_state_->FrameEnd(s_.camera);
  }

  // An element whose mesh shows an image, pushable by default.
  ElementId AddPushableImage(const std::string& uuid, const rect& shape, const std::string& uri) {
    ElementId id;
    EXPECT_TRUE(s_.graph->GetNextPolyId(uuid, &id));
    s_.factory->SetShape(id, shape);
    auto line = std::make_unique<ProcessedLine>(id);
    // The textured mesh carries the URI that a tap's query is expected to report.
    line->meshes.push_back(testing::MakeTriangleMesh(glm::vec4(1, 1, 1, 1), Textured, uri));
    line->maxCoveragePercentages.push_back(1.0f);
    line->attributes = Pushable(true, false);
    s_.graph->AddStroke(std::move(line), testing::MakeSerialized(uuid, id), ElementId());
    return id;
  }

  const std::vector<proto::ToolEvent>& Events() const {
    return s_.engine_listener->tool_events();
  }
  // The number of points of each position update so far; -1 for an element query.
  std::vector<int> Shapes() const {
    // For example, a frame with one finger down, then a tap, gives {1, -1, 0}.
    std::vector<int> shapes;
    for (const proto::ToolEvent& e : Events()) {
      shapes.push_back(e.has_pusher_position_update()
                           ? e.pusher_position_update().positions_size()
                           : -1);
    }
    return shapes;
  }
  // Counts batches by their first mutation, so a drag committed in one batch counts once however
  // many samples it had. Empty batches are skipped before that first entry is read.
  size_t TransformBatches() const {
    size_t n = 0;
    for (const auto& batch : s_.recorder.mutation_batches) {
      if (!batch.empty() && batch[0].type == kTransform) ++n;
    }
    return n;
  }
  // glm matrices are indexed by column, so m[3] holds the translation.
  glm::vec2 Offset(ElementId id) const {
    const glm::mat4 m = s_.graph->GetElementMetadata(id).transform;
    return glm::vec2(m[3][0], m[3][1]);
  }

  testing::ToolServices s_;
  std::shared_ptr<FrameState> frame_state_;
  std::unique_ptr<service::Registry> registry_;
  std::unique_ptr<tools::PusherTool> tool_;
  double time_ = 0;
};

TEST_F(PusherToolTest, TheParametersChooseWhichFlagsMakeAnElementPushable) {
  const ElementId plain = s_.Add("plain", rect(0, 0, 2, 2));
  const ElementId a = s_.Add("a", rect(10, 0, 12, 2), Pushable(true, false));
  const ElementId b = s_.Add("b", rect(20, 0, 22, 2), Pushable(false, true));
  struct Case {
    const char* name;
    bool set_params;
    bool include_a;
    bool include_b;
    std::vector<ElementId> pushable;
  };
  // The case without parameters has to come first: once parameters are set, the tool offers no way
  // back to its default filter.
  const Case cases[] = {
      {"before any parameters", false, false, false, {a}},
      {"b only", true, false, true, {b}},
      {"both", true, true, true, {a, b}},
      {"a only", true, true, false, {a}},
      {"none", true, false, false, {}},
  };
  double t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.set_params) tool_->SetPusherToolParams(Params(c.include_a, c.include_b));
    for (ElementId id : {plain, a, b}) {
      const glm::vec2 centre = s_.graph->GetBounds(std::vector<ElementId>{id}).Center();
      const bool expected =
          std::find(c.pushable.begin(), c.pushable.end(), id) != c.pushable.end();
      // A down that picks nothing is declined, so the pan handler can have it.
      EXPECT_EQ(Feed(1, kDown, centre, t), expected ? CaptureResult::kCapture
                                                     : CaptureResult::kNone);
      EXPECT_EQ(tool_->Holding(), expected);
      // Ends the attempt whether or not something was picked, so the next element starts with
      // nothing held and no remembered first finger.
      Feed(1, kUp | input::Cancel, centre, t + 0.5);
      EXPECT_FALSE(tool_->Holding());
      t += 1;
    }
  }
}

TEST_F(PusherToolTest, ADragReportsEveryFrameAndEndsWithAnEmptyUpdate) {
  const ElementId a = s_.Add("a", rect(10, 0, 12, 2), Pushable(true, false));
  EXPECT_EQ(Feed(1, kDown, {11, 1}, 0), CaptureResult::kCapture);
  EXPECT_EQ(s_.VisibilityOf(a), kVisibilityManipulated);
  // The finger has not moved yet, but holding the element is enough for a report.
  Frame();
  Feed(1, kMove, {12, 1}, 0.1);
  Frame();
  Feed(1, kMove, {13, 1}, 0.2);
  Frame();
  // The final update is sent during this call. The frame after it finds nothing held and adds no
  // event, which leaves three frame reports and one 0.
  EXPECT_EQ(Feed(1, kUp, {13, 1}, 0.3), CaptureResult::kCapture);
  Frame();
  ASSERT_EQ(Shapes(), (std::vector<int>{1, 1, 1, 0}));
  for (const proto::ToolEvent& e : Events()) {
    EXPECT_EQ(e.pusher_position_update().uuid(), "a");
  }
  // Screen positions, pixels from the lower-left corner.
  EXPECT_FLOAT_EQ(Events()[0].pusher_position_update().positions(0).x(), 511);
  // The finger ends at world (13, 1), which is (513, 501) on the screen after adding 500.
  EXPECT_FLOAT_EQ(Events()[2].pusher_position_update().positions(0).x(), 513);
  EXPECT_FLOAT_EQ(Events()[2].pusher_position_update().positions(0).y(), 501);
  // The element was moved once, by the drag.
  EXPECT_EQ(TransformBatches(), 1u);
  // The finger went from x 11 to x 13, so the element moves by 2.
  EXPECT_NEAR(Offset(a).x, 2, 1e-3);
  EXPECT_NEAR(Offset(a).y, 0, 1e-3);
  EXPECT_EQ(s_.VisibilityOf(a), kVisibilityAll);
  EXPECT_FALSE(tool_->Holding());
  EXPECT_FALSE(tool_->manipulation_tool().Enabled());
}

TEST_F(PusherToolTest, EveryPointerInContactIsReported) {
  s_.Add("a", rect(10, 0, 12, 2), Pushable(true, false));
  Feed(1, kDown, {11, 1}, 0, 1);
  // This finger lands far from the element, yet it is counted: during a push each pointer in
  // contact is recorded, wherever it is.
  Feed(2, kDown, {30, 30}, 0.1, 2);
  Feed(1, kMove, {13, 1}, 0.15, 2);
  Frame();
  // Lifting one finger removes only its own entry; the push goes on and the next frame reports a
  // single point.
  Feed(2, kUp, {30, 30}, 0.2, 1);
  Frame();
  Feed(1, kUp, {13, 1}, 0.3, 0);
  EXPECT_EQ(Shapes(), (std::vector<int>{2, 1, 0}));
}

TEST_F(PusherToolTest, ATapReportsTheElementAndLeavesItWhereItWas) {
  const ElementId image = AddPushableImage("img", rect(10, 0, 12, 2), "photo.png");
  EXPECT_EQ(Feed(1, kDown, {11, 1}, 0), CaptureResult::kCapture);
  Frame();
  // A lift after 0.05 with no movement counts as a tap, and the answer is kRefuse where a drag's
  // lift gives kCapture.
  EXPECT_EQ(Feed(1, kUp, {11, 1}, 0.05), CaptureResult::kRefuse);
  Frame();
  // The frame report comes first, then the query sent from the tap callback, then the empty update
  // from the Reset that follows it.
  ASSERT_EQ(Shapes(), (std::vector<int>{1, -1, 0}));
  const proto::ElementQueryData& query = Events()[1].element_query_data();
  ASSERT_EQ(query.items_size(), 1);
  EXPECT_EQ(query.items(0).uuid(), "img");
  EXPECT_EQ(query.items(0).texture_uri(), "photo.png");
  EXPECT_FLOAT_EQ(query.items(0).bounds().min_x(), 10);
  EXPECT_FLOAT_EQ(query.items(0).bounds().max_x(), 12);
  EXPECT_FLOAT_EQ(query.items(0).bounds().min_y(), 0);
  EXPECT_FLOAT_EQ(query.items(0).bounds().max_y(), 2);
  // The tap's query fills in items only, so both positions stay unset.
  EXPECT_FALSE(query.has_start_position());
  EXPECT_FALSE(query.has_end_position());
  EXPECT_EQ(TransformBatches(), 0u);
  EXPECT_FALSE(tool_->Holding());
  EXPECT_EQ(s_.VisibilityOf(image), kVisibilityAll);
}

TEST_F(PusherToolTest, ChangingTheParametersDuringAPushKeepsTheElement) {
  const ElementId a = s_.Add("a", rect(10, 0, 12, 2), Pushable(true, false));
  Feed(1, kDown, {11, 1}, 0);
  // These parameters accept no element at all, but the filter is consulted only by the selector,
  // which is bypassed while an element is held.
  tool_->SetPusherToolParams(Params(false, false));
  Feed(1, kMove, {14, 1}, 0.1);
  EXPECT_TRUE(tool_->Holding());
  Feed(1, kUp, {14, 1}, 0.2);
  EXPECT_NEAR(Offset(a).x, 3, 1e-3);
  // Later downs follow the new parameters.
  EXPECT_EQ(Feed(1, kDown, {14, 1}, 1), CaptureResult::kNone);
}

TEST_F(PusherToolTest, ChoosingAnotherToolEndsThePushWithTheFinalReport) {
  const ElementId a = s_.Add("a", rect(10, 0, 12, 2), Pushable(true, false));
  Feed(1, kDown, {11, 1}, 0);
  Feed(1, kMove, {13, 1}, 0.1);
  Frame();
  // No lift is fed: Enable itself commits the move and sends the empty update before the tool is
  // disabled.
  tool_->Enable(false);
  EXPECT_EQ(Shapes(), (std::vector<int>{1, 0}));
  EXPECT_EQ(TransformBatches(), 1u);
  EXPECT_NEAR(Offset(a).x, 2, 1e-3);
  EXPECT_FALSE(tool_->Holding());
  // Disabled: frame ends send nothing and new input is refused.
  Frame();
  EXPECT_EQ(Events().size(), 2u);
  EXPECT_TRUE(tool_->RefuseAllNewInput());
  // Enabling again sends nothing either.
  tool_->Enable(true);
  // Enable also resets when turning on, but with no selection there is nothing to report.
  Frame();
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(PusherToolTest, AHeldElementThatLeavesTheSceneEndsThePushWithoutNamingIt) {
  const ElementId a = s_.Add("a", rect(10, 0, 12, 2), Pushable(true, false));
  Feed(1, kDown, {11, 1}, 0);
  Frame();
  // The tool lets go during this call, before any further sample or frame. The element is no
  // longer in the scene, so the final update is skipped and only the earlier frame report remains.
  s_.graph->RemoveElements(std::vector<ElementId>{a}, SourceDetails::FromEngine());
  EXPECT_FALSE(tool_->Holding());
  EXPECT_FALSE(tool_->manipulation_tool().Enabled());
  Frame();
  ASSERT_EQ(Shapes(), (std::vector<int>{1}));
  // The finger's later samples pick nothing.
  EXPECT_EQ(Feed(1, kMove, {12, 1}, 0.1), CaptureResult::kNone);
  EXPECT_EQ(Feed(1, kUp, {12, 1}, 0.2), CaptureResult::kNone);
  EXPECT_EQ(Events().size(), 1u);
}

TEST_F(PusherToolTest, CancelWhileIdleIsRefused) {
  // With nothing held the selector's own answer to a cancel is returned unchanged.
  EXPECT_EQ(Feed(1, kUp | input::Cancel, {0, 0}, 0), CaptureResult::kRefuse);
  EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(PusherToolTest, ASecondFingerPicksAnElementLyingBetweenTheTwo) {
  const ElementId a = s_.Add("a", rect(10, -1, 12, 1), Pushable(true, false));
  // Misses, since the element starts at x 10, but leaves (0, 0) as the start of the band.
  EXPECT_EQ(Feed(1, kDown, {0, 0}, 0, 1), CaptureResult::kNone);
  EXPECT_FALSE(tool_->Holding());
  // The band from x 0 to x 20 crosses the element at 10 to 12, with neither finger on it.
  EXPECT_EQ(Feed(2, kDown, {20, 0}, 0.1, 2), CaptureResult::kCapture);
  EXPECT_TRUE(tool_->Holding());
  EXPECT_EQ(s_.VisibilityOf(a), kVisibilityManipulated);
}

TEST_F(PusherToolTest, RegistersAboveThePanHandler) {
  s_.Add("a", rect(10, 0, 12, 2), Pushable(true, false));
  EXPECT_EQ(tool_->Priority(), 2);
  InputData down = s_.Sample(1, kDown, {11, 1}, 0, input::InputType::Touch);
  // Sent through the dispatch rather than to the tool, so it arrives only because the constructor
  // registered the tool as a handler.
  s_.dispatch->Dispatch(s_.camera, down);
  EXPECT_EQ(s_.dispatch->CapturerOf(1), tool_.get());
}

}  // namespace
}  // namespace corvane
