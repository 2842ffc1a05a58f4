#ifndef CORVANE_ENGINE_REALTIME_ELEMENT_MANIPULATION_TOOL_RENDERER_INTERFACE_H_
#define CORVANE_ENGINE_REALTIME_ELEMENT_MANIPULATION_TOOL_RENDERER_INTERFACE_H_

#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry/primitives/rect.h"
#include "engine/util/element_id.h"

namespace corvane {

class Camera;

namespace tools {

// How the element manipulation tool shows its selection under the manipulation it has
// accumulated, while the scene itself stays unchanged until the commit. Main (GL)
// thread only.
class ElementManipulationToolRendererInterface {
 public:
  virtual ~ElementManipulationToolRendererInterface() = default;

  // Draws the selection moved by `transform`; called while the tool is enabled.
  virtual void Draw(const Camera& camera, double time, const glm::mat4& transform) = 0;
  // Once a frame while the tool is enabled; `selection_bounds` are the untransformed
  // world bounds of the whole selection.
  virtual void Update(const Camera& camera, double time, const rect& selection_bounds,
                      const glm::mat4& transform) = 0;
  virtual void Enable(bool enable) = 0;
  // The tool dropped its selection while enabled: the elements are visible again.
  virtual void ReleaseElements() = 0;
  // A new selection; `visible_part` is the part of its bounds the camera shows.
  virtual void SetElements(const Camera& camera, const std::vector<ElementId>& ids,
                           const rect& visible_part) = 0;
};

}  // namespace tools
}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_ELEMENT_MANIPULATION_TOOL_RENDERER_INTERFACE_H_
