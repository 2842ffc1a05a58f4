#ifndef CORVANE_ENGINE_REALTIME_LINE_TOOL_H_
#define CORVANE_ENGINE_REALTIME_LINE_TOOL_H_

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/brushes/brushes.h"
#include "engine/brushes/line_modifier.h"
#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/input/input_data.h"
#include "engine/input/input_handler.h"
#include "engine/processing/element_converters/line_converter.h"
#include "engine/realtime/line_builder.h"
#include "engine/realtime/line_particle_emitter.h"
#include "engine/realtime/tool.h"
#include "engine/rendering/baseGL/mesh_renderer.h"
#include "engine/rendering/shapes/shape.h"
#include "engine/rendering/shapes/shape_drawer.h"
#include "engine/scene/data/common/input_points.h"

namespace corvane {

class Camera;
class GLResourceManager;
class LineModifierFactory;
class LineToolDataSink;
class PageBounds;
namespace input {
class InputModeler;
}  // namespace input
namespace service {
class Registry;
}  // namespace service

// The tool that turns pointer input into freehand strokes. Every accepted sample of
// the line's pointer goes through the input modeller; the modelled samples are
// extruded into a live stroke (main builder) and, while the pen is in contact, the
// predicted continuation is drawn faded (prediction builder). The live line is split
// into finished segments every `split_points` input points, so only its newest part is
// tessellated again. At pen-up the stroke goes to the data sink, which makes it a
// scene element off the main thread. A stroke is bounded at kMaxIndices triangle
// indices: the sample that passes it ends the stroke as if the pen went up, and the
// tool refuses input until the next line begins. Main thread only.
class LineTool : public Tool {
 public:
  // Triangle indices that a stroke may hold over its three meshes.
  static constexpr size_t kMaxIndices = 27000;

  // Looks up the GL resources, the data sink, the input modeller, the modifier factory
  // and the page bounds (and, for its parts, the scene graph, the settings flags, the
  // particle manager and the frame state); registers with the input dispatch.
  explicit LineTool(const service::Registry& registry);
  ~LineTool() override;

  // The page's brush; used from the next pen-down on, except the modeller's size
  // values, which it takes at once.
  void SetBrushParams(const BrushParams& brush);

  void Draw(const Camera& camera, double time) override;
  // The stroke colour from the next pen-down on.
  void SetColor(const glm::vec4& rgba) override;
  void Update(const Camera& camera, double time) override;
  // Disabling drops the line in progress.
  void Enable(bool on) override;
  input::CaptureResult OnInput(const InputData& data, const Camera& camera) override;

  // Copies of the points of the first split-off segment, of the main line and of the
  // prediction, for the host's redraw of the newest part of the stroke.
  std::vector<FatLinePoint> FirstSegmentPoints() const;
  std::vector<FatLinePoint> CurrentLinePoints() const;
  std::vector<FatLinePoint> PredictionPoints() const;

  bool line_active() const { return line_active_; }
  bool refusing() const { return refusing_; }
  const BrushParams& brush() const { return brush_; }
  const std::vector<FatLine>& segments() const { return segments_; }
  const Mesh& segments_mesh() const { return segments_mesh_; }
  const LineBuilder& main_builder() const { return main_builder_; }
  const LineBuilder& prediction_builder() const { return prediction_builder_; }
  const Shape& outline() const { return outline_; }
  const InputPoints& input_points() const { return *input_points_; }
  LineConversionFlags conversion_flags() const { return conversion_flags_; }

 private:
  void BeginLine(const InputData& data, const Camera& camera);
  // True: refuse the sample. May turn `data` into an up sample at the geometry limit.
  bool FilterRefusedInput(InputData* data);
  void ExtrudeInput(InputData* data);
  void SplitOffSegment();
  void UpdatePrediction();
  void UpdateBrushOutline(const InputData& data, float radius, const Camera& camera);
  void EndLine();
  void Finalize();
  void ResetLine();
  // Tells the modeller the brush's tip values, sized through `camera`.
  void SetModelerBrush(const BrushParams& brush, const Camera& camera);
  size_t IndexCount() const;

  std::shared_ptr<GLResourceManager> gl_resources_;
  std::shared_ptr<LineToolDataSink> data_sink_;
  std::shared_ptr<input::InputModeler> modeler_;
  std::shared_ptr<LineModifierFactory> modifier_factory_;
  std::shared_ptr<PageBounds> page_bounds_;
  BrushParams brush_;
  bool refusing_ = false;
  bool line_active_ = false;
  uint32_t line_pointer_ = 0;
  glm::vec4 rgba_{0, 0, 0, 1};
  MeshRenderer renderer_;
  std::vector<FatLine> segments_;
  Mesh segments_mesh_;
  LineBuilder main_builder_;
  LineBuilder prediction_builder_;
  LineParticleEmitter particles_;
  LineConversionFlags conversion_flags_;
  bool shader_refresh_pending_ = false;
  Shape outline_;
  ShapeDrawer shape_drawer_;
  std::unique_ptr<InputPoints> input_points_;
  // The modelled samples of the latest input, kept from sample to sample.
  std::vector<ModeledInput> modeled_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_LINE_TOOL_H_
