/*
 * Builds the modifier that matches a brush's kind number, then applies the brush's animation and
 * parameters to it. The order matters: the animation is set after construction, so it replaces one
 * that a constructor made, such as the highlighter's. The page bounds are shared with the gradient
 * modifiers made here.
 */
#include "engine/brushes/line_modifier_factory.h"

#include <utility>

#include "engine/brushes/airbrush_modifier.h"

namespace corvane {

LineModifierFactory::LineModifierFactory(std::shared_ptr<GLResourceManager> gl_resources,
                                         std::shared_ptr<PageBounds> page_bounds)
    : gl_resources_(std::move(gl_resources)), page_bounds_(std::move(page_bounds)) {}

std::unique_ptr<LineModifier> LineModifierFactory::Make(const BrushParams& brush,
                                                        glm::vec4 rgba) const {
  std::unique_ptr<LineModifier> m;
  switch (brush.modifier_kind) {
    case 2:
      m = std::make_unique<HighlighterModifier>(rgba);
      break;
    case 4:
      m = std::make_unique<AirbrushModifier>(rgba);
      break;
    case 5:
      m = std::make_unique<EraserModifier>(rgba);
      break;
    case 6:
      m = std::make_unique<GradientModifier>(rgba, page_bounds_);
      break;
    case 7:
      m = std::make_unique<BallpointModifier>(rgba);
      break;
    default:
      m = std::make_unique<LineModifier>(LineMeshSettings(), rgba);
      break;
  }
  // Without `animate` the modifier keeps what its constructor set, so a highlighter still has its
  // built-in animation.
  if (brush.animate) {
    m->set_animation(std::make_unique<LinearPathAnimation>(
        rgba, brush.anim_rgba, brush.color_seconds, brush.dilation, brush.dilation_seconds));
  }
  m->set_brush(brush);
  return m;
}

}  // namespace corvane
