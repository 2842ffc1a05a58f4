/*
 * Holds the outline of a stroke in progress and turns it into a triangle mesh on demand. Changes
 * to the outline or end cap only mark it dirty; UpdateMesh then tessellates, refines and smooths
 * as the settings ask, and uploads, or returns the kept mesh when nothing changed.
 */
#include "engine/realtime/live_line.h"

#include <utility>

#include "engine/geometry/tess/cdrefinement.h"
#include "engine/geometry/tess/color_linearizer.h"
#include "engine/geometry/tess/tessellator.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/mesh_vbo_provider.h"

namespace corvane {

LiveLine::LiveLine(std::shared_ptr<GLResourceManager> gl_resources)
    : gl_resources_(std::move(gl_resources)), line_(glm::vec2(30.0f, 30.0f), 20, 1) {}

LiveLine::~LiveLine() = default;

void LiveLine::SetEndCap(bool end_cap) {
  if (end_cap != end_cap_) dirty_ = true;
  end_cap_ = end_cap;
}

void LiveLine::Clear() {
  line_.ClearSides();
  MeshVBOProvider::ClearKeepingBuffers(&mesh_);
  end_cap_ = false;
  dirty_ = true;
}

const Mesh& LiveLine::UpdateMesh(Tessellator* tessellator, const LineMeshSettings& settings) {
  if (!dirty_ && settings == last_settings_) return mesh_;
  last_settings_ = settings;
  tessellator->Clear();
  const bool ok = tessellator->Tessellate(line_, end_cap_);
  const auto& idx = tessellator->mesh().idx;
  // A failed or empty tessellation, or an index count that is not whole triangles, such as 7,
  // gives an empty mesh. It still counts as built, so it is not retried until something changes.
  if (!ok || idx.empty() || idx.size() % 3 != 0) {
    MeshVBOProvider::ClearKeepingBuffers(&mesh_);
  } else {
    // The mesh keeps its GPU buffers across rebuilds: the new contents are written over
    // the old ones, and the storage is made anew only when it has to grow.
    util::unique_void_ptr buffers = std::move(mesh_.vbo);
    mesh_ = tessellator->mesh();
    mesh_.vbo = std::move(buffers);
    if (settings.refine) {
      CDR refinement(&mesh_);
      refinement.Refine();
      ColorLinearizer linearizer(&mesh_);
      if (settings.smooth_listed) linearizer.LinearizeListed();
      if (settings.smooth_all) linearizer.LinearizeAll();
    }
    if (gl_resources_ && gl_resources_->mesh_vbo_provider) {
      gl_resources_->mesh_vbo_provider->ReplaceVBO(&mesh_, GL_DYNAMIC_DRAW);
    }
  }
  dirty_ = false;
  // The setters do not mark the line dirty, so a new matrix or metadata reaches the mesh with the
  // next rebuild.
  mesh_.shader_metadata = shader_metadata_;
  mesh_.object_matrix = object_matrix_;
  return mesh_;
}

}  // namespace corvane
