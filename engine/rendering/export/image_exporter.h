#ifndef CORVANE_ENGINE_RENDERING_EXPORT_IMAGE_EXPORTER_H_
#define CORVANE_ENGINE_RENDERING_EXPORT_IMAGE_EXPORTER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/geometry/primitives/rect.h"

namespace corvane {

class GLResourceManager;
class PageBounds;
class SceneGraph;
class WallClockInterface;

// A picture of the page: RGBA bytes as drawn (premultiplied), top row first, and the
// document fingerprint of the scene at the time.
struct ExportedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
  uint64_t fingerprint = 0;
};

// Draws every element in a world rectangle off screen, completely and at once, and reads
// the pixels back. GL thread, with the engine's context current.
class ImageExporter {
 public:
  // The longer side is `max_dimension` pixels (not 0), limited to GL's largest texture
  // and 4096; the other follows the aspect of `world_bounds`. A rectangle so elongated
  // that a side would be under one pixel gives that side one pixel. A rectangle that no
  // camera can show (`Camera::CanShowWorldWindow`: not finite, empty, or too large for
  // float) is refused with the error "Cannot export an image of an unusable world
  // window.": false, with an empty result.
  static bool Render(uint32_t max_dimension, const rect& world_bounds,
                     std::shared_ptr<GLResourceManager> gl_resources,
                     std::shared_ptr<PageBounds> page_bounds,
                     std::shared_ptr<WallClockInterface> clock, SceneGraph* scene_graph,
                     double frame_time, bool with_background, ExportedImage* result);
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_EXPORT_IMAGE_EXPORTER_H_
