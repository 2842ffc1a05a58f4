/*
 * Checks which tool the controller enables, disables, updates and destroys, and when one finger
 * pans. Recording tools write their calls to a shared log, and a recording pan handler keeps the
 * last value and a call count, so the tests can compare the exact order of calls and also notice
 * calls that should not happen. The flags object is real: setting a flag reaches the controller
 * through its listener, as a choice of tool reaches it through SetToolType.
 */
#include "engine/realtime/tool_controller.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/camera_controller/pan_handler.h"
#include "engine/settings/flags.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

using input::CaptureResult;
using settings::Flag;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Counts calls as well as keeping the value, so that a needless call with an unchanged value can
// be noticed.
class RecordingPanHandler : public PanHandler {
 public:
  void EnableOneFingerPan(bool enabled) override {
    one_finger = enabled;
    ++calls;
  }
  bool one_finger = false;
  int calls = 0;
};

// Writes "<name> on", "<name> off" and "<name> update" into a shared log.
class RecordingTool : public Tool {
 public:
  RecordingTool(std::string name, std::vector<std::string>* log)
      : Tool(0), name_(std::move(name)), log_(log) {}
  // Writes to the log from the destructor, so the log must outlive the tool.
  ~RecordingTool() override { log_->push_back(name_ + " destroyed"); }
  void Draw(const Camera&, double) override {}
  void Update(const Camera&, double) override { log_->push_back(name_ + " update"); }
  void Enable(bool on) override {
    // The base rule comes first, so Enabled and RefuseAllNewInput give real answers in the tests.
    Tool::Enable(on);
    log_->push_back(name_ + (on ? " on" : " off"));
  }
  CaptureResult OnInput(const InputData&, const Camera&) override {
    return CaptureResult::kCapture;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Behaves like its base but is a class of its own, so that GetTool's cast can be seen to fail for
// a plain RecordingTool.
class OtherTool : public RecordingTool {
 public:
  using RecordingTool::RecordingTool;
};

class ToolControllerTest : public ::testing::Test {
 protected:
  ToolControllerTest()
      : pan_(std::make_shared<RecordingPanHandler>()),
        flags_(std::make_shared<settings::Flags>(
            std::make_shared<testing::RecordingEngineListener>())),
        controller_(std::make_unique<ToolController>(pan_, flags_)) {}

  // The controller owns the tool; the returned pointer is for observing it. For a type that
  // already has a tool the new one is destroyed inside AddTool, so the result must not be used
  // then.
  RecordingTool* Add(ToolType type, const std::string& name) {
    auto tool = std::make_unique<RecordingTool>(name, &log_);
    RecordingTool* raw = tool.get();
    controller_->AddTool(type, std::move(tool));
    return raw;
  }

  // Line, Edit and Query added, Line chosen, log cleared.
  void StartUp() {
    line_ = Add(ToolType::Line, "line");
    query_ = Add(ToolType::Query, "query");
    edit_ = Add(ToolType::Edit, "edit");
    controller_->SetToolType(ToolType::Line);
    // Drops the "off" lines from adding and the "line on" from choosing, so a test sees only what
    // it causes.
    log_.clear();
  }

  // Declared before the controller and therefore destroyed after it: the tools write their last
  // lines here while the controller goes away.
  std::vector<std::string> log_;
  std::shared_ptr<RecordingPanHandler> pan_;
  std::shared_ptr<settings::Flags> flags_;
  std::unique_ptr<ToolController> controller_;
  RecordingTool* line_ = nullptr;
  RecordingTool* query_ = nullptr;
  RecordingTool* edit_ = nullptr;
};

TEST_F(ToolControllerTest, StartsWithTheNullToolActiveAndOneFingerPan) {
  Tool* active = controller_->ActiveTool();
  ASSERT_NE(active, nullptr);
  EXPECT_NE(dynamic_cast<NullTool*>(active), nullptr);
  EXPECT_FALSE(active->Enabled());
  EXPECT_EQ(active->OnInput(InputData(), Camera()), CaptureResult::kRefuse);
  // The same call through the handler interface must reach the null tool's own refusal.
  input::IInputHandler* handler = active;
  EXPECT_EQ(handler->OnInput(InputData(), Camera()), CaptureResult::kRefuse);
  EXPECT_TRUE(pan_->one_finger);
  EXPECT_EQ(controller_->chosen_type(), ToolType::NoTool);
}

TEST_F(ToolControllerTest, StartUpDisablesAddedToolsAndEnablesTheChosenOne) {
  line_ = Add(ToolType::Line, "line");
  query_ = Add(ToolType::Query, "query");
  // Adding disables each tool at once, before any type is chosen.
  EXPECT_THAT(log_, ElementsAre("line off", "query off"));
  EXPECT_TRUE(line_->RefuseAllNewInput());
  controller_->SetToolType(ToolType::Line);
  EXPECT_EQ(controller_->ActiveTool(), line_);
  EXPECT_TRUE(line_->Enabled());
  EXPECT_FALSE(line_->RefuseAllNewInput());
  EXPECT_FALSE(query_->Enabled());
  EXPECT_FALSE(pan_->one_finger);
}

// The suspension table: each step sets flag 0 or chooses a tool; repeats of the same flag
// value change nothing (no tool is disabled, so no gesture in progress is lost).
TEST_F(ToolControllerTest, FlagZeroSuspendsTheToolsOnlyWhenItsValueChanges) {
  StartUp();
  struct Step {
    const char* what;
    int flag;             // -1: no flag change; 0 or 1: flag 0's new value.
    ToolType choose;      // Used when flag is -1.
    // The exact lines this step may write; an empty list means no recording tool was touched.
    std::vector<std::string> log;
    const char* active;   // "null" for the NullTool.
    const char* chosen;
    bool one_finger;
  };
  // The steps build on one another. Choosing edit while suspended logs nothing, because the null
  // tool is active before and after; only the choice changes. Clearing the flag then logs "edit
  // off" before "edit on", because the switch disables the active tool first, and by then that is
  // already edit.
  const std::vector<Step> steps = {
      {"repeated clear while drawing", 0, ToolType::MinTool, {}, "line", "line", false},
      {"set", 1, ToolType::MinTool, {"line off"}, "null", "line", true},
      {"repeated set", 1, ToolType::MinTool, {}, "null", "line", true},
      {"choose edit while suspended", -1, ToolType::Edit, {}, "null", "edit", true},
      {"clear", 0, ToolType::MinTool, {"edit off", "edit on"}, "edit", "edit", false},
      {"repeated clear", 0, ToolType::MinTool, {}, "edit", "edit", false},
      {"choose no tool", -1, ToolType::NoTool, {"edit off"}, "null", "null", true},
      {"set with no tool", 1, ToolType::MinTool, {}, "null", "null", true},
      {"clear with no tool", 0, ToolType::MinTool, {}, "null", "null", true},
      {"choose query", -1, ToolType::Query, {"query on"}, "query", "query", false},
  };
  auto name_of = [this](Tool* tool) -> std::string {
    if (tool == line_) return "line";
    if (tool == edit_) return "edit";
    if (tool == query_) return "query";
    // A null pointer fails this cast as well and ends up as "?", so a missing tool is not mistaken
    // for the null tool.
    if (dynamic_cast<NullTool*>(tool) != nullptr) return "null";
    return "?";
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    log_.clear();
    if (step.flag >= 0) {
      flags_->SetFlag(Flag::kReadOnlyMode, step.flag == 1);
    } else {
      controller_->SetToolType(step.choose);
    }
    EXPECT_EQ(log_, step.log);
    EXPECT_EQ(name_of(controller_->ActiveTool()), step.active);
    EXPECT_EQ(name_of(controller_->ChosenTool()), step.chosen);
    EXPECT_EQ(pan_->one_finger, step.one_finger);
    // Exactly the chosen tool is enabled unless suspended or nothing is chosen.
    for (RecordingTool* tool : {line_, edit_, query_}) {
      // The name "null" matches none of the three, so all of them must be disabled in the
      // suspended and no-tool steps.
      const bool should = std::string(step.active) == name_of(tool);
      EXPECT_EQ(tool->Enabled(), should) << name_of(tool);
      EXPECT_EQ(tool->RefuseAllNewInput(), !should) << name_of(tool);
    }
  }
}

TEST_F(ToolControllerTest, OtherFlagsLeaveToolsAndPanAlone) {
  StartUp();
  // Choosing the line tool has already called the pan handler, so the count is compared with this
  // starting value, not with zero.
  const int pan_calls = pan_->calls;
  for (Flag flag : {Flag::kPanZoomEnabled, Flag::kCropMode, Flag::kFlipY}) {
    flags_->SetFlag(flag, true);
    flags_->SetFlag(flag, false);
  }
  EXPECT_THAT(log_, IsEmpty());
  EXPECT_EQ(pan_->calls, pan_calls);
  EXPECT_TRUE(line_->Enabled());
}

TEST_F(ToolControllerTest, AFlagSetBeforeConstructionStartsSuspended) {
  // The fixture's controller is removed first, so the set flag is met only by the new controller's
  // constructor, not as a change.
  controller_.reset();
  flags_->SetFlag(Flag::kReadOnlyMode, true);
  controller_ = std::make_unique<ToolController>(pan_, flags_);
  line_ = Add(ToolType::Line, "line");
  controller_->SetToolType(ToolType::Line);
  EXPECT_FALSE(line_->Enabled());
  EXPECT_TRUE(pan_->one_finger);
  log_.clear();
  flags_->SetFlag(Flag::kReadOnlyMode, false);
  // The line tool was never enabled, yet "line off" comes first: ending the suspension goes
  // through SetToolType, which disables the active tool before enabling it.
  EXPECT_THAT(log_, ElementsAre("line off", "line on"));
  EXPECT_FALSE(pan_->one_finger);
}

TEST_F(ToolControllerTest, AddToolKeepsTheFirstToolOfAType) {
  RecordingTool* first = Add(ToolType::Line, "first");
  Add(ToolType::Line, "second");
  // The second tool is disabled before the controller finds the type taken, and is destroyed
  // before AddTool returns.
  EXPECT_THAT(log_, ElementsAre("first off", "second off", "second destroyed"));
  controller_->SetToolType(ToolType::Line);
  EXPECT_EQ(controller_->ActiveTool(), first);
}

TEST_F(ToolControllerTest, GetToolChecksTheClass) {
  StartUp();
  auto other = std::make_unique<OtherTool>("other", &log_);
  OtherTool* other_raw = other.get();
  controller_->AddTool(ToolType::Pusher, std::move(other));

  // Starts out non-null, so that the null below proves that GetTool wrote it.
  OtherTool* out = other_raw;
  // True with a null result means that the type has a tool, but of another class.
  EXPECT_TRUE(controller_->GetTool(ToolType::Query, &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(controller_->GetTool(ToolType::Pusher, &out));
  EXPECT_EQ(out, other_raw);
  // Here the type itself has no tool: the result is false, and the pointer left from the call
  // before is cleared.
  EXPECT_FALSE(controller_->GetTool(ToolType::MaxTool, &out));
  EXPECT_EQ(out, nullptr);
  RecordingTool* base = nullptr;
  EXPECT_TRUE(controller_->GetTool(ToolType::Line, &base));
  EXPECT_EQ(base, line_);
}

TEST_F(ToolControllerTest, ChoosingATypeWithoutAToolIsIgnored) {
  StartUp();
  controller_->SetToolType(ToolType::Crop);
  // The enum has a fixed underlying type, so a number outside its list is a valid value and simply
  // finds no tool.
  controller_->SetToolType(static_cast<ToolType>(42));
  EXPECT_THAT(log_, IsEmpty());
  EXPECT_EQ(controller_->ActiveTool(), line_);
  EXPECT_EQ(controller_->chosen_type(), ToolType::Line);
}

TEST_F(ToolControllerTest, UpdateReachesEveryToolEnabledOrNot) {
  StartUp();
  controller_->Update(Camera(), 1.0);
  std::vector<std::string> updates = log_;
  // The controller keeps its tools in an unordered map, so the log is sorted before comparing. The
  // null tool is updated too but writes nothing.
  std::sort(updates.begin(), updates.end());
  EXPECT_THAT(updates, ElementsAre("edit update", "line update", "query update"));
}

TEST_F(ToolControllerTest, DestructionDestroysTheToolsAndLeavesTheFlags) {
  StartUp();
  controller_.reset();
  // One "destroyed" line for each of the three tools. The flags object survives, because the
  // fixture shares its ownership.
  EXPECT_EQ(log_.size(), 3u);
  // No listener is left behind to be called.
  flags_->SetFlag(Flag::kReadOnlyMode, true);
  EXPECT_EQ(log_.size(), 3u);
}

}  // namespace
}  // namespace corvane
