#ifndef CORVANE_ENGINE_RENDERING_DEBUG_OVERLAY_H_
#define CORVANE_ENGINE_RENDERING_DEBUG_OVERLAY_H_

#include <cstdint>

namespace corvane {

class Camera;

// A process-wide hook called at fixed points of the engine's life; it draws nothing.
class DebugOverlay {
 public:
  // The single instance, made on the first call (safe from any thread).
  static DebugOverlay& Get();

  void Init() {}
  void Draw(const Camera& camera, double time) {
    (void)camera;
    (void)time;
  }
  void Clear() {}

 private:
  DebugOverlay() = default;
  int32_t unused_ = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_DEBUG_OVERLAY_H_
