/*
 * Drives OrvInstance through a HeadlessHost that plays the browser, with a fake engine in place of
 * the real one. A test sets Script() to say how the engine behaves, creates an instance, then
 * changes the view, sends input or runs the host's loop. It checks the outcome in Journal(), which
 * records the calls the engine received, and in the host's events, contexts and presented pixels.
 * Script and journal are static and shared by all instances in the process, so they are reset
 * around each test, and settings meant for the first frame must be made before Create, which
 * already draws once. The death tests at the end build their own host in a child process, because
 * a fatal error ends it.
 */
#include "public/tolm/orv_tolm.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/rendering/baseGL/render_target.h"
#include "engine/util/dbg/errors.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/gles2/kxapi.h"
#include "platform/host/headless_host.h"
#include "platform/host/input_builders.h"
#include "platform/kx/var.h"
#include "test_support/fake_instance_engine.h"

namespace corvane {
namespace {

using kxhost::HeadlessHost;
using kxhost::MakeMouseEvent;
using kxhost::MakeTouchEvent;
using kxhost::MakeTouchPoint;
using kxhost::MakeWheelEvent;
using testing::FakeInstanceEngine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Both accessors return references into static state, so a change made through Script() also
// reaches engines that already exist, and affects their next draw.
FakeInstanceEngine::Script& Script() { return FakeInstanceEngine::script(); }
testing::FakeEngineJournal& Journal() { return FakeInstanceEngine::journal(); }

class OrvInstanceTest : public ::testing::Test {
 protected:
  // The reset is needed at the start too, since the static script and journal may hold what an
  // earlier user in this process left.
  OrvInstanceTest() : host_(&FakeInstanceEngine::CreateModule) { FakeInstanceEngine::Reset(); }
  // This body runs before host_ is destroyed. Whatever the host's own teardown still writes to the
  // journal outlives this reset and is cleared by the next constructor.
  ~OrvInstanceTest() override { FakeInstanceEngine::Reset(); }

  // A failed creation is reported but does not stop the test, because EXPECT_NE is not fatal; the
  // caller then gets 0. The default 64 by 48 is what the pixel checks at (63, 47) rely on.
  KX_Instance Create(const HeadlessHost::Attributes& attributes = {{"width", "64"},
                                                                    {"height", "48"}}) {
    const KX_Instance handle = host_.CreateInstance(attributes);
    EXPECT_NE(handle, 0);
    return handle;
  }
  // The pointer is borrowed from the host and must not be used after DestroyInstance. The cast
  // gives null for an instance of another type.
  OrvInstance* Get(KX_Instance handle) {
    return dynamic_cast<OrvInstance*>(host_.GetInstance(handle));
  }
  // Lists the "enable" value of each overlay event since the last ClearEvents, so a test can
  // compare the whole sequence of switches and also notice repeated ones.
  std::vector<bool> HwOverlays() const {
    std::vector<bool> result;
    for (const kxhost::ValueTree& event : host_.FindEvents("hwoverlay")) {
      result.push_back(event["enable"].get<bool>());
    }
    return result;
  }

