/*
 * Looks up an element's mesh in the scene graph for the given camera, applies an extra transform
 * and hands the mesh to the packed mesh renderer. The overload without a transform goes through
 * the other one with the identity, so both share the kind check and the missing-mesh result.
 */
#include "engine/rendering/renderers/element_renderer.h"

#include <utility>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/stringprintf.h"

namespace corvane {

namespace {
// Where the wrong-kind report names itself, whatever the layout of this file.
constexpr char kReportFile[] = "element_renderer.cc";
constexpr int kReportLine = 29;
}  // namespace

ElementRenderer::ElementRenderer(std::shared_ptr<GLResourceManager> gl_resources)
    : mesh_renderer_(std::move(gl_resources)) {}

ElementRenderer::ElementRenderer(const service::Registry& registry)
    : ElementRenderer(registry.Get<GLResourceManager>()) {}

bool ElementRenderer::Draw(ElementId id, const SceneGraph& scene_graph, const Camera& camera,
                           const glm::mat4& transform, double time) {
  (void)time;  // Packed meshes are drawn without a time.
  // Checked before the lookup, so a wrong kind is reported even when the graph has no mesh for the
  // id.
  if (id.Kind() != ElementId::kPoly) {
    RuntimeError(FormatErrorLocation(
        StringPrintf("Can't handle elements this type! (%s)", id.ToString().c_str()), "Draw",
        kReportFile, kReportLine));
  }
  OptimizedMesh* mesh = nullptr;
  if (!scene_graph.GetMesh(id, camera, &mesh) || mesh == nullptr) return false;
  // The mesh's own matrix acts first. With a mesh moved by 10 in x and a transform that doubles,
  // its local 0 lands at 20; the other order would give 10.
  mesh->object_matrix = transform * mesh->object_matrix;
  mesh_renderer_.DrawPacked(camera, *mesh);
  return true;
}

bool ElementRenderer::Draw(ElementId id, const SceneGraph& scene_graph, const Camera& camera,
                           double time) {
  return Draw(id, scene_graph, camera, glm::mat4(1.0f), time);
}

}  // namespace corvane
