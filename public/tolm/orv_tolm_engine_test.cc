// The instance over the whole engine, as the page meets it.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/host/headless_host.h"
#include "platform/host/input_builders.h"
#include "proto/vengine.pb.h"
#include "public/tolm/orv_tolm.h"

namespace corvane {
namespace {

using kxhost::HeadlessHost;
using kxhost::MakeMouseEvent;
using kxhost::MakeTouchEvent;
using kxhost::MakeTouchPoint;

TEST(OrvInstanceEngineTest, AMouseStrokeIsDrawnPresentedAndReported) {
  HeadlessHost host(&kx::CreateModule);
  const KX_Instance handle = host.CreateInstance({{"width", "64"}, {"height", "48"}});
  ASSERT_NE(handle, 0);
  host.ChangeView(handle, 64, 48, 1.0f);
  host.RunUntilIdle();
  EXPECT_FALSE(host.step_limit_reached());
  kxhost::Frame before;
  ASSERT_TRUE(host.ReadPresentedPixels(handle, &before));
  EXPECT_EQ(before.width, 64);
  const uint32_t background = before.PixelAt(32, 24);
  EXPECT_EQ(background & 0xFF, 0xFFu);  // opaque
  EXPECT_EQ(before.PixelAt(10, 24), background);

  double t = 1.0;
  EXPECT_TRUE(host.SendInputEvent(
      handle, MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEDOWN, KX_INPUTEVENT_MOUSEBUTTON_LEFT, 8,
                             24, 0, t)));
  for (int x = 10; x <= 56; x += 2) {
    t += 0.01;
    EXPECT_TRUE(host.SendInputEvent(
        handle, MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEMOVE, KX_INPUTEVENT_MOUSEBUTTON_LEFT, x,
                               24, 0, t)));
    host.RunFrames(1);
  }
  EXPECT_TRUE(host.SendInputEvent(
      handle, MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEUP, KX_INPUTEVENT_MOUSEBUTTON_LEFT, 56, 24,
                             0, t + 0.01)));
  host.set_step_limit(2000);
  host.RunUntilIdle();
  EXPECT_EQ(host.FindEvents("element_added").size(), 1u);
  kxhost::Frame after;
  ASSERT_TRUE(host.ReadPresentedPixels(handle, &after));
  EXPECT_NE(after.PixelAt(32, 24), background);
  EXPECT_EQ(after.PixelAt(32, 5), background);
  // The engine and its GL objects go with the instance, the context last.
  host.DestroyInstance(handle);
  host.RunUntilIdle();
}

TEST(OrvInstanceEngineTest, ASingleBufferedInstancePresentsThroughItsTarget) {
  HeadlessHost host(&kx::CreateModule);
  const KX_Instance handle = host.CreateInstance(
      {{"width", "64"}, {"height", "48"}, {"use_single_buffer", "true"}});
  ASSERT_NE(handle, 0);
  EXPECT_EQ(host.FindEvents("single_buffer").size(), 1u);
  ASSERT_EQ(host.FindEvents("flag_changed").size(), 1u);
  EXPECT_EQ(host.FindEvents("flag_changed")[0]["which"], 9);
  host.ChangeView(handle, 64, 48, 1.0f);
  // A still single-buffered page draws and then stops asking for frames (the upside-down
  // drawing is not taken for movement).
  EXPECT_GE(host.RunFrames(3), 1);
  EXPECT_LT(host.RunFrames(100), 100);
  kxhost::Frame frame;
  ASSERT_TRUE(host.ReadPresentedPixels(handle, &frame));
  EXPECT_EQ(frame.PixelAt(32, 24) & 0xFF, 0xFFu);
  host.DestroyInstance(handle);
  host.RunUntilIdle();
}

