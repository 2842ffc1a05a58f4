#ifndef CORVANE_ENGINE_RENDERING_IDRAWABLE_H_
#define CORVANE_ENGINE_RENDERING_IDRAWABLE_H_

namespace corvane {

class Camera;

// Everything the renderers draw.
class IDrawable {
 public:
  virtual ~IDrawable() = default;
  // Draws in world coordinates through the camera; `time` is the frame time in seconds.
  virtual void Draw(const Camera& camera, double time) = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_IDRAWABLE_H_
