/*
 * Implements an engine double that reads its behaviour from one process-wide script and writes
 * what happens to one process-wide journal, both of which outlive the engines. CreateModule hands
 * Compose to an OrvModule, Compose builds an engine for an instance, and calls then arrive through
 * the overrides. Draw picks its target through BindScreen, clears it and reports a frame rate back
 * to the instance. Because script and journal are shared between engines, Reset has to run between
 * test cases, or counts and settings carry over.
 */
#include "test_support/fake_instance_engine.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <utility>

#include "engine/rendering/baseGL/render_target.h"
#include "engine/rendering/idrawable.h"
#include "platform/gles2/kxapi.h"
#include "public/tolm/orv_tolm.h"
#include "test_support/gl_resources_testing.h"

namespace corvane {
namespace testing {

namespace {

// Counts its draws in the journal.
class CountingBackground : public IDrawable {
 public:
  void Draw(const Camera& /*camera*/, double /*time*/) override {
    ++FakeInstanceEngine::journal().background_draws;
  }
};

}  // namespace

FakeInstanceEngine::Script& FakeInstanceEngine::script() {
  // Created on first use and never deleted, so an engine destroyed late in the process can still
  // reach it. The journal below works the same way.
  static Script* script = new Script();
  return *script;
}

FakeEngineJournal& FakeInstanceEngine::journal() {
  static FakeEngineJournal* journal = new FakeEngineJournal();
  return *journal;
}

void FakeInstanceEngine::Reset() {
  // Assigns into the existing objects, so references taken earlier from script() or journal() stay
  // valid and see the cleared values.
  script() = Script();
  journal() = FakeEngineJournal();
}

std::unique_ptr<InstanceEngine> FakeInstanceEngine::Compose(OrvInstance* instance,
                                                            const EngineConfig& config) {
  return std::make_unique<FakeInstanceEngine>(instance, config);
}

kx::Module* FakeInstanceEngine::CreateModule() {
  return new OrvModule(&FakeInstanceEngine::Compose);
}

FakeInstanceEngine::FakeInstanceEngine(OrvInstance* instance, const EngineConfig& config)
    : instance_(instance) {
  journal().configs.push_back(config);
  journal().context_at_creation.push_back(glGetCurrentContextKXAPI());
  // Going through SetViewport journals the initial size and range-checks it like later ones.
  SetViewport(config.viewport);
}

FakeInstanceEngine::~FakeInstanceEngine() {
  // GL objects of the engine go while their context is current.
  render_target_.reset();
  // Both members are shared pointers, so only this engine's references are dropped. An object that
  // someone else still holds lives on past this point.
  gl_resources_.reset();
  ++journal().destroyed;
  journal().context_at_destruction.push_back(glGetCurrentContextKXAPI());
}

void FakeInstanceEngine::BindScreen() {
  if (render_target_) {
    render_target_->Bind();
  } else {
    // Binding framebuffer 0 leaves the GL viewport as it was, so it is set here from the camera's
    // screen size.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const glm::ivec2 size = camera_.ScreenDim();
    glViewport(0, 0, size.x, size.y);
  }
}

void FakeInstanceEngine::Draw() {
  // The number starts at 1 and counts the draws of all engines since the last Reset. A second
  // engine therefore continues the rate list where the first one stopped.
  const int draw = ++journal().draws;
  camera_.Translate(script().pan_per_draw);
  BindScreen();
  const glm::vec4& c = script().clear_color;
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT);
  // The frame ends by telling the host the rate it needs, as FrameState does.
  const std::vector<int32_t>& rates = script().fps_per_draw;
  // With fps_per_draw {60, 30} and fps_after_script 0, draw 1 reports 60, draw 2 reports 30 and
  // draw 3 onwards reports 0. An empty list gives fps_after_script from the first draw.
  const int32_t fps = draw <= static_cast<int>(rates.size()) ? rates[draw - 1]
                                                              : script().fps_after_script;
  // Must be read before the setter overwrites it, since the test below needs the old rate.
  const int32_t before = instance_->target_fps();
  instance_->set_target_fps(fps);
  // Asks for a frame only when the rate leaves zero: 0 to 60 schedules one, while 60 to 30 or 60
  // to 0 does not.
  if (before == 0 && fps != 0) instance_->ScheduleFrame();
}

void FakeInstanceEngine::SetViewport(const proto::Viewport& viewport) {
  // Recorded before the range check, so a refused size such as 0 x 600 still shows in the journal
  // while the camera keeps its previous dimensions.
  journal().viewports.push_back(viewport);
  const uint32_t w = viewport.width(), h = viewport.height();
  if (w < 1 || w > 100000 || h < 1 || h > 100000) return;
  camera_.SetScreenDim(glm::vec2(static_cast<float>(w), static_cast<float>(h)));
}

void FakeInstanceEngine::AssignFlag(int32_t flag, bool value) {
  journal().flags.emplace_back(flag, value);
}

void FakeInstanceEngine::DispatchInput(int32_t type, uint32_t id, uint32_t flags, double time,
                                       float screen_x, float screen_y, float wheel_delta,
                                       float pressure, float /*tilt*/, float /*orientation*/) {
  journal().samples.push_back(
      {type, id, flags, time, screen_x, screen_y, wheel_delta, pressure, true});
}

void FakeInstanceEngine::DispatchInputWithoutPressure(int32_t type, uint32_t id,
                                                      uint32_t flags, double time,
                                                      float screen_x, float screen_y) {
  // The 0 wheel delta and -1 pressure fill fields this call does not carry. The final false is
  // what tells such a sample from a DispatchInput call that passed the same values.
  journal().samples.push_back({type, id, flags, time, screen_x, screen_y, 0.0f, -1.0f, false});
}

void FakeInstanceEngine::HandleMessage(OrvInstance* /*instance*/, const kx::Var& /*message*/) {
  ++journal().messages;
}

void FakeInstanceEngine::SetRenderTarget(std::shared_ptr<RenderTarget> target) {
  render_target_ = std::move(target);
  // Follows the latest call: passing null clears the flag and sends later draws back to
  // framebuffer 0.
  journal().render_target_set = render_target_ != nullptr;
}

std::shared_ptr<GLResourceManager> FakeInstanceEngine::gl_resources() {
  // Built on the first request and then shared by later callers. An engine that is never asked
  // creates none.
  if (!gl_resources_) gl_resources_ = MakeGlResources();
  return gl_resources_;
}

std::unique_ptr<IDrawable> FakeInstanceEngine::MakeBackgroundRenderer() {
  ++journal().background_renderers;
  return std::make_unique<CountingBackground>();
}

bool FakeInstanceEngine::LineToolPoints(std::vector<FatLinePoint>* current,
                                        std::vector<FatLinePoint>* first_segment,
                                        std::vector<FatLinePoint>* prediction) {
  // On false the three output vectors are left untouched; on true their old contents are replaced,
  // not appended to.
  if (!script().has_line_tool) return false;
  *current = script().current;
  *first_segment = script().first_segment;
  *prediction = script().prediction;
  return true;
}

rect FakeInstanceEngine::PageDrawingRect() {
  // The default page has area 0, so the result is then whatever the camera currently shows.
  if (script().page.Area() > 0) return script().page;
  return camera_.WorldWindow();
}

void FakeInstanceEngine::DrawSceneAndLineTool(const Camera& /*camera*/, double /*time*/) {
  // Unlike Draw, this does not call BindScreen, so it clears the framebuffer the caller has bound.
  // It neither counts as a draw nor reports a rate.
  ++journal().scene_redraws;
  const glm::vec4& c = script().redraw_color;
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace testing
}  // namespace corvane
