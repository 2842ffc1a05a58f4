/*
 * Drives the headless host end to end through a small module whose instance clears its context to
 * one colour and swaps. CreateInstance runs Init, which draws the first frame and leaves its swap
 * completion queued; the host's loop then runs that completion, which may draw the next frame. The
 * instance reports back through page events, which the host captures, and through a global journal
 * that outlives it and that the fixture clears before each of its tests. Most tests therefore
 * create an instance, send it messages or flip a host switch, run the loop, and only then read
 * events, pixels or counters. The value tree conversion and the event output of an ending process
 * are tested without the fixture.
 */
#include "platform/host/headless_host.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "orel/base/logging.h"
#include "platform/gles2/hostcontext.h"
#include "platform/gles2/kxapi.h"
#include "platform/host/input_builders.h"
#include "platform/host/value_tree.h"
#include "platform/kx/completion_callback.h"
#include "platform/kx/fullscreen.h"
#include "platform/kx/graphics3d.h"
#include "platform/kx/message_loop.h"
#include "platform/kx/text_input_controller.h"
#include "platform/kx/view.h"

namespace kxhost {
namespace {

using ::testing::ElementsAre;

// What the test instances did, kept outside them so that it can be read after they
// are gone.
struct Journal {
  // Results in the order the completions ran, across all instances of one test; a completion
  // cancelled with its instance adds nothing.
  std::vector<int32_t> swap_results;
  // Counts runs of DrawFramePosted only. Frames drawn from Init or from a swap completion do not
  // show here.
  int posted_draws = 0;
  int destroyed = 0;
};
Journal g_journal;

// Sets "event_type" before the caller adds its own keys; the echo test relies on it being the
// first key of the captured tree.
kx::VarDictionary Event(const char* type) {
  kx::VarDictionary event;
  event.Set("event_type", kx::Var(type));
  return event;
}

// A tiny module: clears its context to a colour and swaps, for as many frames as
// it is asked to.
//   attributes: "width", "height", "colour" (hex RRGGBBAA), "single_buffer" ("true"),
//               "frames" (frames after the first; -1 for endless)
//   messages:   ["colour", "RRGGBBAA"], ["poke"], ["fullscreen"], ["echo", value]
class ClearInstance : public kx::Instance {
 public:
  // Keyboard input is left out of the request on purpose of the input test, which needs one class
  // that the host must not deliver.
  explicit ClearInstance(KX_Instance handle) : kx::Instance(handle), factory_(this) {
    RequestInputEvents(KX_INPUTEVENT_CLASS_MOUSE | KX_INPUTEVENT_CLASS_WHEEL |
                       KX_INPUTEVENT_CLASS_TOUCH | KX_INPUTEVENT_CLASS_COALESCED_TOUCH);
  }
  // The body runs before the members are destroyed, so the context stops being current while
  // context_ still holds it. Then factory_ goes, which cancels outstanding callbacks, and context_
  // goes last.
  ~ClearInstance() override {
    ++g_journal.destroyed;
    // The context is released last, after anything that owns GL objects of it.
    glSetCurrentContextKXAPI(0);
  }

  // Attributes that are missing keep their defaults: 16 by 16, double-buffered, opaque black, one
  // frame. Unknown names are ignored, and a repeated name takes its last value. A false return
  // makes the host delete the instance, so the "exit" event posted first is the trace that a
  // failure leaves.
  bool Init(uint32_t argc, const char* argn[], const char* argv[]) override {
    int32_t width = 16, height = 16;
    bool single_buffer = false;
    for (uint32_t i = 0; i < argc; ++i) {
      const std::string name = argn[i];
      if (name == "width") width = atoi(argv[i]);
      if (name == "height") height = atoi(argv[i]);
      if (name == "colour") colour_ = static_cast<uint32_t>(strtoul(argv[i], nullptr, 16));
      if (name == "single_buffer") single_buffer = std::string(argv[i]) == "true";
      if (name == "frames") frames_ = atoi(argv[i]);
    }
    kx::TextInputController(this).SetTextInputType(KX_TEXTINPUT_TYPE_NONE);
    // The GL entry points must be bound before MakeContext and Clear use them.
    if (!glInitializeKXAPI(kx::Module::Get()->get_browser_interface())) {
      PostMessage(Event("exit"));
      return false;
    }
    // Asks for a single-buffered context first when wanted and falls back to a double-buffered one
    // if that is refused. Without the request the first attempt is skipped. "exit" is posted here
    // and not in MakeContext, so two failed attempts still give one event.
    if (!(single_buffer && MakeContext(width, height, true)) &&
        !MakeContext(width, height, false)) {
      PostMessage(Event("exit"));
      return false;
    }
    // Drawing inside Init means that CreateInstance returns with one swap completion already
    // pending.
    DrawFrame();
    return true;
  }

