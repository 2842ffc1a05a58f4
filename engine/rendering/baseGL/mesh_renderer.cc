/*
 * Chooses a shader for a mesh and runs it as Use, Draw, Unuse. In Draw the order of the branches
 * is the precedence when several apply: particle, eraser, texture, animation, then plain vertex
 * colour. Packed meshes take their own route, and the constructor loads the programs for both.
 */
#include "engine/rendering/baseGL/mesh_renderer.h"

#include <utility>

#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/service/registry.h"

namespace corvane {

// The parameter is moved from first, so the shaders are built from the member, which must stay
// declared before them.
MeshRenderer::MeshRenderer(std::shared_ptr<GLResourceManager> gl_resources)
    : gl_resources_(std::move(gl_resources)),
      vert_colored_(gl_resources_),
      animated_(gl_resources_),
      solid_eraser_(gl_resources_),
      textured_eraser_(gl_resources_),
      vert_textured_(gl_resources_),
      particle_(gl_resources_),
      packed_(gl_resources_) {
  vert_colored_.Load();
  animated_.Load();
  textured_eraser_.Load();
  solid_eraser_.Load();
  packed_.Load();
  particle_.Load();
  vert_textured_.Load();
}

MeshRenderer::MeshRenderer(const service::Registry& registry)
    : MeshRenderer(registry.Get<GLResourceManager>()) {}

void MeshRenderer::Draw(const Camera& camera, const Mesh& mesh, double time) {
  const ShaderMetadata& metadata = mesh.shader_metadata;
  Shader* used = nullptr;
  if (metadata.is_particle) {
    // Shaders get the time since the mesh's start: a frame at 11 s with init_time 10 passes 1.
    particle_.Use(camera, time - metadata.init_time);
    particle_.Draw(mesh);
    used = &particle_;
  } else if (metadata.is_eraser) {
    // An image without a place on the page counts as no image: mapping positions onto
    // it would divide by zero.
    BackgroundImage* image = nullptr;
    // The pointer stays null when there is no image. Placement alone decides here, not whether the
    // texture has arrived.
    gl_resources_->background_state->GetImage(&image);
    if (image != nullptr && image->HasArea()) {
      textured_eraser_.Use(camera);
      textured_eraser_.Draw(mesh);
      used = &textured_eraser_;
    } else {
      solid_eraser_.Use(camera);
      solid_eraser_.Draw(mesh);
      used = &solid_eraser_;
    }
  } else if (mesh.texture != nullptr) {
    vert_textured_.Use(camera);
    vert_textured_.Draw(mesh);
    used = &vert_textured_;
  } else if (metadata.is_animated) {
    animated_.Use(camera, time - metadata.init_time);
    animated_.Draw(mesh);
    used = &animated_;
  } else {
    vert_colored_.Use(camera);
    vert_colored_.Draw(mesh);
    used = &vert_colored_;
  }
  // Every branch has set `used`, and afterwards no program is left current.
  used->Unuse();
}

void MeshRenderer::DrawPacked(const Camera& camera, const OptimizedMesh& mesh) {
  // Runs before any GL state is touched.
  mesh.DebugCheck();
  packed_.Use(camera, mesh);
  packed_.Draw(mesh);
  packed_.Unuse(mesh);
}

}  // namespace corvane
