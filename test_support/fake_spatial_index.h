#ifndef CORVANE_TEST_SUPPORT_FAKE_SPATIAL_INDEX_H_
#define CORVANE_TEST_SUPPORT_FAKE_SPATIAL_INDEX_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/geometry/spatial/spatial_index.h"
#include "engine/util/element_id.h"

namespace corvane {
namespace testing {

// An index whose shape is one rectangle in index space.
class RectIndex : public spatial::SpatialIndex {
 public:
  explicit RectIndex(const rect& shape) : shape_(shape) {}

  // The query's corners mapped by `matrix` form a convex quadrilateral; true when it
  // touches the rectangle (edges included).
  bool Intersects(const rect& query, const glm::mat4& matrix) const override;
  rect Bounds(const glm::mat4& matrix) override { return shape_.Transform(matrix); }
  Mesh DebugMesh() override { return Mesh(); }
  // Its separating-axis test is exact.
  bool HitsOnlyOnShape() const override { return true; }

  const rect& shape() const { return shape_; }
  int intersects_calls() const { return intersects_calls_; }

 private:
  rect shape_;
  mutable int intersects_calls_ = 0;
};

// Hands out a RectIndex per line: the shape registered for the line's id, else the unit
// square. Records its calls, optionally into a shared log.
class FakeSpatialIndexFactory : public spatial::SpatialIndexFactoryInterface {
 public:
  explicit FakeSpatialIndexFactory(std::vector<std::string>* log = nullptr) : log_(log) {}

  void SetSceneGraph(SceneGraph* scene_graph) override;
  std::shared_ptr<spatial::SpatialIndex> CreateIndex(const ProcessedLine& line) override;

  void SetShape(ElementId id, const rect& shape) { shapes_[id] = shape; }
  SceneGraph* scene_graph() const { return scene_graph_; }
  const std::vector<SceneGraph*>& set_scene_graph_calls() const { return set_calls_; }
  int create_index_calls() const { return create_calls_; }
  void set_log(std::vector<std::string>* log) { log_ = log; }

 private:
  std::vector<std::string>* log_;
  SceneGraph* scene_graph_ = nullptr;
  std::vector<SceneGraph*> set_calls_;
  int create_calls_ = 0;
  std::unordered_map<ElementId, rect> shapes_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_FAKE_SPATIAL_INDEX_H_
