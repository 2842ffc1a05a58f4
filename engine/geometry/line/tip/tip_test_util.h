#ifndef CORVANE_ENGINE_GEOMETRY_LINE_TIP_TIP_TEST_UTIL_H_
#define CORVANE_ENGINE_GEOMETRY_LINE_TIP_TIP_TEST_UTIL_H_

#include <cstring>
#include <vector>

#include "engine/geometry/line/tip/tip_model.h"

namespace corvane {
namespace testing {

inline FatLinePoint Pt(float x, float y, float r, float r2 = 0, float orientation = 0) {
  FatLinePoint p;
  p.vertex.position = glm::vec2(x, y);
  p.radius = glm::vec2(r, r2);
  p.orientation = orientation;
  return p;
}

// Collects what a tip model emits into its two sinks.
struct Sinks {
  std::vector<vertex> forward;
  std::vector<vertex> backward;
  VertexSink Forward() {
    return [this](const vertex& v) { forward.push_back(v); };
  }
  VertexSink Backward() {
    return [this](const vertex& v) { backward.push_back(v); };
  }
};

// True when every field but the position is zero.
inline bool OnlyPositionSet(const vertex& v) {
  vertex only;
  only.position = v.position;
  return std::memcmp(&v, &only, sizeof(vertex)) == 0;
}

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_LINE_TIP_TIP_TEST_UTIL_H_
