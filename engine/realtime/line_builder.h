#ifndef CORVANE_ENGINE_REALTIME_LINE_BUILDER_H_
#define CORVANE_ENGINE_REALTIME_LINE_BUILDER_H_

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/brushes/brushes.h"
#include "engine/brushes/line_modifier.h"
#include "engine/camera/camera.h"
#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/tess/tessellator.h"
#include "engine/input/input_data.h"
#include "engine/input/input_modeler.h"
#include "engine/realtime/live_line.h"

namespace corvane {

class GLResourceManager;
class SceneGraph;
namespace settings {
class Flags;
}  // namespace settings

// Builds one live stroke of the line tool: modelled samples are shaped by the stroke's
// line modifier, extruded into an outline in screen pixels of the pen-down camera and
// kept as a mesh ready to draw. The prediction builder also fades its vertices. Main
// thread only; the outline's vertex hook points at the builder, so it never moves.
class LineBuilder {
 public:
  LineBuilder(std::shared_ptr<SceneGraph> scene_graph, std::shared_ptr<settings::Flags> flags,
              std::shared_ptr<GLResourceManager> gl_resources, bool prediction);
  LineBuilder(const LineBuilder&) = delete;
  LineBuilder& operator=(const LineBuilder&) = delete;
  ~LineBuilder();

  // Empties the line and drops the modifier; the continuation point stays.
  void Clear();
  // Starts a new line with `modifier`. A tip type outside 1..3 is logged and the round
  // tip is used.
  void SetupNewLine(const Camera& camera, const BrushParams& brush, double start_time,
                    input::InputType input_type, std::unique_ptr<LineModifier> modifier);
  // Restarts the outline from the back of `other`.
  void ContinueFrom(const FatLine& other);
  // Extrudes the samples (needs a modifier). A sample whose screen sizes are negative
  // or not finite is logged and dropped.
  void AddPoints(const Camera& camera, const std::vector<ModeledInput>& samples,
                 bool last);
  // Closes the line with its end cap.
  void FinishLine();
  // The live mesh, up to date.
  const Mesh& BuildMesh();
  // The opacity factor of a predicted vertex at screen position q.
  float PredictionAlpha(input::InputType input_type, glm::vec2 q) const;

  const LiveLine& live_line() const { return live_line_; }
  LiveLine* mutable_live_line() { return &live_line_; }
  const FatLine& line() const { return live_line_.line(); }
  LineModifier* modifier() const { return modifier_.get(); }
  const BrushParams& brush() const { return brush_; }
  bool prediction() const { return prediction_; }
  const FatLinePoint* continuation_point() const { return continuation_point_.get(); }

 private:
  void OnVertex(double start_time, input::InputType input_type, const vertex& in, float radius,
                double time, float pressure, vertex* out, std::vector<vertex>* side);

  std::shared_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<settings::Flags> flags_;
  Tessellator tessellator_;
  LiveLine live_line_;
  std::unique_ptr<LineModifier> modifier_;
  BrushParams brush_;
  bool prediction_;
  std::unique_ptr<FatLinePoint> continuation_point_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_LINE_BUILDER_H_
