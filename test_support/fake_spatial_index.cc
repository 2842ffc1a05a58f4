/*
 * Hit-tests by the separating axis theorem and hands out the indexes that do so. Intersects maps
 * the query into index space, then compares the projections of both shapes on each candidate axis
 * through Project; one gap proves them apart. The factory picks each index's rectangle by line id.
 */
#include "test_support/fake_spatial_index.h"

#include <algorithm>
#include <array>

#include "engine/scene/data/common/processed_line.h"

namespace corvane {
namespace testing {

namespace {

// The axis need not have unit length: both shapes are projected on the same one, so their
// intervals scale alike.
void Project(const std::array<glm::vec2, 4>& points, glm::vec2 axis, float* lo, float* hi) {
  *lo = *hi = glm::dot(points[0], axis);
  for (const glm::vec2& p : points) {
    const float d = glm::dot(p, axis);
    *lo = std::min(*lo, d);
    *hi = std::max(*hi, d);
  }
}

}  // namespace

bool RectIndex::Intersects(const rect& query, const glm::mat4& matrix) const {
  ++intersects_calls_;
  const std::array<glm::vec2, 4> corners = {query.Leftbottom(), query.Rightbottom(),
                                             query.Righttop(), query.Lefttop()};
  std::array<glm::vec2, 4> quad;
  // Keeps x and y without dividing by w, so the matrix is taken to be affine.
  for (size_t i = 0; i < 4; ++i) quad[i] = glm::vec2(matrix * glm::vec4(corners[i], 0, 1));
  const std::array<glm::vec2, 4> box = {shape_.Leftbottom(), shape_.Rightbottom(),
                                        shape_.Righttop(), shape_.Lefttop()};
  // Separating axes: the rectangle's two and the quadrilateral's edge normals.
  std::array<glm::vec2, 6> axes = {glm::vec2(1, 0), glm::vec2(0, 1)};
  size_t n_axes = 2;
  for (size_t i = 0; i < 4; ++i) {
    const glm::vec2 edge = quad[(i + 1) % 4] - quad[i];
    // A zero-length edge has no normal. For a query that is a single point all four are skipped
    // and the rectangle's own two axes decide.
    if (edge != glm::vec2(0, 0)) axes[n_axes++] = glm::vec2(-edge.y, edge.x);
  }
  for (size_t k = 0; k < n_axes; ++k) {
    const glm::vec2 axis = axes[k];
    float a_lo, a_hi, b_lo, b_hi;
    Project(quad, axis, &a_lo, &a_hi);
    Project(box, axis, &b_lo, &b_hi);
    // Strict comparisons make touching count as a hit: [0, 1] and [1, 2] overlap, [0, 1] and [1.5,
    // 2] do not.
    if (a_hi < b_lo || b_hi < a_lo) return false;
  }
  return true;
}

void FakeSpatialIndexFactory::SetSceneGraph(SceneGraph* scene_graph) {
  scene_graph_ = scene_graph;
  set_calls_.push_back(scene_graph);
  if (log_) log_->push_back(scene_graph ? "SetSceneGraph" : "SetSceneGraph(null)");
}

std::shared_ptr<spatial::SpatialIndex> FakeSpatialIndexFactory::CreateIndex(
    const ProcessedLine& line) {
  ++create_calls_;
  if (log_) log_->push_back("CreateIndex " + line.id.ToString());
  auto it = shapes_.find(line.id);
  // The index copies the rectangle, so a later SetShape affects only indexes created after it.
  return std::make_shared<RectIndex>(it == shapes_.end() ? rect(0, 0, 1, 1) : it->second);
}

}  // namespace testing
}  // namespace corvane
