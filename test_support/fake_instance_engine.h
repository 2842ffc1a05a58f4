#ifndef CORVANE_TEST_SUPPORT_FAKE_INSTANCE_ENGINE_H_
#define CORVANE_TEST_SUPPORT_FAKE_INSTANCE_ENGINE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "platform/kx/kx_types.h"
#include "public/tolm/instance_engine.h"

namespace kx {
class Module;
}  // namespace kx

namespace corvane {
namespace testing {

// One sample the instance handed to the engine.
struct DispatchedSample {
  int32_t type;
  uint32_t id;
  uint32_t flags;
  double time;
  float x;
  float y;
  float wheel_delta;
  float pressure;
  bool with_pressure;  // DispatchInput rather than DispatchInputWithoutPressure
};

// What the fake engines did, kept outside them so that it can be read after the
// instance that owned them is gone. Reset by FakeInstanceEngine::ResetJournal.
struct FakeEngineJournal {
  std::vector<EngineConfig> configs;  // one per composed engine
  int draws = 0;
  int scene_redraws = 0;                 // DrawSceneAndLineTool calls
  std::vector<proto::Viewport> viewports;  // SetViewport calls, Init's first
  std::vector<std::pair<int32_t, bool>> flags;
  std::vector<DispatchedSample> samples;
  int messages = 0;
  int background_renderers = 0;
  int background_draws = 0;
  bool render_target_set = false;
  int destroyed = 0;
  // The host context current while each engine was destroyed, and the instance's.
  std::vector<KX_Resource> context_at_destruction;
  std::vector<KX_Resource> context_at_creation;
};

// A stand-in for the composed engine: records what the instance asks of it, clears
// the bound screen to `clear_color` on Draw (into the render target in single-buffer
// mode, like the host controller's screen binding) and asks the instance for frames
// as a host controller would. Its camera follows SetViewport (sizes in [1, 100000]).
class FakeInstanceEngine : public InstanceEngine {
 public:
  // Settings read by engines made after they are set.
  struct Script {
    glm::vec4 clear_color{1, 0, 0, 1};
    glm::vec4 redraw_color{0, 0, 1, 1};
    // Target rates the engine reports at the end of draw 1, 2, ...; after the last,
    // `fps_after_script`.
    std::vector<int32_t> fps_per_draw;
    int32_t fps_after_script = 0;
    // Moves the camera by this many world units on every draw.
    glm::vec2 pan_per_draw{0, 0};
    bool has_line_tool = true;
    std::vector<FatLinePoint> current, first_segment, prediction;
    rect page{0, 0, 0, 0};  // all zero: no page limit (the whole world)
  };
  static Script& script();
  static FakeEngineJournal& journal();
  // Clears the journal and the script.
  static void Reset();
  // The composer that makes fake engines.
  static std::unique_ptr<InstanceEngine> Compose(OrvInstance* instance,
                                                 const EngineConfig& config);
  // A module whose instances compose fake engines (a HeadlessHost module factory).
  static kx::Module* CreateModule();

  FakeInstanceEngine(OrvInstance* instance, const EngineConfig& config);
  ~FakeInstanceEngine() override;

  VEngine* vengine() override { return nullptr; }
  void OnCreated() override {}
  void Draw() override;
  void SetViewport(const proto::Viewport& viewport) override;
  void AssignFlag(int32_t flag, bool value) override;
  void DispatchInput(int32_t type, uint32_t id, uint32_t flags, double time, float screen_x,
                     float screen_y, float wheel_delta, float pressure, float tilt,
                     float orientation) override;
  void DispatchInputWithoutPressure(int32_t type, uint32_t id, uint32_t flags, double time,
                                    float screen_x, float screen_y) override;
  void HandleMessage(OrvInstance* instance, const kx::Var& message) override;
  void SetRenderTarget(std::shared_ptr<RenderTarget> target) override;
  Camera& camera() override { return camera_; }
  std::shared_ptr<GLResourceManager> gl_resources() override;
  std::unique_ptr<IDrawable> MakeBackgroundRenderer() override;
  bool LineToolPoints(std::vector<FatLinePoint>* current,
                      std::vector<FatLinePoint>* first_segment,
                      std::vector<FatLinePoint>* prediction) override;
  rect PageDrawingRect() override;
  double CurrentTime() override { return 1000.0; }
  void DrawSceneAndLineTool(const Camera& camera, double time) override;

 private:
  void BindScreen();

  OrvInstance* instance_;
  Camera camera_;
  std::shared_ptr<GLResourceManager> gl_resources_;
  std::shared_ptr<RenderTarget> render_target_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_FAKE_INSTANCE_ENGINE_H_
