/*
 * Plays drags and taps into the selection tool and checks which id lists reach the owner.
 * RecordingOwner disables the tool before it stores the ids, so each handover also resets the
 * selector in the middle of OnInput. Tool and owner refer to each other: the tool gets the owner
 * on construction, and the owner gets the tool pointer right after.
 */
#include "engine/realtime/rect_selection_tool.h"

#include <memory>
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

// Takes a selection as the edit tool does: it first disables the selecting tool.
class RecordingOwner : public tools::SelectionOwner {
 public:
  void OnElementsSelected(const Camera&, const std::vector<ElementId>& ids) override {
    // Resets the selector while ids is still needed, which works because the tool passes a copy of
    // the selection.
    if (tool != nullptr) tool->Enable(false);
    selections.push_back(ids);
  }
  tools::RectSelectionTool* tool = nullptr;
  std::vector<std::vector<ElementId>> selections;
};

class RectSelectionToolTest : public ::testing::Test {
 protected:
  RectSelectionToolTest() {
    tool_ = std::make_unique<tools::RectSelectionTool>(*services_.registry, &owner_);
    owner_.tool = tool_.get();
  }

  CaptureResult Feed(uint32_t flags, glm::vec2 pos, double t) {
    return tool_->OnInput(services_.Sample(1, flags, pos, t), services_.camera);
  }
  void Drag(glm::vec2 a, glm::vec2 b) {
    Feed(kDown, a, 0);
    Feed(kMove, b, 0.1);
    Feed(kUp, b, 0.2);
  }
  void Tap(glm::vec2 p) {
    Feed(kDown, p, 0);
    Feed(kUp, p, 0.1);
  }
  ElementAttributes Unselectable() {
    ElementAttributes a;
    a.selectable = false;
    return a;
  }

  testing::ToolServices services_;
  // Declared before tool_ and so destroyed after it, as the tool keeps a plain pointer to its
  // owner.
  RecordingOwner owner_;
  std::unique_ptr<tools::RectSelectionTool> tool_;
};

TEST_F(RectSelectionToolTest, DragHandsOverTheSelectableElementsInZOrder) {
  const ElementId a = services_.Add("a", rect(0, 0, 1, 1));
  services_.Add("b", rect(2, 0, 3, 1), Unselectable());
  const ElementId c = services_.Add("c", rect(4, 0, 5, 1));
  // The band encloses all three elements, so b can be missing only because of its attribute.
  Drag({-1, -1}, {6, 2});
  ASSERT_EQ(owner_.selections.size(), 1u);
  EXPECT_THAT(owner_.selections[0], ElementsAre(a, c));
  // Handed over once: the owner's disabling reset the selector.
  EXPECT_FALSE(tool_->selector().HasSelection());
}

TEST_F(RectSelectionToolTest, TapHandsOverTheTopmostElementIfSelectable) {
  const ElementId lower = services_.Add("lower", rect(0, 0, 2, 2));
  const ElementId upper = services_.Add("upper", rect(1, 1, 3, 3));
  Tap({0.5f, 0.5f});
  // The point (1.5, 1.5) lies in both elements, while (0.5, 0.5) lies in lower alone. The first
  // handover has already disabled the tool, but OnInput does not check that, so direct samples
  // still work.
  Tap({1.5f, 1.5f});
  // Added last and so on top: the tap finds only the cover, the filter drops it, and the owner is
  // called with an empty list.
  services_.Add("cover", rect(-1, -1, 4, 4), Unselectable());
  Tap({0.5f, 0.5f});
  ASSERT_EQ(owner_.selections.size(), 3u);
  EXPECT_THAT(owner_.selections[0], ElementsAre(lower));
  EXPECT_THAT(owner_.selections[1], ElementsAre(upper));
  EXPECT_THAT(owner_.selections[2], IsEmpty());
}

TEST_F(RectSelectionToolTest, EmptyPageAndCancelHandNothingOver) {
  services_.Add("a", rect(0, 0, 1, 1));
  // Misses the element, so the selector stays empty and the owner is not called at all, unlike
  // after a tap on an unselectable element.
  Drag({10, 10}, {20, 20});
  Feed(kDown, {-1, -1}, 1);
  // This band would enclose the element; only the cancel keeps it from being handed over.
  Feed(kMove, {2, 2}, 1.1);
  EXPECT_EQ(Feed(kUp | input::Cancel, {2, 2}, 1.2), CaptureResult::kRefuse);
  EXPECT_FALSE(tool_->selector().shape().IsVisible());
  EXPECT_TRUE(owner_.selections.empty());
}

TEST_F(RectSelectionToolTest, DisablingHidesTheBandAtOnce) {
  Feed(kDown, {-1, -1}, 0);
  Feed(kMove, {2, 2}, 0.1);
  EXPECT_TRUE(tool_->selector().shape().IsVisible());
  tool_->Enable(false);
  EXPECT_FALSE(tool_->selector().shape().IsVisible());
  EXPECT_FALSE(tool_->Enabled());
  EXPECT_TRUE(tool_->RefuseAllNewInput());
}

}  // namespace
}  // namespace corvane
