/*
 * Feeds pointer samples to a query tool and checks the tool events recorded by the listener of the
 * test services. The fixture holds two elements that overlap in x 2 to 3, y 1.5 to 2, so one
 * gesture can hit both and show their order. Most tests call OnInput directly; one goes through
 * the input dispatch and one calls SendQueryResult with ids of its own.
 */
#include "engine/realtime/query_tool.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "proto/vengine.pb.h"
#include "test_support/tool_services.h"

namespace corvane {
namespace {

using input::CaptureResult;
using input::InputType;

constexpr uint32_t kDown = input::InContact | input::TDown;
constexpr uint32_t kMove = input::InContact;
constexpr uint32_t kUp = input::TUp;

class QueryToolTest : public ::testing::Test {
 protected:
  QueryToolTest() {
    first_ = services_.Add("first", rect(1, 1, 3, 2));
    second_ = services_.Add("second", rect(2, 1.5f, 8, 4));
    tool_ = std::make_unique<QueryTool>(*services_.registry);
  }

  CaptureResult Feed(uint32_t id, uint32_t flags, glm::vec2 pos, double t, bool primary = true,
                     int32_t down = -1) {
    return tool_->OnInput(services_.Sample(id, flags, pos, t, InputType::Pen, primary, down),
                          services_.camera);
  }
  const std::vector<proto::ToolEvent>& Events() {
    return services_.engine_listener->tool_events();
  }

  void ExpectPoint(const proto::Point& p, float x, float y) {
    // Exact comparison is fine here, because the tool copies the coordinates without any
    // arithmetic.
    EXPECT_EQ(p.x(), x);
    EXPECT_EQ(p.y(), y);
  }

