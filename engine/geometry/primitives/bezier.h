#ifndef CORVANE_ENGINE_GEOMETRY_PRIMITIVES_BEZIER_H_
#define CORVANE_ENGINE_GEOMETRY_PRIMITIVES_BEZIER_H_

#include <vector>

#include "engine/geometry/mesh/vertex.h"
#include "glm/glm.hpp"

namespace corvane {

// Flattens a path of move, line, quadratic, cubic and close commands into polylines.
// Each curve adds a fixed number of evenly spaced (in t) points after the current point,
// the last being exactly the curve's end.
class Bezier {
 public:
  Bezier();

  // Points added per curve from now on; 0 or less adds none.
  void SetNumEvalPoints(int n) { num_eval_points_ = n; }

  // Starts a new polyline (unless the current one is still empty) at p.
  void MoveTo(glm::vec2 p);
  void LineTo(glm::vec2 p);
  void QuadTo(glm::vec2 control, glm::vec2 end);
  void CurveTo(glm::vec2 control1, glm::vec2 control2, glm::vec2 end);
  // Adds the start of the current sub-path.
  void Close();
  void AddPoint(glm::vec2 p);

  // One vertex list per polyline, single-point ones included; each vertex carries only
  // its position.
  std::vector<std::vector<vertex>> GetVertices() const;

 private:
  int num_eval_points_ = 20;
  std::vector<std::vector<glm::vec2>> polylines_;
  glm::vec2 subpath_start_{0, 0};
  glm::vec2 current_point_{0, 0};
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_PRIMITIVES_BEZIER_H_
