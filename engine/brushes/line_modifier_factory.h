#ifndef CORVANE_ENGINE_BRUSHES_LINE_MODIFIER_FACTORY_H_
#define CORVANE_ENGINE_BRUSHES_LINE_MODIFIER_FACTORY_H_

#include <memory>

#include <glm/glm.hpp>

#include "engine/brushes/brushes.h"
#include "engine/brushes/line_modifier.h"

namespace corvane {

class GLResourceManager;
class PageBounds;

// Makes the line modifier of a brush.
class LineModifierFactory {
 public:
  LineModifierFactory(std::shared_ptr<GLResourceManager> gl_resources,
                      std::shared_ptr<PageBounds> page_bounds);

  // The modifier of the brush's modifier kind (unknown kinds are plain), with the
  // brush's animation when it has one, and a copy of the brush.
  std::unique_ptr<LineModifier> Make(const BrushParams& brush, glm::vec4 rgba) const;

 private:
  std::shared_ptr<GLResourceManager> gl_resources_;
  std::shared_ptr<PageBounds> page_bounds_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_BRUSHES_LINE_MODIFIER_FACTORY_H_