  // Declared before tool_, so the tool is destroyed first, while the services it was built from
  // still exist.
  testing::ToolServices services_;
  ElementId first_, second_;
  std::unique_ptr<QueryTool> tool_;
};

TEST_F(QueryToolTest, DragReportsTheElementsInZOrderWithBothPoints) {
  EXPECT_EQ(Feed(1, kDown, {0, 0}, 0), CaptureResult::kCapture);
  EXPECT_EQ(Feed(1, kMove, {10, 5}, 0.1), CaptureResult::kCapture);
  // Contact samples only move the band; the report waits for the up.
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(Feed(1, kUp, {10, 5}, 0.2), CaptureResult::kCapture);
  ASSERT_EQ(Events().size(), 1u);
  const proto::ToolEvent& event = Events()[0];
  // SendQueryResult fills in the query data alone, so the other kinds of payload must be absent.
  EXPECT_FALSE(event.has_pusher_position_update());
  EXPECT_FALSE(event.has_selection_state());
  ASSERT_TRUE(event.has_element_query_data());
  const proto::ElementQueryData& data = event.element_query_data();
  ASSERT_EQ(data.items_size(), 2);
  EXPECT_EQ(data.items(0).uuid(), "first");
  EXPECT_EQ(data.items(1).uuid(), "second");
  const proto::Rect& bounds = data.items(1).bounds();
  EXPECT_EQ(bounds.min_x(), 2);
  EXPECT_EQ(bounds.max_x(), 8);
  EXPECT_EQ(bounds.min_y(), 1.5f);
  EXPECT_EQ(bounds.max_y(), 4);
  EXPECT_FALSE(data.items(0).has_texture_uri());
  ExpectPoint(data.end_position(), 10, 5);
  ExpectPoint(data.start_position(), 0, 0);
}

TEST_F(QueryToolTest, TapReportsEveryElementUnderTheFingertip) {
  // The middle of the overlap: (2.5, 1.75) lies inside both outlines, and this tool's selector
  // does not restrict a tap to the topmost element.
  Feed(1, kDown, {2.5f, 1.75f}, 0);
  Feed(1, kUp, {2.5f, 1.75f}, 0.1);
  ASSERT_EQ(Events().size(), 1u);
  const proto::ElementQueryData& data = Events()[0].element_query_data();
  ASSERT_EQ(data.items_size(), 2);
  EXPECT_EQ(data.items(0).uuid(), "first");
  EXPECT_EQ(data.items(1).uuid(), "second");
  ExpectPoint(data.end_position(), 2.5f, 1.75f);
  ExpectPoint(data.start_position(), 2.5f, 1.75f);
}

TEST_F(QueryToolTest, EmptyAndCancelledQueriesStillReportBothPoints) {
  Feed(1, kDown, {20, 20}, 0);
  Feed(1, kMove, {30, 25}, 0.1);
  Feed(1, kUp, {30, 25}, 0.2);
  // This drag spans both elements, so its lack of items comes from the cancel and not from a miss
  // as in the first drag.
  Feed(1, kDown, {0, 0}, 1);
  Feed(1, kMove, {10, 5}, 1.1);
  // The sample carries the up flag as well as the cancel. The selector resets and refuses, but the
  // tool still sends its event because it looks at the up flag alone.
  EXPECT_EQ(Feed(1, kUp | input::Cancel, {10, 5}, 1.2), CaptureResult::kRefuse);
  ASSERT_EQ(Events().size(), 2u);
  for (const proto::ToolEvent& event : Events()) {
    EXPECT_EQ(event.element_query_data().items_size(), 0);
    EXPECT_TRUE(event.element_query_data().has_end_position());
    EXPECT_TRUE(event.element_query_data().has_start_position());
  }
  ExpectPoint(Events()[0].element_query_data().start_position(), 20, 20);
  ExpectPoint(Events()[1].element_query_data().end_position(), 10, 5);
}

TEST_F(QueryToolTest, TexturedElementsReportTheirUri) {
  // Placed away from the fixture's two elements, so the band from 39 to 45 touches only this one.
  services_.AddTextured("image", rect(40, 40, 44, 44), "asset://picture");
  Feed(1, kDown, {39, 39}, 0);
  Feed(1, kMove, {45, 45}, 0.1);
  Feed(1, kUp, {45, 45}, 0.2);
  ASSERT_EQ(Events().size(), 1u);
  const proto::ElementQueryData& data = Events()[0].element_query_data();
  ASSERT_EQ(data.items_size(), 1);
  EXPECT_EQ(data.items(0).uuid(), "image");
  EXPECT_EQ(data.items(0).texture_uri(), "asset://picture");
}

TEST_F(QueryToolTest, DisablingDropsTheBandAndSendsNothing) {
  Feed(1, kDown, {0, 0}, 0);
  Feed(1, kMove, {10, 5}, 0.1);
  // Shows that there is a band to drop; otherwise the checks after disabling would pass without
  // proving anything.
  EXPECT_TRUE(tool_->selector().shape().IsVisible());
  tool_->Enable(false);
  EXPECT_FALSE(tool_->selector().shape().IsVisible());
  EXPECT_FALSE(tool_->selector().dragging());
  EXPECT_TRUE(tool_->RefuseAllNewInput());
  // Disabling only resets the selector. A report needs an up sample, and none was fed.
  EXPECT_TRUE(Events().empty());
}

TEST_F(QueryToolTest, ElementsRemovedBeforeTheReportAreLeftOut) {
  // The ids are passed in directly, which allows a removal between selection and report. This
  // first call shows that both ids resolve while the elements are present.
  tool_->SendQueryResult({first_, second_}, {0, 0}, {1, 1}, services_.camera);
  services_.graph->RemoveElements(first_, SourceDetails::FromEngine());
  tool_->SendQueryResult({first_, second_}, {0, 0}, {1, 1}, services_.camera);
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[0].element_query_data().items_size(), 2);
  ASSERT_EQ(Events()[1].element_query_data().items_size(), 1);
  EXPECT_EQ(Events()[1].element_query_data().items(0).uuid(), "second");
}

TEST_F(QueryToolTest, RegistersWithTheInputDispatch) {
  // Goes through the dispatch instead of the tool's OnInput, so the tool can capture pointer 5
  // only if its constructor registered it.
  InputData down = services_.Sample(5, kDown, {0, 0}, 0);
  services_.dispatch->Dispatch(services_.camera, down);
  EXPECT_EQ(services_.dispatch->CapturerOf(5), tool_.get());
}

}  // namespace
}  // namespace corvane
