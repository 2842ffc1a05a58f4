#ifndef CORVANE_PUBLIC_TOLM_INSTANCE_ENGINE_H_
#define CORVANE_PUBLIC_TOLM_INSTANCE_ENGINE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry/line/tip/tip_model.h"
#include "engine/geometry/primitives/rect.h"
#include "proto/vengine.pb.h"

namespace kx {
class Var;
}  // namespace kx

namespace corvane {

class Camera;
class GLResourceManager;
class IDrawable;
class OrvInstance;
class RenderTarget;
class VEngine;

// The engine as the plug-in instance drives it: the `VEngine` composed with its host
// controller and document, and the services of the engine's registry that the instance
// looks up for drawing and presentation. The instance owns exactly one, made by
// `Init` through the module's composer; deleting it deletes the engine (with every GL
// object of the engine), then the host controller.
class InstanceEngine {
 public:
  virtual ~InstanceEngine() = default;

  // --- VEngine -------------------------------------------------------------------
  // The facade itself, for the page message protocol; never null in a composed engine.
  virtual VEngine* vengine() = 0;
  virtual void OnCreated() = 0;
  // One frame at the engine's wall-clock time.
  virtual void Draw() = 0;
  virtual void SetViewport(const proto::Viewport& viewport) = 0;
  // Page numbering, 1 to 9.
  virtual void AssignFlag(int32_t flag, bool value) = 0;
  virtual void DispatchInput(int32_t type, uint32_t id, uint32_t flags, double time,
                             float screen_x, float screen_y, float wheel_delta,
                             float pressure, float tilt, float orientation) = 0;
  virtual void DispatchInputWithoutPressure(int32_t type, uint32_t id, uint32_t flags,
                                            double time, float screen_x,
                                            float screen_y) = 0;

  // --- Host controller -------------------------------------------------------------
  // A page message: handed to the page message protocol with its instance.
  virtual void HandleMessage(OrvInstance* instance, const kx::Var& message) = 0;
  // Single-buffer mode: the target that `IPlatform`'s screen binding binds from now on.
  virtual void SetRenderTarget(std::shared_ptr<RenderTarget> target) = 0;

  // --- Services ------------------------------------------------------------------
  // The `Camera` service itself (not a copy).
  virtual Camera& camera() = 0;
  virtual std::shared_ptr<GLResourceManager> gl_resources() = 0;
  // A new `BackgroundRenderer` over the `GLResourceManager` and `PageBounds` services.
  virtual std::unique_ptr<IDrawable> MakeBackgroundRenderer() = 0;
  // The line tool's current, first-segment and prediction points (copies); false when
  // the tool controller has no line tool.
  virtual bool LineToolPoints(std::vector<FatLinePoint>* current,
                              std::vector<FatLinePoint>* first_segment,
                              std::vector<FatLinePoint>* prediction) = 0;
  // The page rectangle in world units that the dirty-region redraw draws within: the
  // `PageBounds` service's second rectangle when its width is not 0 (or not a number),
  // else its bounds.
  virtual rect PageDrawingRect() = 0;
  // `WallClockInterface::CurrentTime`.
  virtual double CurrentTime() = 0;
  // Draws the `SceneGraphRenderer` service, then the line tool.
  virtual void DrawSceneAndLineTool(const Camera& camera, double time) = 0;
};

// What `OrvInstance::Init` composes the engine from.
struct EngineConfig {
  std::string platform_id;
  proto::Viewport viewport;
  uint32_t seed = 0;
  // "vengine_type" was "makeVEnginePassthroughDocument".
  bool passthrough_document = false;
};

// Makes the host controller (from the instance and the platform id), the default
// service definitions with the swappable predictor, the document and the `VEngine`.
// Every failure is fatal.
using EngineComposer =
    std::function<std::unique_ptr<InstanceEngine>(OrvInstance* instance,
                                                  const EngineConfig& config)>;

// The composition of the whole engine.
std::unique_ptr<InstanceEngine> ComposeDefaultEngine(OrvInstance* instance,
                                                     const EngineConfig& config);

}  // namespace corvane

#endif  // CORVANE_PUBLIC_TOLM_INSTANCE_ENGINE_H_
