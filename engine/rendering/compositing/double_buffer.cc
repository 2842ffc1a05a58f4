/*
 * Pairs a back target that is drawn into with a front target that is shown, and times the two
 * kinds of blit separately. Each clear records a view, and the back's view moves to the front
 * along with its pixels, so later drawing through FrontCamera lines up with the picture already
 * there.
 */
#include "engine/rendering/compositing/double_buffer.h"

#include <utility>

#include "engine/rendering/baseGL/msaa.h"

namespace corvane {

// The clock is copied into the first stat and moved into the second. This relies on the stats
// being declared in that order in the class: swapped, the copy would be taken from an emptied
// pointer.
DoubleBuffer::DoubleBuffer(std::shared_ptr<WallClockInterface> clock,
                           std::shared_ptr<GLResourceManager> gl_resources,
                           TextureMapping front_mapping)
    : front_(gl_resources, kAntialiasingNone, front_mapping),
      back_(gl_resources, IsMsaaAvailable(gl_resources) ? kAntialiasingMsaa : kAntialiasingNone,
            NEAREST),
      back_to_front_stat_(clock, "db backToFront blit time"),
      front_stat_(std::move(clock), "db front blit time") {}

void DoubleBuffer::Resize(const glm::ivec2& size) {
  front_.Resize(size);
  back_.Resize(size);
}

void DoubleBuffer::BindBack() { back_.Bind(); }

void DoubleBuffer::ClearBack(const Camera& camera) {
  back_.Clear(camera, glm::vec4(0, 0, 0, 0));
  back_camera_ = camera;
}

void DoubleBuffer::BlitBackToFront() {
  back_to_front_stat_.Begin();
  back_.BlitTo(front_);
  front_camera_ = back_camera_;
  back_to_front_stat_.End();
}

void DoubleBuffer::ClearFront(const Camera& camera) {
  front_.Clear(camera, glm::vec4(0, 0, 0, 0));
  front_camera_ = camera;
}

void DoubleBuffer::BindFront() { front_.Bind(); }

void DoubleBuffer::BlitFront(const Camera& camera, const TexturedQuadEffect& effect) {
  front_stat_.Begin();
  front_.Blit(camera, effect);
  front_stat_.End();
}

void DoubleBuffer::BlitFront(const Camera& camera, const TexturedQuadEffect& effect,
                             const rect& destination, const glm::mat4& transform) {
  front_stat_.Begin();
  front_.Blit(camera, effect, destination, transform);
  front_stat_.End();
}

}  // namespace corvane