  // Declared as a member so that each test gets a new host, with no instances, events or queued
  // tasks from another test.
  HeadlessHost host_;
};

// --- Module, attributes ------------------------------------------------------------

TEST_F(OrvInstanceTest, AsksForPointerEventsWithThePlainRequestAndTakesNoTextInput) {
  const KX_Instance handle = Create();
  // The mask is compared as a whole: asking for one event class more or one less fails here.
  EXPECT_EQ(host_.requested_input_events(handle), 0x2Du);
  EXPECT_EQ(host_.requested_filtering_input_events(handle), 0u);
  EXPECT_EQ(host_.text_input_type(handle), 0);
}

// One set of creation attributes and the configuration it must lead to. The attributes are an
// ordered list that may name a key twice, which some cases depend on.
struct AttributeCase {
  HeadlessHost::Attributes attributes;
  std::string platform_id;
  int32_t width;
  int32_t height;
  bool single_buffer;
  bool passthrough;
};

TEST_F(OrvInstanceTest, AttributesGiveThePlatformIdSizesAndDocumentKind) {
  // Names and values are case-sensitive: "Width" and "TRUE" have no effect. Each use_msaa adds its
  // own suffix, "MSAA" for exactly "true" and "NoMSAA" for the other values tried, so "true" then
  // "no" gives "Tolm/MSAANoMSAA". A matching vengine_type sticks even when a later one differs.
  // Sizes are read as a leading number: "1024px" gives 1024 and " 40" gives 40.
  const std::vector<AttributeCase> cases = {
      {{}, "Tolm/", 800, 800, false, false},
      {{{"use_msaa", "true"}}, "Tolm/MSAA", 800, 800, false, false},
      {{{"use_msaa", "false"}}, "Tolm/NoMSAA", 800, 800, false, false},
      {{{"use_msaa", "1"}}, "Tolm/NoMSAA", 800, 800, false, false},
      {{{"use_msaa", "true"}, {"use_msaa", "no"}}, "Tolm/MSAANoMSAA", 800, 800, false, false},
      {{{"use_single_buffer", "TRUE"}}, "Tolm/", 800, 800, false, false},
      {{{"use_single_buffer", "true"}}, "Tolm/", 800, 800, true, false},
      {{{"Width", "20"}, {"HEIGHT", "30"}}, "Tolm/", 800, 800, false, false},
      {{{"width", "1024px"}, {"height", " 40"}}, "Tolm/", 1024, 40, false, false},
      {{{"vengine_type", "makeVEnginePassthroughDocument"}, {"vengine_type", "other"}},
       "Tolm/", 800, 800, false, true},
      {{{"vengine_type", "other"}}, "Tolm/", 800, 800, false, false},
      // Sizes outside [1, 100000] or without a number keep the default.
      {{{"width", "-5"}, {"height", "0"}}, "Tolm/", 800, 800, false, false},
      {{{"width", "100001"}, {"height", "abc"}}, "Tolm/", 800, 800, false, false},
      {{{"width", "99999999999999999999"}, {"height", ""}}, "Tolm/", 800, 800, false, false},
      {{{"width", "1"}, {"height", "2"}}, "Tolm/", 1, 2, false, false},
  };
  for (const AttributeCase& c : cases) {
    // Without a reset per case the configs of earlier cases would pile up, and configs[0] would
    // keep describing the first one.
    FakeInstanceEngine::Reset();
    const KX_Instance handle = Create(c.attributes);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(Journal().configs.size(), 1u);
    const EngineConfig& config = Journal().configs[0];
    // The trace names the expected result, since the failing line is the same for each case.
    SCOPED_TRACE(c.platform_id + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    EXPECT_EQ(config.platform_id, c.platform_id);
    EXPECT_EQ(Get(handle)->platform_id(), c.platform_id);
    EXPECT_EQ(config.viewport.width(), static_cast<uint32_t>(c.width));
    EXPECT_EQ(config.viewport.height(), static_cast<uint32_t>(c.height));
    // The initial density is a fixed 72, unlike the one that follows a view change with a scale.
    EXPECT_FLOAT_EQ(config.viewport.ppi(), 72.0f);
    EXPECT_EQ(config.passthrough_document, c.passthrough);
    EXPECT_EQ(Get(handle)->single_buffer(), c.single_buffer);
    int32_t w = 0, h = 0;
    // The graphics context must have the same size as the viewport told to the engine, or the
    // engine would draw for a surface of other dimensions.
    ASSERT_TRUE(host_.GetContextSize(host_.bound_context(handle), &w, &h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    host_.DestroyInstance(handle);
    // Creation left a swap completion in the queue. Running it now, after the instance is gone,
    // keeps it from spilling into the next case.
    host_.RunUntilIdle();
  }
}

TEST_F(OrvInstanceTest, AnUnusableSizeIsLoggedAndReplaced) {
  // The two values fail in different ways: "-5" is a number but out of range, while "abc" gives no
  // number at all, so each has its own message. Both fall back to 800.
  Create({{"width", "-5"}, {"height", "abc"}});
  // Flags are used rather than positions in the console, so other records and their order do not
  // matter.
  bool width_logged = false, height_logged = false;
  for (const kxhost::ConsoleRecord& record : host_.ConsoleRecords()) {
    if (record.text.find("Attribute width: -5 not in [1, 100000]; using 800") !=
        std::string::npos) {
      width_logged = true;
    }
    if (record.text.find("Attribute height is not a number: 'abc'; using 800") !=
        std::string::npos) {
      height_logged = true;
    }
  }
  EXPECT_TRUE(width_logged);
  EXPECT_TRUE(height_logged);
}

// --- Context and presentation ------------------------------------------------------

TEST_F(OrvInstanceTest, TheFirstFrameIsClearedSwappedAndPresented) {
  // Set before Create, because the first frame is drawn during creation and would otherwise miss
  // the colour.
  Script().clear_color = glm::vec4(0, 1, 0, 1);
  const KX_Instance handle = Create();
  EXPECT_EQ(Journal().draws, 1);
  // The frame counts as in flight from its swap until the host delivers the completion, which
  // RunFrames(1) does below.
  EXPECT_TRUE(Get(handle)->frame_in_flight());
  EXPECT_EQ(host_.RunFrames(1), 1);
  EXPECT_FALSE(Get(handle)->frame_in_flight());
  kxhost::Frame frame;
  ASSERT_TRUE(host_.ReadPresentedPixels(handle, &frame));
  EXPECT_EQ(frame.width, 64);
  EXPECT_EQ(frame.height, 48);
  // Pixels read as 0xRRGGBBAA, so the clear colour (0, 1, 0, 1) becomes 0x00FF00FF. The second
  // check takes the opposite corner, (63, 47), to show that the whole view was covered.
  EXPECT_EQ(frame.PixelAt(0, 0), 0x00FF00FFu);
  EXPECT_EQ(frame.PixelAt(63, 47), 0x00FF00FFu);
  EXPECT_FALSE(host_.IsSingleBuffered(host_.bound_context(handle)));
  EXPECT_THAT(host_.FindEvents("single_buffer"), IsEmpty());
  // With double buffering the engine draws straight to the context: there is no intermediate
  // target, no background renderer and no changed flag.
  EXPECT_EQ(Get(handle)->render_target(), nullptr);
  EXPECT_EQ(Journal().background_renderers, 0);
  EXPECT_THAT(Journal().flags, IsEmpty());
}

TEST_F(OrvInstanceTest, ASingleBufferedContextDrawsThroughTheRenderTarget) {
  Script().clear_color = glm::vec4(0, 0, 1, 1);
  const KX_Instance handle =
      Create({{"width", "32"}, {"height", "24"}, {"use_single_buffer", "true"}});
  OrvInstance* instance = Get(handle);
  EXPECT_TRUE(instance->single_buffer());
  // The rotation is 180 only once a single-buffered context was really obtained; the refusal test
  // below expects 0 for the same attribute.
  EXPECT_EQ(instance->screen_rotation(), 180);
  EXPECT_TRUE(host_.IsSingleBuffered(host_.bound_context(handle)));
  EXPECT_EQ(host_.FindEvents("single_buffer").size(), 1u);
  ASSERT_NE(instance->render_target(), nullptr);
  // The target has to match the context's size, 32 by 24, for the blit to cover the screen.
  EXPECT_EQ(instance->render_target()->GetSize(), glm::ivec2(32, 24));
  EXPECT_TRUE(Journal().render_target_set);
  EXPECT_EQ(Journal().background_renderers, 1);
  EXPECT_THAT(Journal().flags, ElementsAre(std::make_pair(9, true)));
  // The engine drew into the target; the blit put it on the screen.
  kxhost::Frame frame;
  // No frame is run first: in this mode the result is already visible when Create returns, whereas
  // the double-buffered test waits for a swap completion.
  ASSERT_TRUE(host_.ReadPresentedPixels(handle, &frame));
  EXPECT_EQ(frame.PixelAt(5, 5), 0x0000FFFFu);
  EXPECT_EQ(frame.PixelAt(31, 23), 0x0000FFFFu);
}

TEST_F(OrvInstanceTest, ARefusedSingleBufferFallsBackToDoubleBufferingWithoutTelling) {
  // Must come before Create, since the context is requested during creation.
  host_.set_refuse_single_buffer(true);
  const KX_Instance handle = Create({{"use_single_buffer", "true"}});
  OrvInstance* instance = Get(handle);
  // single_buffer() reports what was obtained, not what the attribute asked for, and the other
  // checks here follow from that.
  EXPECT_FALSE(instance->single_buffer());
  EXPECT_EQ(instance->screen_rotation(), 0);
  EXPECT_EQ(instance->render_target(), nullptr);
  EXPECT_NE(host_.bound_context(handle), 0);
  EXPECT_FALSE(host_.IsSingleBuffered(host_.bound_context(handle)));
  EXPECT_THAT(host_.FindEvents("single_buffer"), IsEmpty());
  EXPECT_THAT(Journal().flags, IsEmpty());
  // One request with single buffering, which is refused, and a second one without it.
  EXPECT_EQ(host_.context_requests(), 2);
}

TEST_F(OrvInstanceTest, ViewChangesResizeTheBuffersAndTheViewport) {
  const KX_Instance handle = Create();
  // View sizes are in logical pixels and the scale turns them into device pixels: 300 x 200 at 2.0
  // gives 600 x 400, for both the context and the viewport.
  host_.ChangeView(handle, 300, 200, 2.0f);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(host_.GetContextSize(host_.bound_context(handle), &w, &h));
  EXPECT_EQ(w, 600);
  EXPECT_EQ(h, 400);
  ASSERT_EQ(Journal().viewports.size(), 2u);
  const proto::Viewport& viewport = Journal().viewports[1];
  // The fields must be set explicitly, as a getter alone could not tell a missing field from one
  // holding its default.
  EXPECT_TRUE(viewport.has_width() && viewport.has_height() && viewport.has_ppi());
  EXPECT_EQ(viewport.width(), 600u);
  EXPECT_EQ(viewport.height(), 400u);
  // 192 is 96 for each unit of device scale.
  EXPECT_FLOAT_EQ(viewport.ppi(), 192.0f);
  EXPECT_FLOAT_EQ(Get(handle)->device_scale(), 2.0f);
}

TEST_F(OrvInstanceTest, AViewWithoutAreaInSingleBufferModeIsNotFatal) {
  const KX_Instance handle =
      Create({{"width", "32"}, {"height", "24"}, {"use_single_buffer", "true"}});
  host_.RunUntilIdle();
  // Two kinds of empty view: both sides zero, then only the height. In either case the old render
  // target is kept at 32 x 24 instead of being remade without area.
  host_.ChangeView(handle, 0, 0, 1.0f);
  host_.ChangeView(handle, 10, 0, 1.0f);
  OrvInstance* instance = Get(handle);
  EXPECT_EQ(instance->render_target()->GetSize(), glm::ivec2(32, 24));
  // Frames go on; there is nothing to blit.
  instance->DrawFrame();
  host_.RunUntilIdle();
  // A later view with an area must resize the target again, so the empty views leave no lasting
  // state behind.
  host_.ChangeView(handle, 16, 8, 1.0f);
  EXPECT_EQ(instance->render_target()->GetSize(), glm::ivec2(16, 8));
}

// --- The frame loop ----------------------------------------------------------------

TEST_F(OrvInstanceTest, FramesFollowSwapsWhileARateIsAskedForAndStopAtZero) {
  // Each draw takes the next rate from this list. The draw inside Create takes the first 60, and
  // the completions that follow take 60, 30 and 0, which makes four draws in all.
  Script().fps_per_draw = {60, 60, 30, 0};
  const KX_Instance handle = Create();
  OrvInstance* instance = Get(handle);
  // The first draw asked for 60: one frame is posted (and is dropped while the swap is
  // pending); then each completion draws the next until the rate falls to 0.
  host_.RunUntilIdle();
  EXPECT_EQ(Journal().draws, 4);
  EXPECT_EQ(instance->target_fps(), 0);
  EXPECT_FALSE(instance->frame_in_flight());
  // An empty queue proves that the loop has really ended, rather than merely paused between
  // frames.
  EXPECT_EQ(host_.pending_tasks(), 0u);
  // A new request for frames starts the loop again.
  Script().fps_after_script = 0;
  // The rate stays 0 on purpose: ScheduleFrame posts a draw whatever the rate is. That draw
  // reports 0 again, so the count ends at 5 and the loop does not resume.
  instance->set_target_fps(0);
  instance->ScheduleFrame();
  EXPECT_EQ(Journal().draws, 4);  // posted, not run inline
  host_.RunUntilIdle();
  EXPECT_EQ(Journal().draws, 5);
}

TEST_F(OrvInstanceTest, AnEndlessRateKeepsDrawingOneSwapAtATime) {
  Script().fps_after_script = 60;
  const KX_Instance handle = Create();
  OrvInstance* instance = Get(handle);
  // Frames are counted out here because RunUntilIdle would not come back: with a lasting rate of
  // 60 each completion starts another draw.
  EXPECT_EQ(host_.RunFrames(10), 10);
  EXPECT_TRUE(instance->frame_in_flight());
  // The count is read, not assumed, so the check holds however many draws the ten frames took.
  const int draws = Journal().draws;
  // A draw asked for while a swap is pending does nothing.
  instance->DrawFrame();
  instance->DrawFrame();
  EXPECT_EQ(Journal().draws, draws);
  EXPECT_EQ(host_.completed_swaps(), 10u);
}

TEST_F(OrvInstanceTest, HwOverlayFollowsTheMovementOfTheView) {
  Script().fps_after_script = 60;
  Create();
  // The first frame differs from the default camera; the second is the same.
  host_.RunFrames(2);
  // False means that the view moved since the previous frame, true that it stayed still.
  EXPECT_THAT(HwOverlays(), ElementsAre(false, true));
  // Events so far are dropped, so the final check sees only the switches caused by the pan and its
  // end.
  host_.ClearEvents();
  Script().pan_per_draw = glm::vec2(3, 0);
  host_.RunFrames(3);
  // The camera moves before each draw; the test compares with the previous frame.
  Script().pan_per_draw = glm::vec2(0, 0);
  host_.RunFrames(3);
  // Six frames give only two events: the overlay is announced when its state changes, not on each
  // frame. Three moving frames yield one false and three still frames yield one true.
  EXPECT_THAT(HwOverlays(), ElementsAre(false, true));
}

TEST_F(OrvInstanceTest, ViewMatricesWithANaNNeverCompareEqual) {
  Camera a;
  Camera b;
  EXPECT_TRUE(OrvInstance::ViewMatrixEquals(a, b));
  b.Translate(glm::vec2(1, 0));
  EXPECT_FALSE(OrvInstance::ViewMatrixEquals(a, b));
  Camera c;
  c.Translate(glm::vec2(std::nanf(""), 0));
  // Comparing c with itself rules out a shortcut by address or by bytes. NaN is unequal to itself,
  // so the elements have to be compared as floating-point values.
  EXPECT_FALSE(OrvInstance::ViewMatrixEquals(c, c));
}

TEST_F(OrvInstanceTest, CallbacksQueuedBeforeDestructionDoNothing) {
  Script().fps_after_script = 60;
  const KX_Instance handle = Create();
  OrvInstance* instance = Get(handle);
  instance->ScheduleFrame();
  instance->ScheduleFrame();
  // Makes sure that there is something left to go wrong: without queued callbacks the rest of the
  // test would pass trivially.
  ASSERT_GE(host_.pending_tasks(), 3u);  // a swap completion and posted draws
  // Copied before the destruction, after which `instance` dangles and only the journal may be
  // asked.
  const int draws = Journal().draws;
  host_.DestroyInstance(handle);
  EXPECT_EQ(Journal().destroyed, 1);
  host_.RunUntilIdle();
  EXPECT_EQ(Journal().draws, draws);
  // A late callback must not post further work either.
  EXPECT_EQ(host_.pending_tasks(), 0u);
}

TEST_F(OrvInstanceTest, TheEngineIsDestroyedWhileItsContextIsCurrent) {
  const KX_Instance a = Create({{"use_single_buffer", "true"}, {"width", "16"}});
  const KX_Instance b = Create();
  host_.RunUntilIdle();
  // Read while the instance is alive, to be compared after it is gone.
  const KX_Resource context_a = host_.bound_context(a);
  // Another instance's context is current now.
  glSetCurrentContextKXAPI(host_.bound_context(b));
  // Destroying a has to make its own context current first. Otherwise the engine would release its
  // GL objects in b's context, where the same names can belong to other objects.
  host_.DestroyInstance(a);
  ASSERT_EQ(Journal().context_at_destruction.size(), 1u);
  EXPECT_EQ(Journal().context_at_destruction[0], context_a);
  // The context is released last, and nothing is left current.
  EXPECT_EQ(glGetCurrentContextKXAPI(), 0);
  int32_t w, h;
  // A false return shows that the context no longer exists, so the instance kept no reference to
  // it.
  EXPECT_FALSE(host_.GetContextSize(context_a, &w, &h));
}

TEST_F(OrvInstanceTest, MessagesGoToTheEngine) {
  const KX_Instance handle = Create();
  host_.SendMessage(handle, kx::Var("poke"));
  EXPECT_EQ(Journal().messages, 1);
}

// --- Input translation ------------------------------------------------------------

// One event of an input script and what it must give.
struct InputStep {
  const char* what;
  kx::InputEvent event;
  bool handled;
  std::vector<testing::DispatchedSample> samples;  // appended by this event
};

// The time comes last in these helpers' parameters but sits before the position in the sample. A
// pressure of -1 stands for none being reported.
testing::DispatchedSample Mouse(uint32_t id, uint32_t flags, float x, float y, double t) {
  return {1, id, flags, t, x, y, 0.0f, -1.0f, false};
}
testing::DispatchedSample Wheel(uint32_t id, uint32_t flags, float x, float y, float delta,
                                double t) {
  return {1, id, flags, t, x, y, delta, -1.0f, true};
}
// Scripts use type 2 for plain touches and 3 when the event carries a pen or eraser modifier; only
// the latter expect a real pressure.
testing::DispatchedSample Touch(int32_t type, uint32_t id, uint32_t flags, float x, float y,
                                float pressure, double t) {
  return {type, id, flags, t, x, y, 0.0f, pressure, true};
}

// Runs the steps in order on one instance, so held buttons and touches carry over from step to
// step. The journal only grows, so each step is compared with the samples added after `before`. A
// wrong number of samples ends this function, which avoids indexing past the end, but the calling
// test continues after it.
void RunInputScript(HeadlessHost* host, KX_Instance handle, const std::vector<InputStep>& steps) {
  for (const InputStep& step : steps) {
    SCOPED_TRACE(step.what);
    const size_t before = Journal().samples.size();
    EXPECT_EQ(host->SendInputEvent(handle, step.event), step.handled);
    ASSERT_EQ(Journal().samples.size() - before, step.samples.size());
    for (size_t i = 0; i < step.samples.size(); ++i) {
      const testing::DispatchedSample& got = Journal().samples[before + i];
      const testing::DispatchedSample& want = step.samples[i];
      EXPECT_EQ(got.type, want.type);
      EXPECT_EQ(got.id, want.id);
      EXPECT_EQ(got.flags, want.flags) << std::hex << got.flags;
      EXPECT_DOUBLE_EQ(got.time, want.time);
      EXPECT_FLOAT_EQ(got.x, want.x);
      EXPECT_FLOAT_EQ(got.y, want.y);
      EXPECT_FLOAT_EQ(got.wheel_delta, want.wheel_delta);
      EXPECT_FLOAT_EQ(got.pressure, want.pressure);
      EXPECT_EQ(got.with_pressure, want.with_pressure);
    }
  }
}

constexpr auto kDown = KX_INPUTEVENT_TYPE_MOUSEDOWN;
constexpr auto kUp = KX_INPUTEVENT_TYPE_MOUSEUP;
constexpr auto kMove = KX_INPUTEVENT_TYPE_MOUSEMOVE;
constexpr auto kLeave = KX_INPUTEVENT_TYPE_MOUSELEAVE;
constexpr auto kLeft = KX_INPUTEVENT_MOUSEBUTTON_LEFT;
constexpr auto kRight = KX_INPUTEVENT_MOUSEBUTTON_RIGHT;
constexpr auto kMiddle = KX_INPUTEVENT_MOUSEBUTTON_MIDDLE;
constexpr auto kNone = KX_INPUTEVENT_MOUSEBUTTON_NONE;

TEST_F(OrvInstanceTest, MouseAndWheelEventsBecomeSamplesOfTheHeldButton) {
  const KX_Instance handle = Create();
  // Scale 2 makes a missing conversion visible: the press at (10, 20) must arrive as (20, 40).
  host_.ChangeView(handle, 64, 48, 2.0f);
  // The first button pressed owns the pointer until its own release or leave. While left is held,
  // right press and release give nothing; middle gives no samples at all but still blocks left
  // until released. A move without a button gives no sample but is remembered: the wheel at 1.6 is
  // placed at (10, 12), twice the (5, 6) of that move. A wheel delta of 0 counts as down (0x10004,
  // 0x40), like a negative one would under a test for "greater than 0".
  const std::vector<InputStep> script = {
      {"left press", MakeMouseEvent(kDown, kLeft, 10, 20, 0, 1.0), true,
       {Mouse(0x10001, 0xB, 20, 40, 1.0)}},
      {"move", MakeMouseEvent(kMove, kLeft, 11, 20, 0, 1.1), true,
       {Mouse(0x10001, 0x3, 22, 40, 1.1)}},
      {"move", MakeMouseEvent(kMove, kLeft, 12, 21, 0, 1.2), true,
       {Mouse(0x10001, 0x3, 24, 42, 1.2)}},
      {"right press while left held", MakeMouseEvent(kDown, kRight, 12, 21, 0, 1.3), false, {}},
      {"right release", MakeMouseEvent(kUp, kRight, 12, 21, 0, 1.35), false, {}},
      {"left release", MakeMouseEvent(kUp, kLeft, 13, 21, 0, 1.4), true,
       {Mouse(0x10001, 0x12, 26, 42, 1.4)}},
      {"move with nothing held", MakeMouseEvent(kMove, kNone, 5, 6, 0, 1.5), false, {}},
      {"wheel up", MakeWheelEvent(0, 3.0f, 0, 1.6), false,
       {Wheel(0x10003, 0x20, 10, 12, 3.0f, 1.6)}},
      {"wheel still", MakeWheelEvent(1.0f, 0.0f, 0, 1.7), false,
       {Wheel(0x10004, 0x40, 10, 12, 0.0f, 1.7)}},
      {"mouse enter", MakeMouseEvent(KX_INPUTEVENT_TYPE_MOUSEENTER, kLeft, 1, 1, 0, 1.8), false,
       {}},
      {"right press", MakeMouseEvent(kDown, kRight, 1, 2, 0, 2.0), true,
       {Mouse(0x10002, 0xD, 2, 4, 2.0)}},
      {"leave without a button", MakeMouseEvent(kLeave, kNone, 1, 2, 0, 2.1), false, {}},
      {"left press while right held", MakeMouseEvent(kDown, kLeft, 1, 2, 0, 2.2), false, {}},
      {"leave with the right button", MakeMouseEvent(kLeave, kRight, 3, 2, 0, 2.3), true,
       {Mouse(0x10002, 0x14, 6, 4, 2.3)}},
      {"middle press", MakeMouseEvent(kDown, kMiddle, 3, 3, 0, 3.0), false, {}},
      {"left press while middle held", MakeMouseEvent(kDown, kLeft, 3, 3, 0, 3.1), false, {}},
      {"middle release", MakeMouseEvent(kUp, kMiddle, 3, 3, 0, 3.2), false, {}},
      {"left press after", MakeMouseEvent(kDown, kLeft, 3, 3, 0, 3.3), true,
       {Mouse(0x10001, 0xB, 6, 6, 3.3)}},
  };
  RunInputScript(&host_, handle, script);
  // A wheel delta that is not a number turns the wheel down.
  const size_t before = Journal().samples.size();
  // Each ordered comparison with NaN is false, so the test for "up" fails. The position is the
  // last mouse position, (3, 3), doubled.
  EXPECT_FALSE(host_.SendInputEvent(handle, MakeWheelEvent(0, std::nanf(""), 0, 4.0)));
  ASSERT_EQ(Journal().samples.size(), before + 1);
  EXPECT_EQ(Journal().samples.back().flags, 0x40u);
  EXPECT_EQ(Journal().samples.back().id, 0x10004u);
  EXPECT_FLOAT_EQ(Journal().samples.back().x, 6.0f);
}

TEST_F(OrvInstanceTest, TouchesAreClassifiedAgainstTheTouchesThatAreDown) {
  const KX_Instance handle = Create();
  const auto start = KX_INPUTEVENT_TYPE_TOUCHSTART;
  const auto move = KX_INPUTEVENT_TYPE_TOUCHMOVE;
  const auto end = KX_INPUTEVENT_TYPE_TOUCHEND;
  const auto cancel = KX_INPUTEVENT_TYPE_TOUCHCANCEL;
  // The three points differ in id, position and pressure, so mixed-up samples would show. No view
  // change is made, so coordinates arrive unscaled.
  const kx::TouchPoint t7 = MakeTouchPoint(7, 1, 2, 0.25f);
  const kx::TouchPoint t8 = MakeTouchPoint(8, 3, 4, 0.75f);
  const kx::TouchPoint t9 = MakeTouchPoint(9, 5, 6);
  // The first list of an event holds the touches now down, the second those that changed. What a
  // changed touch becomes depends on that list and on what was down before, not on the event type
  // alone. In "7 ends", 7 is missing from the first list and is released (0x10), while 8 is still
  // there and counts as a move (0x1). In "eraser", a start event, 7 was already down and gets
  // 0x401, but the new 8 gets 0x409.
  const std::vector<InputStep> script = {
      {"two new touches", MakeTouchEvent(start, {t7, t8}, {t7, t8}, 0, 1.0), true,
       {Touch(2, 7, 0x9, 1, 2, -1, 1.0), Touch(2, 8, 0x9, 3, 4, -1, 1.0)}},
      {"both move", MakeTouchEvent(move, {t7, t8}, {t7, t8}, 0, 1.1), true,
       {Touch(2, 7, 0x1, 1, 2, -1, 1.1), Touch(2, 8, 0x1, 3, 4, -1, 1.1)}},
      {"7 ends", MakeTouchEvent(end, {t8}, {t7, t8}, 0, 1.2), true,
       {Touch(2, 7, 0x10, 1, 2, -1, 1.2), Touch(2, 8, 0x1, 3, 4, -1, 1.2)}},
      {"8 is cancelled", MakeTouchEvent(cancel, {}, {t8}, 0, 1.3), true,
       {Touch(2, 8, 0x90, 3, 4, -1, 1.3)}},
      // A touch whose start never came is no input, whatever the event says of it.
      {"a move of a touch never started", MakeTouchEvent(move, {t9}, {t9}, 0, 1.4), true, {}},
      {"an end of a touch never started", MakeTouchEvent(end, {}, {t9}, 0, 1.41), true, {}},
      {"a cancel of a touch never started", MakeTouchEvent(cancel, {}, {t9}, 0, 1.42), true,
       {}},
      {"a start of a touch that is not down", MakeTouchEvent(start, {}, {t9}, 0, 1.43), true,
       {}},
      {"9 starts", MakeTouchEvent(start, {t9}, {t9}, 0, 1.44), true,
       {Touch(2, 9, 0x9, 5, 6, -1, 1.44)}},
      {"a move that lost its touch", MakeTouchEvent(move, {}, {t9}, 0, 1.5), true,
       {Touch(2, 9, 0x90, 5, 6, -1, 1.5)}},
      {"7 starts again", MakeTouchEvent(start, {t7}, {t7}, 0, 1.6), true,
       {Touch(2, 7, 0x9, 1, 2, -1, 1.6)}},
      {"pen", MakeTouchEvent(move, {t7}, {t7}, 0x2000, 1.7), true,
       {Touch(3, 7, 0x1, 1, 2, 0.25f, 1.7)}},
      {"eraser", MakeTouchEvent(start, {t7, t8}, {t7, t8}, 0x4000, 1.8), true,
       {Touch(3, 7, 0x401, 1, 2, 0.25f, 1.8), Touch(3, 8, 0x409, 3, 4, 0.75f, 1.8)}},
      {"keyboard", kx::InputEvent(), false, {}},
  };
  RunInputScript(&host_, handle, script);
}

TEST_F(OrvInstanceTest, SingleBufferModeMirrorsInputAndPostsOneRedrawAtATime) {
  const KX_Instance handle =
      Create({{"width", "80"}, {"height", "60"}, {"use_single_buffer", "true"}});
  host_.RunUntilIdle();
  // A 600 device pixel high view: y 100 becomes 500 before the engine's own flip.
  host_.ChangeView(handle, 80, 600, 1.0f);
  RunInputScript(&host_, handle,
                 {{"press", MakeMouseEvent(kDown, kLeft, 10, 100, 0, 1.0), true,
                   {Mouse(0x10001, 0xB, 10, 500, 1.0)}}});
  // Runs the redraw posted by the press while the script has no points yet. It draws nothing,
  // which is why the count below starts from zero.
  host_.RunUntilIdle();
  FatLinePoint point;
  point.vertex.position = glm::vec2(10, 10);
  point.radius = glm::vec2(2, 0);
  point.time = 1.0;
  Script().current = {point};
  // A burst of moves posts one redraw; it draws once.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(host_.SendInputEvent(handle, MakeMouseEvent(kMove, kLeft, 10, 100 + i)));
  }
  // Five handled moves share one task: while a redraw is waiting, further input does not post
  // another.
  EXPECT_EQ(host_.pending_tasks(), 1u);
  host_.RunUntilIdle();
  EXPECT_EQ(Journal().scene_redraws, 1);
  EXPECT_EQ(Journal().background_draws, 1);
  // Nothing newer: the next redraw runs but draws nothing.
  EXPECT_TRUE(host_.SendInputEvent(handle, MakeMouseEvent(kMove, kLeft, 11, 100)));
  host_.RunUntilIdle();
  EXPECT_EQ(Journal().scene_redraws, 1);
  // A newer point is drawn by the next one.
  point.time = 2.0;
  Script().current.push_back(point);
  EXPECT_TRUE(host_.SendInputEvent(handle, MakeMouseEvent(kMove, kLeft, 12, 100)));
  host_.RunUntilIdle();
  EXPECT_EQ(Journal().scene_redraws, 2);
  // Unhandled events post nothing.
  EXPECT_FALSE(host_.SendInputEvent(handle, MakeMouseEvent(kDown, kRight, 12, 100)));
  EXPECT_EQ(host_.pending_tasks(), 0u);
}

TEST_F(OrvInstanceTest, TheDirtyRegionRedrawPaintsOnlyTheNewestPartOfTheStroke) {
  // Different colours for a full frame (green) and a partial redraw (blue) let the pixels tell
  // which one painted them.
  Script().clear_color = glm::vec4(0, 1, 0, 1);
  Script().redraw_color = glm::vec4(0, 0, 1, 1);
  const KX_Instance handle =
      Create({{"width", "64"}, {"height", "48"}, {"use_single_buffer", "true"}});
  host_.RunUntilIdle();
  host_.ChangeView(handle, 64, 48, 1.0f);
  // Paints the whole view green after the resize, as the background against which the dirty
  // rectangle is measured.
  Get(handle)->DrawFrame();
  host_.RunUntilIdle();
  FatLinePoint first;
  first.vertex.position = glm::vec2(10, 10);
  first.radius = glm::vec2(1, 0);
  first.time = 1.0;
  FatLinePoint current = first;
  current.vertex.position = glm::vec2(11, 11);
  current.time = 1.5;
  FatLinePoint predicted = first;
  // The three points span (10, 10) to (12, 12). Widened by this point's radius of 2, not by the
  // others' 1, that gives (8, 8) to (14, 14). The radius has 0 as its second component, yet the
  // rectangle grows on both axes.
  predicted.vertex.position = glm::vec2(12, 12);
  predicted.radius = glm::vec2(2, 0);
  predicted.time = 0.5;  // prediction times are not tested
  Script().first_segment = {first};
  Script().current = {current};
  Script().prediction = {predicted};
  ASSERT_TRUE(host_.SendInputEvent(handle, MakeMouseEvent(kDown, kLeft, 1, 1)));
  host_.RunUntilIdle();
  ASSERT_EQ(Journal().scene_redraws, 1);
  // Dirty rectangle (8, 8)-(14, 14); scissor y = 48 - 8 - 6 = 34, i.e. rows 8 to 13 from
  // the top.
  kxhost::Frame frame;
  ASSERT_TRUE(host_.ReadPresentedPixels(handle, &frame));
  // The rectangle is half-open: 8 and 13 are the first and last painted coordinates, and 14 is
  // already outside.
  EXPECT_EQ(frame.PixelAt(8, 8), 0x0000FFFFu);
  EXPECT_EQ(frame.PixelAt(13, 13), 0x0000FFFFu);
  EXPECT_EQ(frame.PixelAt(14, 13), 0x00FF00FFu);
  EXPECT_EQ(frame.PixelAt(8, 14), 0x00FF00FFu);
  EXPECT_EQ(frame.PixelAt(7, 7), 0x00FF00FFu);
  EXPECT_EQ(frame.PixelAt(40, 30), 0x00FF00FFu);
  // The scissor is off again and the camera is not flipped.
  OrvInstance* instance = Get(handle);
  // The redraw must leave the engine's camera as it found it, since later full frames use the same
  // one.
  EXPECT_FALSE(instance->engine()->camera().IsYFlipped());
  // glIsEnabled answers for the current context, so this instance's context has to be made current
  // first. A scissor left on would clip later full frames.
  glSetCurrentContextKXAPI(host_.bound_context(handle));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(OrvInstanceTest, NewPointsOutsideThePageAreCountedAsDrawn) {
  const KX_Instance handle =
      Create({{"width", "64"}, {"height", "48"}, {"use_single_buffer", "true"}});
  host_.RunUntilIdle();
  // The world origin is the screen's centre: this page covers screen (0, 0)-(10, 10).
  Script().page = rect(-32, -24, -22, -14);
  FatLinePoint point;
  // (40, 40) is far outside the page's (10, 10) corner, even with its radius of 1.
  point.vertex.position = glm::vec2(40, 40);
  point.radius = glm::vec2(1, 0);
  point.time = 1.0;
  Script().current = {point};
  ASSERT_TRUE(host_.SendInputEvent(handle, MakeMouseEvent(kDown, kLeft, 1, 1)));
  host_.RunUntilIdle();
  EXPECT_EQ(Journal().scene_redraws, 0);
  // The page grows to cover the point, but the point was already counted.
  Script().page = rect(-32, -24, 32, 24);
  // The point still has time 1.0, which the previous redraw recorded although it painted nothing.
  ASSERT_TRUE(host_.SendInputEvent(handle, MakeMouseEvent(kMove, kLeft, 1, 1)));
  host_.RunUntilIdle();
  EXPECT_EQ(Journal().scene_redraws, 0);
  // Without a line tool nothing is drawn either.
  Script().has_line_tool = false;
  point.time = 2.0;
  Script().current = {point};
  ASSERT_TRUE(host_.SendInputEvent(handle, MakeMouseEvent(kMove, kLeft, 1, 1)));
  host_.RunUntilIdle();
  EXPECT_EQ(Journal().scene_redraws, 0);
  // In contrast to the page case, a redraw without a line tool records nothing. The point with
  // time 2.0 is therefore still new when the tool returns, and is drawn without any change to the
  // script.
  Script().has_line_tool = true;
  ASSERT_TRUE(host_.SendInputEvent(handle, MakeMouseEvent(kMove, kLeft, 1, 1)));
  host_.RunUntilIdle();
  EXPECT_EQ(Journal().scene_redraws, 1);
}

// --- Fatal paths -------------------------------------------------------------------

// Runs `body` in a fresh process with a host whose events are written to stderr.
#define EXPECT_FATAL_WITH_EVENTS(body, regex)                                       \
  EXPECT_EXIT(                                                                      \
      {                                                                             \
        FakeInstanceEngine::Reset();                                                \
        HeadlessHost host(&FakeInstanceEngine::CreateModule);                       \
        host.set_event_output(stderr);                                              \
        body;                                                                       \
        std::exit(0);                                                               \
      },                                                                            \
      ::testing::ExitedWithCode(1), regex)



// The child ends with 0 if its body returns, so a missing fatal error fails the test just as a
// wrong code does. Code 2 marks the case where creation failed or "exit" came too early, before
// the loop ran. The preprocessor splits macro arguments at commas that only braces enclose, so
// such commas in a body must stand inside parentheses.
TEST(OrvInstanceDeathTest, ASwapErrorArrivesOnTheLoopAndIsFatal) {
  // The texts are inserted into a regular expression as they are, so a new one with special
  // characters would need escaping. Codes without a text of their own are reported by number, as
  // with -7.
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {-50, "Lost GL context!"},
      {-8, "Out of memory!"},
      {-7, "An unknown error occurred: -7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    // The middle part of the pattern lets any lines stand between the message and the exit event,
    // but fixes their order: the error is logged first, then the page is told.
    EXPECT_FATAL_WITH_EVENTS(
        {
          host.InjectSwapResult(c.first);
          const KX_Instance handle = host.CreateInstance({{"width", "8"}, {"height", "8"}});
          // Not inline: the instance is alive and nothing was posted yet.
          if (handle == 0 || !host.FindEvents("exit").empty()) std::exit(2);
          host.RunUntilIdle();
        },
        c.second + "(.|\n)*\\{\"event_type\":\"exit\"\\}");
  }
}

TEST(OrvInstanceDeathTest, NoContextAtAllIsFatal) {
  // Single buffering is asked for so that both attempts, the first and the fallback, are refused.
  // The line number in the message is matched loosely, so edits to the source do not break the
  // test.
  EXPECT_FATAL_WITH_EVENTS(
      {
        host.set_refuse_all_contexts(true);
        host.CreateInstance({{"use_single_buffer", "true"}});
      },
      "Failed to set graphics context\\. in InitGraphics at orv_tolm\\.cc:[0-9]+"
      "(.|\n)*\\{\"event_type\":\"exit\"\\}");
  // Here a context can be created but not bound to the instance; that ends with the same message
  // as having none.
  EXPECT_FATAL_WITH_EVENTS(
      {
        host.set_fail_bind_graphics(true);
        host.CreateInstance({});
      },
      "Failed to set graphics context\\.(.|\n)*\\{\"event_type\":\"exit\"\\}");
  // A failure to set up the GL bindings is told apart from a missing context by its own message.
  EXPECT_FATAL_WITH_EVENTS(
      {
        host.set_fail_gl_binding(true);
        host.CreateInstance({});
      },
      "Unable to initialize GL KXAPI! in InitGraphics(.|\n)*\\{\"event_type\":\"exit\"\\}");
}

TEST(OrvInstanceDeathTest, AFatalErrorPostsExitThroughTheInstance) {
  // The loop is run until idle first, so the instance has started normally and the exit event can
  // only come from the failed Expect.
  EXPECT_FATAL_WITH_EVENTS(
      {
        host.CreateInstance({{"width", "8"}, {"height", "8"}});
        host.RunUntilIdle();
        Expect(false, "false", "Test", __FILE__, __LINE__);
      },
      "expected false(.|\n)*\\{\"event_type\":\"exit\"\\}");
}

// The hook is one for the whole process and belongs to the instance created last. In the first
// part the older instance goes, and the hook of the second must survive. In the second part the
// newer one goes first and takes its hook along, so the fatal error finds none. The `$` after "no
// hook" demands that nothing follows on stderr, which is how the absence of an exit event is
// checked.
TEST(OrvInstanceDeathTest, OnlyTheInstanceThatInstalledTheHookEmptiesIt) {
  // The first instance goes; the second one's page still hears "exit".
  EXPECT_FATAL_WITH_EVENTS(
      {
        const KX_Instance first = host.CreateInstance({{"width", "8"}, {"height", "8"}});
        host.CreateInstance({{"width", "8"}, {"height", "8"}});
        host.DestroyInstance(first);
        RunFatalHookAndExit();
      },
      "\\{\"event_type\":\"exit\"\\}");
  // Once the installer is gone, a fatal error only ends the process.
  EXPECT_EXIT(
      {
        FakeInstanceEngine::Reset();
        HeadlessHost host(&FakeInstanceEngine::CreateModule);
        host.set_event_output(stderr);
        const KX_Instance first = host.CreateInstance({{"width", "8"}, {"height", "8"}});
        const KX_Instance second = host.CreateInstance({{"width", "8"}, {"height", "8"}});
        host.DestroyInstance(second);
        host.DestroyInstance(first);
        std::fprintf(stderr, "no hook\n");
        RunFatalHookAndExit();
      },
      ::testing::ExitedWithCode(1), "no hook\n$");
}

}  // namespace
}  // namespace corvane
