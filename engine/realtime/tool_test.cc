/*
 * Tests the enable rule a tool inherits from its base class and the base defaults, through a small
 * subclass that counts its Enable calls. Turning the tool off also makes it refuse new input, and
 * turning it on again undoes both.
 */
#include "engine/realtime/tool.h"

#include <gtest/gtest.h>

#include "engine/camera/camera.h"

namespace corvane {
namespace {

class PlainTool : public Tool {
 public:
  PlainTool() : Tool(3) {}
  void Draw(const Camera&, double) override {}
  void Enable(bool on) override {
    // The base call is what changes Enabled(); the counter alone would leave the tool's state as
    // it was.
    Tool::Enable(on);
    ++resets;
  }
  input::CaptureResult OnInput(const InputData&, const Camera&) override {
    return input::CaptureResult::kCapture;
  }
  int resets = 0;
};

TEST(ToolTest, EnableFollowsTheBaseRuleAndTheDefaultsDoNothing) {
  PlainTool tool;
  EXPECT_TRUE(tool.Enabled());
  EXPECT_FALSE(tool.RefuseAllNewInput());
  EXPECT_EQ(tool.Priority(), 3);

  tool.Enable(false);
  EXPECT_FALSE(tool.Enabled());
  EXPECT_TRUE(tool.RefuseAllNewInput());
  tool.Enable(true);
  EXPECT_TRUE(tool.Enabled());
  EXPECT_FALSE(tool.RefuseAllNewInput());
  EXPECT_EQ(tool.resets, 2);

  // The input handler's slot reaches the tool's own answer.
  Camera camera;
  input::IInputHandler* handler = &tool;
  // Called through the interface pointer, so the answer comes by virtual dispatch.
  EXPECT_EQ(handler->OnInput(InputData(), camera), input::CaptureResult::kCapture);
  tool.SetColor(glm::vec4(1, 0, 0, 1));
  tool.DrawBackground(camera, 0);
  tool.DrawOverlay(camera, 0);
  tool.Update(camera, 0);
  EXPECT_TRUE(tool.Enabled());
}

}  // namespace
}  // namespace corvane
