#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_ELEMENT_DATA_TEST_UTIL_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_ELEMENT_DATA_TEST_UTIL_H_

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/scene/data/common/processed_line.h"
#include "glm/glm.hpp"

namespace corvane {
namespace testing {

// A stroke-like ribbon of 2 * steps vertices in world coordinates around (x0, y0), two
// triangles per step, the colour changing along it.
inline Mesh Ribbon(int steps, float x0 = 100.0f, float y0 = 50.0f, float alpha = 1.0f) {
  Mesh mesh;
  for (int i = 0; i < steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps - 1);
    const float x = x0 + 300.0f * t;
    const float y = y0 + 40.0f * std::sin(t * 6.0f);
    for (int side = 0; side < 2; ++side) {
      vertex v(x, y + (side == 0 ? -5.0f : 5.0f));
      v.color = glm::vec4(0.8f * t * alpha, 0.3f * alpha, (1.0f - t) * alpha, alpha);
      v.texture_coords = glm::vec2(t, static_cast<float>(side));
      mesh.verts.push_back(v);
    }
  }
  for (int i = 0; i + 1 < steps; ++i) {
    const uint16_t a = static_cast<uint16_t>(2 * i);
    for (int k : {0, 1, 2, 1, 3, 2}) mesh.idx.push_back(static_cast<uint16_t>(a + k));
  }
  return mesh;
}

// The world positions of an optimized mesh's vertices.
inline std::vector<glm::vec2> WorldPositions(const OptimizedMesh& mesh) {
  std::vector<glm::vec2> out;
  for (size_t i = 0; i < mesh.verts.size(); ++i) {
    vertex v;
    mesh.verts.UnpackVertex(static_cast<uint32_t>(i), &v);
    out.emplace_back(mesh.object_matrix * glm::vec4(v.position, 0, 1));
  }
  return out;
}

// True when every position of `a` is within `tolerance` of some position of `b`.
inline bool EveryPositionNear(const std::vector<glm::vec2>& a, const std::vector<glm::vec2>& b,
                              float tolerance, std::string* why) {
  for (size_t i = 0; i < a.size(); ++i) {
    bool found = false;
    for (const glm::vec2& q : b) {
      if (std::fabs(a[i].x - q.x) <= tolerance && std::fabs(a[i].y - q.y) <= tolerance) {
        found = true;
        break;
      }
    }
    if (!found) {
      *why = "vertex " + std::to_string(i) + " (" + std::to_string(a[i].x) + ", " +
             std::to_string(a[i].y) + ") has no counterpart";
      return false;
    }
  }
  return true;
}

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_ELEMENT_DATA_TEST_UTIL_H_
