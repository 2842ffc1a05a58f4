#ifndef CORVANE_ENGINE_REALTIME_ELEMENT_MANIPULATION_TOOL_RENDERER_H_
#define CORVANE_ENGINE_REALTIME_ELEMENT_MANIPULATION_TOOL_RENDERER_H_

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/realtime/element_manipulation_tool_renderer_interface.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/compositing/single_partition_renderer.h"
#include "engine/rendering/renderers/element_renderer.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/rendering/shapes/shape.h"
#include "engine/rendering/shapes/shape_drawer.h"
#include "engine/util/element_id.h"
#include "engine/util/time/wall_clock.h"

namespace corvane {

class Camera;
class FrameState;
class GLResourceManager;
class SceneGraph;

namespace service {
class Registry;
}  // namespace service

namespace tools {

// Shows a selection of any size while it is manipulated: the selected elements are drawn
// once (and then refined a few milliseconds a frame) into an off-screen picture, which is
// drawn under the manipulation transform; around it a thin frame line on a wider band,
// and under everything a translucent veil over the rest of the scene. The scene renderer
// is brought in step when a selection starts and ends, so the elements never show twice.
// Main (GL) thread only.
class ElementManipulationToolRenderer : public ElementManipulationToolRendererInterface {
 public:
  // Off-screen drawing of the selection per frame, and at selection time (seconds).
  static constexpr double kFrameBudgetSeconds = 0.004;
  static constexpr double kSelectBudgetSeconds = 2.0;

  // Takes the scene graph, the frame state, the scene renderer, the wall clock and the GL
  // resources from the registry.
  explicit ElementManipulationToolRenderer(const service::Registry& registry);
  ~ElementManipulationToolRenderer() override;

  void Draw(const Camera& camera, double time, const glm::mat4& transform) override;
  void Update(const Camera& camera, double time, const rect& selection_bounds,
              const glm::mat4& transform) override;
  void Enable(bool enable) override;
  void ReleaseElements() override;
  void SetElements(const Camera& camera, const std::vector<ElementId>& ids,
                   const rect& visible_part) override;

  const Shape& thin_frame() const { return thin_frame_; }
  const Shape& thick_frame() const { return thick_frame_; }
  const SinglePartitionRenderer& partition_renderer() const { return partition_renderer_; }
  // The camera of the last partition step; unset until a step ran.
  const Camera* last_partition_camera() const {
    return has_partition_camera_ ? &partition_camera_ : nullptr;
  }

 private:
  // Frames around r (world) at constant screen widths.
  void PlaceFrames(const Camera& camera, const rect& r);
  // The frames around the transformed selection, one step of partition drawing for the
  // part of the selection the camera shows, and the veil over the camera's window.
  void UpdateView(double time, const Camera& camera, const rect& bounds,
                  const glm::mat4& transform, const Deadline& deadline);

  std::shared_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<SceneGraphRenderer> scene_renderer_;
  std::shared_ptr<WallClockInterface> clock_;
  std::shared_ptr<GLResourceManager> resources_;
  Shape thin_frame_;
  Shape thick_frame_;
  ShapeDrawer shape_drawer_;
  SinglePartitionRenderer partition_renderer_;
  MeshRenderer mesh_renderer_;
  Mesh veil_;
  bool has_partition_camera_ = false;
  Camera partition_camera_;
};

// Shows one element under the manipulation transform by drawing it directly: no frame,
// no veil, no off-screen picture. Used by the pusher. Main (GL) thread only.
class SingleElementManipulationToolRenderer : public ElementManipulationToolRendererInterface {
 public:
  // Takes the scene graph and the GL resources (for the element renderer) from the
  // registry.
  explicit SingleElementManipulationToolRenderer(const service::Registry& registry);
  ~SingleElementManipulationToolRenderer() override;

  void Draw(const Camera& camera, double time, const glm::mat4& transform) override;
  void Update(const Camera& camera, double time, const rect& selection_bounds,
              const glm::mat4& transform) override;
  void Enable(bool enable) override;
  void ReleaseElements() override;
  // Keeps the first id, or none for an empty list; the camera and the rect are not used.
  void SetElements(const Camera& camera, const std::vector<ElementId>& ids,
                   const rect& visible_part) override;

  bool has_element() const { return has_element_; }
  ElementId element() const { return element_; }

 private:
  bool has_element_ = false;
  ElementId element_;
  std::shared_ptr<SceneGraph> scene_graph_;
  ElementRenderer element_renderer_;
};

}  // namespace tools
}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_ELEMENT_MANIPULATION_TOOL_RENDERER_H_
