#ifndef CORVANE_ENGINE_REALTIME_LIVE_LINE_H_
#define CORVANE_ENGINE_REALTIME_LIVE_LINE_H_

#include <memory>

#include <glm/glm.hpp>

#include "engine/brushes/line_modifier.h"
#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/mesh/mesh.h"

namespace corvane {

class GLResourceManager;
class Tessellator;

// The outline of one live stroke and its triangle mesh, which is tessellated again only
// when the outline or the mesh settings changed. Main thread only.
class LiveLine {
 public:
  // `gl_resources` may be empty: the mesh is then kept without GPU buffers.
  explicit LiveLine(std::shared_ptr<GLResourceManager> gl_resources);
  ~LiveLine();
  LiveLine(const LiveLine&) = delete;
  LiveLine& operator=(const LiveLine&) = delete;

  const FatLine& line() const { return line_; }
  // The line for change; marks the live line dirty.
  FatLine* mutable_line() {
    dirty_ = true;
    return &line_;
  }
  void SetEndCap(bool end_cap);
  bool end_cap() const { return end_cap_; }
  // Empties the outline and the mesh; the mesh keeps its GPU buffers for the next build.
  void Clear();

  // The mesh of the outline, rebuilt (and uploaded) when dirty or when the settings
  // differ from the last build's. The upload writes into the buffers of the earlier
  // builds, growing them only when the mesh outgrew them.
  const Mesh& UpdateMesh(Tessellator* tessellator, const LineMeshSettings& settings);

  const Mesh& mesh() const { return mesh_; }
  Mesh* mutable_mesh() { return &mesh_; }
  bool dirty() const { return dirty_; }
  void set_object_matrix(const glm::mat4& m) { object_matrix_ = m; }
  const glm::mat4& object_matrix() const { return object_matrix_; }
  void set_shader_metadata(const ShaderMetadata& m) { shader_metadata_ = m; }
  const ShaderMetadata& shader_metadata() const { return shader_metadata_; }

 private:
  std::shared_ptr<GLResourceManager> gl_resources_;
  bool end_cap_ = false;
  FatLine line_;
  bool dirty_ = false;
  LineMeshSettings last_settings_;
  Mesh mesh_;
  glm::mat4 object_matrix_{1.0f};
  ShaderMetadata shader_metadata_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_LIVE_LINE_H_