// A lift, move or cancel of a pointer the instance never saw go down changes nothing:
// no element, no framerate lock, no animation; the loop goes idle within a few frames.
TEST(OrvInstanceEngineTest, UnmatchedInputLeavesTheEngineIdle) {
  constexpr uint32_t kPen = KX_INPUTEVENT_MODIFIER_PEN;
  const kx::TouchPoint p = MakeTouchPoint(1, 30, 20, 0.5f);
  const auto left = KX_INPUTEVENT_MOUSEBUTTON_LEFT;
  const struct {
    const char* what;
    kx::InputEvent event;
  } cases[] = {
      {"pen end", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHEND, {}, {p}, kPen, 1.0, {p})},
      {"pen move", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHMOVE, {p}, {p}, kPen, 1.0, {p})},
      {"pen cancel", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHCANCEL, {}, {p}, kPen, 1.0, {p})},
      {"eraser end", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHEND, {}, {p},
                                    kPen | KX_INPUTEVENT_MODIFIER_ERASER, 1.0, {p})},
      {"touch end", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHEND, {}, {p}, 0, 1.0, {p})},
      {"touch move", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHMOVE, {p}, {p}, 0, 1.0, {p})},
      {"touch cancel", MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHCANCEL, {}, {p}, 0, 1.0, {p})},
      {"mouse up", MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEUP, left, 30, 20, 0, 1.0)},
      {"mouse move", MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEMOVE, left, 30, 20, 0, 1.0)},
      {"mouse leave", MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSELEAVE, left, 30, 20, 0, 1.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessHost host(&kx::CreateModule);
    const KX_Instance handle = host.CreateInstance({{"width", "64"}, {"height", "48"}});
    ASSERT_NE(handle, 0);
    host.ChangeView(handle, 64, 48, 1.0f);
    host.set_step_limit(2000);
    host.RunUntilIdle();
    ASSERT_FALSE(host.step_limit_reached());
    kxhost::Frame before;
    ASSERT_TRUE(host.ReadPresentedPixels(handle, &before));
    const size_t events_before = host.Events().size();

    host.SendInputEvent(handle, c.event);
    EXPECT_LT(host.RunFrames(100), 10);
    host.set_step_limit(200);
    host.RunUntilIdle();
    EXPECT_FALSE(host.step_limit_reached());
    EXPECT_EQ(host.pending_tasks(), 0u);
    // Nothing reached the page or the screen.
    EXPECT_TRUE(host.FindEvents("element_added").empty());
    EXPECT_EQ(host.Events().size(), events_before);
    kxhost::Frame after;
    ASSERT_TRUE(host.ReadPresentedPixels(handle, &after));
    EXPECT_EQ(after.rgba, before.rgba);
    host.DestroyInstance(handle);
    host.RunUntilIdle();
  }
}

// Crop mode draws the page and its handles while the view moves out to show the page;
// then, with nothing moving and no pointer down (unmatched input included), it idles.
TEST(OrvInstanceEngineTest, CropModeIdlesWhenNothingMoves) {
  HeadlessHost host(&kx::CreateModule);
  const KX_Instance handle = host.CreateInstance({{"width", "64"}, {"height", "48"}});
  ASSERT_NE(handle, 0);
  host.ChangeView(handle, 64, 48, 1.0f);
  host.set_step_limit(2000);
  host.RunUntilIdle();
  ASSERT_FALSE(host.step_limit_reached());

  proto::Command command;
  command.mutable_flag_assignment()->set_flag(proto::FlagAssignment::CROP_MODE);
  command.mutable_flag_assignment()->set_enabled(true);
  const std::string bytes = command.SerializeAsString();
  kx::VarArrayBuffer buffer(static_cast<uint32_t>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), static_cast<char*>(buffer.Map()));
  buffer.Unmap();
  kx::VarArray message;
  message.Set(0, kx::Var("handleCommand"));
  message.Set(1, buffer);
  host.SendMessage(handle, message);
  EXPECT_LT(host.RunFrames(1000), 1000);
  host.RunUntilIdle();
  EXPECT_FALSE(host.step_limit_reached());

  const kx::TouchPoint p = MakeTouchPoint(1, 30, 20, 0.5f);
  host.SendInputEvent(handle, MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHEND, {}, {p},
                                             KX_INPUTEVENT_MODIFIER_PEN, 1.0, {p}));
  host.SendInputEvent(handle, MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHMOVE, {p}, {p}, 0, 1.1));
  EXPECT_LT(host.RunFrames(100), 10);
  host.RunUntilIdle();
  EXPECT_FALSE(host.step_limit_reached());
  EXPECT_EQ(host.pending_tasks(), 0u);
  host.DestroyInstance(handle);
  host.RunUntilIdle();
}

}  // namespace
}  // namespace corvane
