/*
 * Builds meshes, lines and serialized elements for scene tests from a few plain arguments.
 * MakeLine fills its line with meshes from MakeTriangleMesh, and MakeSerialized makes the record
 * that goes into the graph beside such a line, so both must be given the same id. The caller owns
 * what is returned.
 */
#include "test_support/scene_builders.h"

#include <cmath>

namespace corvane {
namespace testing {

Mesh WavyRibbon(int ntris, double phase) {
  Mesh mesh;
  // Each step along the path adds two vertices. With 4 triangles there are 3 pairs, so 6 vertices,
  // and the highest index used is 5.
  const int pairs = ntris / 2 + 1;
  for (int i = 0; i < pairs; ++i) {
    const double t = 0.05 * i;
    const double x = 10 * t, y = 40 * std::sin(0.3 * t + phase);
    // This is the derivative of the path by t: 10 for x, and 40 * 0.3 = 12 times the cosine for y.
    // As dx is always 10, len cannot be zero in the division below.
    const double dx = 10, dy = 12 * std::cos(0.3 * t + phase);
    const double len = std::sqrt(dx * dx + dy * dy);
    // The tangent turned by a quarter and scaled to 6 units; one vertex goes to each side, which
    // makes the width 12.
    const double nx = -dy / len * 6, ny = dx / len * 6;
    vertex a, b;
    a.position = glm::vec2(static_cast<float>(x + nx), static_cast<float>(y + ny));
    b.position = glm::vec2(static_cast<float>(x - nx), static_cast<float>(y - ny));
    mesh.verts.push_back(a);
    mesh.verts.push_back(b);
  }
  for (int i = 0; i < ntris; ++i) {
    // Neighbouring triangles share two vertices, (0, 1, 2) then (1, 2, 3), so their winding
    // alternates. Indices are 16 bits wide, so ntris + 1 must not exceed 65535.
    for (int k = 0; k < 3; ++k) mesh.idx.push_back(static_cast<uint16_t>(i + k));
  }
  return mesh;
}

std::unique_ptr<OptimizedMesh> MakeTriangleMesh(const glm::vec4& color, ShaderType type,
                                                const std::string& texture_uri) {
  Mesh mesh;
  for (glm::vec2 p : {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1)}) {
    vertex v(p);
    v.color = color;
    mesh.verts.push_back(v);
  }
  mesh.idx = {0, 1, 2};
  if (!texture_uri.empty()) mesh.texture.reset(new TextureInfo(texture_uri));
  return std::make_unique<OptimizedMesh>(type, mesh);
}

std::unique_ptr<ProcessedLine> MakeLine(ElementId id, const std::vector<float>& coverages,
                                        const glm::mat4& transform,
                                        const ElementAttributes& attributes) {
  auto line = std::make_unique<ProcessedLine>(id);
  for (size_t i = 0; i < coverages.size(); ++i) {
    // Counting from 1 keeps the first mesh from being black: two coverages give reds 0.1 and 0.2.
    line->meshes.push_back(MakeTriangleMesh(glm::vec4((i + 1) / 10.0f, 0, 0, 1)));
    line->maxCoveragePercentages.push_back(coverages[i]);
  }
  line->transform = transform;
  line->attributes = attributes;
  return line;
}

std::unique_ptr<SerializedElement> MakeSerialized(const std::string& uuid, ElementId id,
                                                  const SourceDetails& source, bool any) {
  CallbackFlags flags;
  flags.any = any;
  auto serialized = std::make_unique<SerializedElement>(uuid, id, source, flags);
  // When any is false, no bundle is made here, so a test must not expect to find the uuid in one.
  if (any) {
    serialized->bundle = std::make_unique<proto::ElementBundle>();
    serialized->bundle->set_uuid(uuid);
  }
  return serialized;
}

}  // namespace testing
}  // namespace corvane