  // Converts the view size to pixels, dropping fractions: 300 by 200 at scale 2.0 becomes 600 by
  // 400. The result of ResizeBuffers is posted rather than acted on, so a test can see a rejected
  // size. Nothing is redrawn here; the new size shows with the next frame.
  void DidChangeView(const kx::View& view) override {
    const float scale = view.GetDeviceScale();
    const int32_t w = static_cast<int32_t>(static_cast<float>(view.GetRect().width()) * scale);
    const int32_t h = static_cast<int32_t>(static_cast<float>(view.GetRect().height()) * scale);
    kx::VarDictionary event = Event("view");
    event.Set("width", kx::Var(w));
    event.Set("height", kx::Var(h));
    event.Set("resize", kx::Var(context_.ResizeBuffers(w, h)));
    PostMessage(event);
  }

  bool HandleInputEvent(const kx::InputEvent& event) override {
    kx::VarDictionary posted = Event("input");
    posted.Set("type", kx::Var(static_cast<int32_t>(event.GetType())));
    // Wrapping an event of another kind gives a null touch event, so "targets" is present only for
    // touches.
    const kx::TouchInputEvent touch(event);
    if (!touch.is_null()) {
      posted.Set("targets", kx::Var(static_cast<int32_t>(
                                touch.GetTouchCount(KX_TOUCHLIST_TYPE_TARGETTOUCHES))));
    }
    PostMessage(posted);
    // Only a mouse press counts as handled, which lets the tests see both outcomes of a delivered
    // event.
    return event.GetType() == KX_INPUTEVENT_TYPE_MOUSEDOWN;
  }

  void HandleMessage(const kx::Var& message) override {
    const kx::VarArray array(message);
    const std::string name = array.Get(0).AsString();
    if (name == "colour") {
      // Only stores the colour. It becomes visible with the next Clear, so tests follow this
      // message with "poke" or "draw_only".
      colour_ = static_cast<uint32_t>(strtoul(array.Get(1).AsString().c_str(), nullptr, 16));
    } else if (name == "poke") {
      // The draw is queued, not run inside HandleMessage. The callback comes from factory_, so it
      // does nothing if the instance is deleted before the loop reaches it.
      kx::MessageLoop::GetForMainThread().PostWork(
          factory_.NewCallback(&ClearInstance::DrawFramePosted), 0);
    } else if (name == "draw_only") {  // clears without a swap
      Clear();
    } else if (name == "fullscreen") {
      kx::Fullscreen(this).SetFullscreen(true);
    } else if (name == "echo") {
      kx::VarDictionary event = Event("echo");
      event.Set("value", array.Get(1));
      PostMessage(event);
    }
  }

  // Keeps at most one swap outstanding. A call made while one is pending is dropped, not
  // remembered, so a "poke" before the loop has run the last completion draws nothing.
  void DrawFrame() {
    if (frame_in_flight_) return;
    frame_in_flight_ = true;
    Clear();
    context_.SwapBuffers(factory_.NewCallback(&ClearInstance::OnSwapComplete));
  }

  void Clear() {
    // Unpacks 0xRRGGBBAA from the top byte down: 0x00FF0080 gives red 0, green 1, blue 0 and alpha
    // 128/255. Dividing by 255 lets each byte come back unchanged from an 8-bit channel.
    glClearColor(static_cast<float>((colour_ >> 24) & 0xFF) / 255.0f,
                 static_cast<float>((colour_ >> 16) & 0xFF) / 255.0f,
                 static_cast<float>((colour_ >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(colour_ & 0xFF) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  void DrawFramePosted(int32_t) {
    // Counted even if DrawFrame then drops the call because a swap is pending.
    ++g_journal.posted_draws;
    DrawFrame();
  }

  void OnSwapComplete(int32_t result) {
    g_journal.swap_results.push_back(result);
    // A failed swap ends the chain. frame_in_flight_ stays set, so later DrawFrame calls return at
    // once and the instance draws no more.
    if (result != KX_OK) {
      kx::VarDictionary event = Event("swap_error");
      event.Set("code", kx::Var(result));
      PostMessage(event);
      return;
    }
    // Must be cleared before the DrawFrame below, which would otherwise return without drawing.
    frame_in_flight_ = false;
    // With frames_ at 3 the counter goes 2, 1, 0 and three more frames follow the first, four
    // swaps in all. A negative count is never lowered, so -1 runs without end.
    if (frames_ != 0) {
      if (frames_ > 0) --frames_;
      DrawFrame();
    }
  }

 private:
  // Makes the context, binds it to the instance and makes it current, in that order. False when it
  // cannot be made or bound; Init may then call again with other settings, and the assignment to
  // context_ replaces the earlier attempt.
  bool MakeContext(int32_t width, int32_t height, bool single_buffer) {
    std::vector<int32_t> attributes = {KX_GRAPHICS3DATTRIB_RED_SIZE,   8,
                                       KX_GRAPHICS3DATTRIB_GREEN_SIZE, 8,
                                       KX_GRAPHICS3DATTRIB_BLUE_SIZE,  8,
                                       KX_GRAPHICS3DATTRIB_ALPHA_SIZE, 8,
                                       KX_GRAPHICS3DATTRIB_WIDTH,      width,
                                       KX_GRAPHICS3DATTRIB_HEIGHT,     height,
                                       KX_GRAPHICS3DATTRIB_SWAP_BEHAVIOR,
                                       KX_GRAPHICS3DATTRIB_BUFFER_DESTROYED};
    // The list is read as name and value pairs up to the closing NONE, so this pair has to go in
    // before it.
    if (single_buffer) {
      attributes.push_back(KX_GRAPHICS3DATTRIB_SINGLE_BUFFER);
      attributes.push_back(1);
    }
    attributes.push_back(KX_GRAPHICS3DATTRIB_NONE);
    context_ = kx::Graphics3D(this, attributes.data());
    if (context_.is_null() || !BindGraphics(context_)) return false;
    glSetCurrentContextKXAPI(context_.kx_resource());
    // Posted only once the context is made and bound, so the event tells a granted request from
    // the double-buffered fallback.
    if (single_buffer) PostMessage(Event("single_buffer"));
    return true;
  }

  // Declared first, destroyed last.
  kx::Graphics3D context_;
  // Declared after context_, so it is destroyed first and its pending callbacks are cancelled
  // while the context still exists.
  kx::CompletionCallbackFactory<ClearInstance> factory_;
  uint32_t colour_ = 0x000000FF;
  // Frames still to draw after the current one; negative for no end.
  int frames_ = 0;
  // True from just before a swap is issued until it completes with KX_OK.
  bool frame_in_flight_ = false;
};

class ClearModule : public kx::Module {
 public:
  // The host takes ownership of the returned instance and deletes it through the virtual
  // destructor.
  kx::Instance* CreateInstance(KX_Instance instance) override {
    return new ClearInstance(instance);
  }
};

kx::Module* CreateClearModule() { return new ClearModule; }

class HeadlessHostTest : public ::testing::Test {
 protected:
  // Also wipes what the previous test's host added to the journal when its destructor deleted
  // leftover instances.
  void SetUp() override { g_journal = Journal(); }

  // Only one host may exist at a time. As a fixture member it is gone before the next test makes
  // its own.
  HeadlessHost host_{&CreateClearModule};
};

TEST_F(HeadlessHostTest, InstanceClearsToAColourSwapsAndTheHostReadsThePixels) {
  const KX_Instance instance =
      host_.CreateInstance({{"width", "16"}, {"height", "8"}, {"colour", "FF0000FF"}});
  ASSERT_NE(instance, 0);
  // The first frame's swap completes on the loop, not inside SwapBuffers.
  EXPECT_TRUE(g_journal.swap_results.empty());
  EXPECT_EQ(host_.pending_tasks(), 1u);
  Frame frame;
  ASSERT_TRUE(host_.ReadPresentedPixels(instance, &frame));
  EXPECT_EQ(frame.width, 16);
  EXPECT_EQ(frame.height, 8);
  EXPECT_EQ(frame.PixelAt(0, 0), 0xFF0000FFu);
  EXPECT_EQ(frame.PixelAt(15, 7), 0xFF0000FFu);
  // Column 16 is one past the last of a 16-pixel row, so the answer is zero and not a neighbouring
  // pixel.
  EXPECT_EQ(frame.PixelAt(16, 0), 0u);

  // One task only: "frames" was not given, so the completion starts no further draw.
  EXPECT_EQ(host_.RunUntilIdle(), 1u);
  EXPECT_THAT(g_journal.swap_results, ElementsAre(KX_OK));
  EXPECT_FALSE(host_.step_limit_reached());

  // A new colour shows after the posted frame ran.
  kx::VarArray colour;
  colour.Set(0, kx::Var("colour"));
  colour.Set(1, kx::Var("00FF0080"));
  host_.SendMessage(instance, colour);
  kx::VarArray poke;
  poke.Set(0, kx::Var("poke"));
  host_.SendMessage(instance, poke);
  EXPECT_EQ(g_journal.posted_draws, 0);
  EXPECT_EQ(host_.RunUntilIdle(), 2u);  // the posted draw, then its swap completion
  EXPECT_EQ(g_journal.posted_draws, 1);
  ASSERT_TRUE(host_.ReadPresentedPixels(instance, &frame));
  EXPECT_EQ(frame.PixelAt(3, 4), 0x00FF0080u);
  EXPECT_EQ(host_.completed_swaps(), 2u);

  // Without capture the last captured frame stays.
  host_.set_capture_presented(false);
  colour.Set(1, kx::Var("0000FFFF"));
  host_.SendMessage(instance, colour);
  host_.SendMessage(instance, poke);
  host_.RunUntilIdle();
  ASSERT_TRUE(host_.ReadPresentedPixels(instance, &frame));
  EXPECT_EQ(frame.PixelAt(3, 4), 0x00FF0080u);
}

// Both passes clear to a new colour without swapping. The single-buffered read sees the
// framebuffer as it is now, FFFF00FF; the double-buffered read still gets the frame kept at the
// last swap, 0000FFFF.
TEST_F(HeadlessHostTest, SingleBufferedDrawingShowsWithoutASwap) {
  for (const bool single : {true, false}) {
    SCOPED_TRACE(single ? "single buffer" : "double buffer");
    const KX_Instance instance = host_.CreateInstance(
        {{"single_buffer", single ? "true" : "false"}, {"colour", "0000FFFF"}});
    ASSERT_NE(instance, 0);
    host_.RunUntilIdle();
    kx::VarArray colour;
    colour.Set(0, kx::Var("colour"));
    colour.Set(1, kx::Var("FFFF00FF"));
    host_.SendMessage(instance, colour);
    kx::VarArray draw;
    draw.Set(0, kx::Var("draw_only"));
    host_.SendMessage(instance, draw);
    Frame frame;
    ASSERT_TRUE(host_.ReadPresentedPixels(instance, &frame));
    EXPECT_EQ(frame.PixelAt(8, 8), single ? 0xFFFF00FFu : 0x0000FFFFu);
    host_.DestroyInstance(instance);
  }
}

TEST_F(HeadlessHostTest, InjectedSwapResultsArriveOnTheLoop) {
  for (const int32_t code : {int32_t{KX_ERROR_CONTEXT_LOST}, int32_t{KX_ERROR_NOMEMORY}, int32_t{7}}) {
    SCOPED_TRACE(code);
    host_.ClearEvents();
    // Has to come before CreateInstance, because Init already issues the swap that takes this
    // result.
    host_.InjectSwapResult(code);
    const KX_Instance instance = host_.CreateInstance({});
    ASSERT_NE(instance, 0);
    EXPECT_TRUE(host_.FindEvents("swap_error").empty());
    host_.RunUntilIdle();
    const std::vector<ValueTree> errors = host_.FindEvents("swap_error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["code"], code);
    host_.DestroyInstance(instance);
  }
  // ClearEvents does not touch the journal, so it holds the results of all three passes. The 7
  // shows that a code without a name here is passed on unchanged.
  EXPECT_THAT(g_journal.swap_results, ElementsAre(-50, -8, 7));
}

TEST_F(HeadlessHostTest, FrameChainsRunByFramesAndStopAtTheStepGuard) {
  const KX_Instance endless = host_.CreateInstance({{"frames", "-1"}});
  ASSERT_NE(endless, 0);
  // Each completion draws again and queues the next, so the chain never empties by itself and
  // stops here by the frame count, with one completion left over.
  EXPECT_EQ(host_.RunFrames(5), 5);
  EXPECT_EQ(host_.completed_swaps(), 5u);
  EXPECT_EQ(host_.pending_tasks(), 1u);  // the next completion is already queued

  host_.set_step_limit(20);
  EXPECT_EQ(host_.RunUntilIdle(), 20u);
  EXPECT_TRUE(host_.step_limit_reached());
  host_.DestroyInstance(endless);
  host_.RunUntilIdle();  // the last completion runs as a no-op
  EXPECT_FALSE(host_.step_limit_reached());

  // The swap counter runs for the host's whole life, so the finite chain is measured as a
  // difference.
  const size_t before = host_.completed_swaps();
  const KX_Instance finite = host_.CreateInstance({{"frames", "3"}});
  ASSERT_NE(finite, 0);
  EXPECT_EQ(host_.RunUntilIdle(), 4u);  // the first frame and three more
  EXPECT_FALSE(host_.step_limit_reached());
  EXPECT_EQ(host_.completed_swaps() - before, 4u);
  EXPECT_EQ(host_.RunFrames(2), 0);  // idle: nothing to run
}

TEST_F(HeadlessHostTest, ContextSwitchesRefuseAndFail) {
  struct Case {
    const char* label;
    bool refuse_single;
    bool refuse_all;
    bool fail_bind;
    bool fail_binding;
    bool made;
    bool single;
  };
  const Case cases[] = {
      {"single buffer given", false, false, false, false, true, true},
      {"single buffer refused", true, false, false, false, true, false},
      {"all refused", false, true, false, false, false, false},
      {"bind fails", false, false, true, false, false, false},
      {"GL binding fails", false, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // EventTypes is compared as a whole below, so events of the previous case must be gone.
    host_.ClearEvents();
    // All four switches are set in every pass, so none carries over from the case before.
    host_.set_refuse_single_buffer(c.refuse_single);
    host_.set_refuse_all_contexts(c.refuse_all);
    host_.set_fail_bind_graphics(c.fail_bind);
    host_.set_fail_gl_binding(c.fail_binding);
    const KX_Instance instance = host_.CreateInstance({{"single_buffer", "true"}});
    EXPECT_EQ(instance != 0, c.made);
    if (c.made) {
      EXPECT_EQ(host_.IsSingleBuffered(host_.bound_context(instance)), c.single);
      EXPECT_EQ(host_.FindEvents("single_buffer").size(), c.single ? 1u : 0u);
      EXPECT_TRUE(host_.FindEvents("exit").empty());
      host_.DestroyInstance(instance);
    } else {
      EXPECT_THAT(host_.EventTypes(), ElementsAre("exit"));
    }
    // Runs the completion left by the destroyed instance, so each case starts with an empty queue.
    host_.RunUntilIdle();
  }
}

TEST_F(HeadlessHostTest, ViewChangesResizeTheDefaultFramebuffer) {
  const KX_Instance instance = host_.CreateInstance({{"width", "10"}, {"height", "10"}});
  ASSERT_NE(instance, 0);
  host_.ChangeView(instance, 300, 200, 2.0f);
  const KX_Resource context = host_.bound_context(instance);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(host_.GetContextSize(context, &width, &height));
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 400);
  // A view without pixels leaves the buffers as they were.
  host_.ChangeView(instance, 0, 200, 1.0f);
  ASSERT_TRUE(host_.GetContextSize(context, &width, &height));
  EXPECT_EQ(width, 600);
  const std::vector<ValueTree> views = host_.FindEvents("view");
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[0]["width"], 600);
  EXPECT_EQ(views[0]["height"], 400);
  EXPECT_EQ(views[0]["resize"], KX_OK);
  EXPECT_EQ(views[1]["resize"], KX_ERROR_BADARGUMENT);
  // The next frame presents at the new size.
  kx::VarArray poke;
  poke.Set(0, kx::Var("poke"));
  // Lets the first frame's swap complete. Otherwise its frame would still be in flight and the
  // "poke" draw would be dropped.
  host_.RunUntilIdle();
  host_.SendMessage(instance, poke);
  host_.RunUntilIdle();
  Frame frame;
  ASSERT_TRUE(host_.ReadPresentedPixels(instance, &frame));
  EXPECT_EQ(frame.width, 600);
  EXPECT_EQ(frame.height, 400);
}

TEST_F(HeadlessHostTest, InputReachesTheInstanceOnlyForRequestedClasses) {
  const KX_Instance instance = host_.CreateInstance({});
  ASSERT_NE(instance, 0);
  // 0x2D has four bits set, one for each class requested in the constructor.
  EXPECT_EQ(host_.requested_input_events(instance), 0x2Du);
  EXPECT_EQ(host_.requested_filtering_input_events(instance), 0u);

  EXPECT_TRUE(host_.SendInputEvent(
      instance, MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEDOWN, KX_INPUTEVENT_MOUSEBUTTON_LEFT, 3,
                               4, 0, 1.0)));
  // Delivered but not handled. SendInputEvent also returns false for an undelivered event, so only
  // the delivery count below tells the two apart.
  EXPECT_FALSE(host_.SendInputEvent(
      instance, MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEMOVE, KX_INPUTEVENT_MOUSEBUTTON_NONE, 5,
                               6, 0, 1.1)));
  EXPECT_FALSE(host_.SendInputEvent(instance, MakeWheelEvent(0.0f, 3.0f)));
  const kx::TouchPoint a = MakeTouchPoint(1, 10.0f, 20.0f, 0.5f);
  const kx::TouchPoint b = MakeTouchPoint(2, 30.0f, 40.0f);
  EXPECT_FALSE(host_.SendInputEvent(
      instance, MakeTouchEvent(KX_INPUTEVENT_TYPE_TOUCHSTART, {a, b}, {a, b},
                               KX_INPUTEVENT_MODIFIER_PEN, 1.2)));
  // The press, the move, the wheel and the touch.
  EXPECT_EQ(host_.delivered_input_events(), 4u);

  // Keyboard events were not asked for: not delivered.
  auto key = std::make_shared<kx::InputEventData>();
  key->type = KX_INPUTEVENT_TYPE_KEYDOWN;
  EXPECT_FALSE(host_.SendInputEvent(instance, kx::InputEvent(key)));
  EXPECT_EQ(host_.delivered_input_events(), 4u);

  const std::vector<ValueTree> inputs = host_.FindEvents("input");
  ASSERT_EQ(inputs.size(), 4u);
  EXPECT_EQ(inputs[0]["type"], 0);
  EXPECT_EQ(inputs[2]["type"], 5);
  EXPECT_EQ(inputs[3]["type"], 15);
  EXPECT_EQ(inputs[3]["targets"], 2);
}

TEST_F(HeadlessHostTest, CallbacksQueuedBeforeDestructionRunAsNoOps) {
  const KX_Instance instance = host_.CreateInstance({{"frames", "-1"}});
  ASSERT_NE(instance, 0);
  kx::VarArray poke;
  poke.Set(0, kx::Var("poke"));
  host_.SendMessage(instance, poke);
  EXPECT_EQ(host_.pending_tasks(), 2u);  // the swap completion and the posted draw
  const KX_Resource context = host_.bound_context(instance);
  EXPECT_NE(kxgl::FindContext(context), nullptr);

  host_.DestroyInstance(instance);
  EXPECT_EQ(g_journal.destroyed, 1);
  EXPECT_EQ(kxgl::FindContext(context), nullptr);  // the context went with it
  EXPECT_EQ(host_.GetInstance(instance), nullptr);
  // Cancelled callbacks stay in the queue and count as tasks run; the journal checks below show
  // that they no longer reach the instance.
  EXPECT_EQ(host_.RunUntilIdle(), 2u);
  EXPECT_TRUE(g_journal.swap_results.empty());
  EXPECT_EQ(g_journal.posted_draws, 0);
  EXPECT_EQ(host_.pending_tasks(), 0u);
}

TEST_F(HeadlessHostTest, HostTeardownAbortsQueuedWork) {
  {
    HeadlessHost* existing = HeadlessHost::Get();
    ASSERT_EQ(existing, &host_);
  }
  const KX_Instance instance = host_.CreateInstance({{"frames", "-1"}});
  ASSERT_NE(instance, 0);
  // The host's destructor deletes the instance, then drops the queued completion;
  // under the leak checker nothing stays behind.
  EXPECT_EQ(host_.pending_tasks(), 1u);
}

TEST_F(HeadlessHostTest, PostedEventsAreCapturedFromAnyThreadAsValueTrees) {
  const KX_Instance instance = host_.CreateInstance({});
  ASSERT_NE(instance, 0);
  // A borrowed pointer: the host owns the instance, which must stay alive until the threads are
  // joined.
  kx::Instance* target = host_.GetInstance(instance);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Captures by value, since t changes while earlier threads are still running.
    threads.emplace_back([target, t] {
      for (int i = 0; i < 50; ++i) {
        kx::VarDictionary event = Event("tick");
        event.Set("thread", kx::Var(t));
        event.Set("i", kx::Var(i));
        target->PostMessage(event);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(host_.FindEvents("tick").size(), 200u);

  // A nested value with a byte buffer, echoed through HandleMessage.
  kx::VarArrayBuffer bytes(3);
  auto* data = static_cast<uint8_t*>(bytes.Map());
  data[0] = 1;
  // A zero in the middle shows that the buffer is carried by its length and not cut at the first
  // zero byte.
  data[1] = 0;
  data[2] = 0xFF;
  bytes.Unmap();
  kx::VarDictionary value;
  value.Set("z", kx::Var(1.5));
  value.Set("bytes", bytes);
  kx::VarArray list;
  list.Set(0, kx::Var("s"));
  list.Set(1, kx::Var(kx::Var::Null()));
  list.Set(2, kx::Var(false));
  value.Set("list", list);
  kx::VarArray message;
  message.Set(0, kx::Var("echo"));
  message.Set(1, value);
  host_.SendMessage(instance, message);
  const std::vector<ValueTree> echoes = host_.FindEvents("echo");
  ASSERT_EQ(echoes.size(), 1u);
  const ValueTree& echoed = echoes[0];
  EXPECT_EQ(echoed.begin().key(), "event_type");
  // "z" was set before "bytes", so this checks that insertion order is kept rather than sorted
  // order.
  EXPECT_EQ(echoed["value"].begin().key(), "z");
  EXPECT_EQ(echoed["value"]["z"], 1.5);
  EXPECT_THAT(DecodeBytes(echoed["value"]["bytes"]), ElementsAre(1, 0, 0xFF));
  EXPECT_EQ(echoed["value"]["list"].dump(), R"(["s",null,false])");
  EXPECT_TRUE(DecodeBytes(echoed["value"]["z"]).empty());
}

TEST(ValueTreeTest, RoundTripsAndGuardsAgainstSelfReference) {
  // 4294967296 is 2 to the power of 32, too large for a 32-bit int, so it must become a double
  // while 5 stays an int.
  ValueTree tree = ValueTree::parse(R"({"event_type":"x","n":5,"big":4294967296,"d":-0.5,
                                        "list":[true,"t",null],"dict":{"k":1}})");
  // JSON text has no form for raw bytes, so the buffer is added after parsing.
  tree["bytes"] = ValueTree::binary({9, 8});
  const kx::Var var = FromValueTree(tree);
  ASSERT_TRUE(var.is_dictionary());
  const kx::VarDictionary dictionary(var);
  EXPECT_TRUE(dictionary.Get("n").is_int());
  EXPECT_TRUE(dictionary.Get("big").is_double());
  EXPECT_TRUE(dictionary.Get("bytes").is_array_buffer());
  EXPECT_EQ(ToValueTree(var), tree);

  // An array that holds itself ends in null at the depth limit instead of recursing
  // without end.
  kx::VarArray looped;
  looped.Set(0, looped);
  ValueTree deep = ToValueTree(looped);
  int depth = 0;
  while (deep.is_array()) {
    // Copies the element into a temporary first, since it lives inside the value being
    // overwritten.
    deep = ValueTree(deep[0]);
    ++depth;
  }
  EXPECT_TRUE(deep.is_null());
  // Arrays appear at depths 0 up to the limit, which makes one more than the limit itself.
  EXPECT_EQ(depth, kMaxValueTreeDepth + 1);
  looped.SetLength(0);  // breaks the cycle so that the array can go
}

TEST_F(HeadlessHostTest, RecordsTextInputFullscreenAndConsole) {
  const KX_Instance instance = host_.CreateInstance({});
  ASSERT_NE(instance, 0);
  EXPECT_EQ(host_.text_input_type(instance), KX_TEXTINPUT_TYPE_NONE);
  EXPECT_FALSE(host_.IsFullscreenMode(instance));
  kx::VarArray fullscreen;
  fullscreen.Set(0, kx::Var("fullscreen"));
  host_.SendMessage(instance, fullscreen);
  EXPECT_TRUE(host_.IsFullscreenMode(instance));

  // The temporary message ends with this statement, so its record can be read on the next line.
  orel::base::LogMessage(__FILE__, __LINE__, orel::base::kWarning).GetStream()
      << "Message name not a string: Var(5)";
  const std::vector<ConsoleRecord> records = host_.ConsoleRecords();
  ASSERT_FALSE(records.empty());
  // Looks at the last record, as others may come before it, and searches within the text, which
  // may carry more than the message.
  EXPECT_EQ(records.back().severity, orel::base::kWarning);
  EXPECT_THAT(records.back().text, ::testing::HasSubstr("Message name not a string: Var(5)"));
}

// Without history the host keeps neither events nor console records, but each event
// still reaches the writer and is counted.
TEST_F(HeadlessHostTest, WithoutHistoryEventsAndRecordsPassThroughUnkept) {
  const KX_Instance instance = host_.CreateInstance({});
  ASSERT_NE(instance, 0);
  kx::Instance* target = host_.GetInstance(instance);
  target->PostMessage(Event("before"));
  ASSERT_EQ(host_.Events().size(), 1u);
  host_.set_keep_history(false);
  EXPECT_TRUE(host_.Events().empty()) << "what was kept is dropped";
  std::vector<std::string> written;
  // Holds a reference to a local, so no event may be posted after this test's body returns.
  host_.set_event_writer([&written](const ValueTree& event) {
    written.push_back(event["event_type"].get<std::string>());
  });
  for (int i = 0; i < 3; ++i) target->PostMessage(Event("tick"));
  orel::base::LogMessage(__FILE__, __LINE__, orel::base::kWarning).GetStream() << "unkept";
  EXPECT_THAT(written, ElementsAre("tick", "tick", "tick"));
  // One event before the switch and three after it: the count ignores whether an event was kept.
  EXPECT_EQ(host_.posted_events(), 4u);
  EXPECT_TRUE(host_.Events().empty());
  EXPECT_TRUE(host_.FindEvents("tick").empty());
  EXPECT_TRUE(host_.ConsoleRecords().empty());

  host_.set_keep_history(true);
  target->PostMessage(Event("tick"));
  // Only the new event is found; those posted while history was off do not come back.
  EXPECT_EQ(host_.FindEvents("tick").size(), 1u);
  EXPECT_EQ(host_.posted_events(), 5u);
}

TEST(HeadlessHostDeathTest, EventsPostedBeforeTheProcessEndsAreWrittenOut) {
  // The emulator of the x86-32 build cannot start the program again (only fork).
  if (std::getenv("CORVANE_DEATH_TEST_STYLE") != nullptr) {
    GTEST_SKIP() << "needs a fresh process, which this build's emulator cannot start";
  }
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The statement runs in a child process, whose stderr is matched against the pattern. std::exit
  // does not destroy local objects, so the host's destructor never runs there and the line must
  // already be written when PostMessage returns.
  EXPECT_EXIT(
      {
        HeadlessHost host(&CreateClearModule);
        host.set_event_output(stderr);
        const KX_Instance instance = host.CreateInstance({});
        host.GetInstance(instance)->PostMessage(Event("exit"));
        std::exit(1);
      },
      ::testing::ExitedWithCode(1), R"(\{"event_type":"exit"\})");
}

}  // namespace
}  // namespace kxhost
