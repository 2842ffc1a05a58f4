/*
 * Turns a textured quad into a mesh and draws it with the shader its effect calls for. The
 * constructor loads one shader for each filter number and one for each of the three other effects,
 * so Draw loads nothing. Draw first fills quad_mesh_, then uploads it, sets the blending, binds
 * the texture and runs the chosen shader. quad_mesh_ is shared by all draws and refilled by each
 * one.
 */
#include "engine/rendering/baseGL/textured_quad_renderer.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/rendering/baseGL/rect_mesh.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "glm/gtc/matrix_transform.hpp"

namespace corvane {

namespace {

// Filters are numbered 0 to 6 and these numbers are the keys of filter_shaders_. A filter numbered
// 7 would get no shader of its own and Draw would fall back to filter 0.
constexpr int kFilterCount = 7;
const glm::vec4 kWhite(1, 1, 1, 1);

}  // namespace

void MakeQuadMesh(const TexturedQuad& quad, Mesh& mesh, const glm::vec4& color, bool flip_y) {
  const rect& tr = quad.texture_rect;
  // The matrix applies to a point in the reverse of the order written: centre to the origin, flip,
  // scale, shift by a half. With a texture_rect of (0, 0)-(64, 64), the point (64, 16) becomes
  // (32, -16), then (0.5, -0.25), then (1, 0.25); with flip_y its v is 0.75. Width and height are
  // divisors and must not be zero.
  glm::mat4 uv = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0));
  uv = glm::scale(uv, glm::vec3(1.0f / std::abs(tr.Width()), 1.0f / std::abs(tr.Height()), 1));
  if (flip_y) uv = glm::scale(uv, glm::vec3(1, -1, 1));
  uv = glm::translate(uv, glm::vec3(-tr.Center(), 0));
  MakeRectMesh(&mesh, quad.dest, color, uv);
  for (vertex& v : mesh.verts) {
    // z and w are dropped without a division by w, so the transform has to be affine.
    const glm::vec4 p = quad.transform * glm::vec4(v.position, 0, 1);
    v.position = glm::vec2(p.x, p.y);
  }
}

TexturedQuadRenderer::TexturedQuadRenderer(std::shared_ptr<GLResourceManager> gl_resources)
    : gl_resources_(gl_resources),
      tint_shader_(gl_resources),
      mask_shader_(gl_resources),
      blur_shader_(gl_resources) {
  for (int f = 0; f < kFilterCount; ++f) {
    auto shader = std::make_unique<TexturedShader>(
        gl_resources, TextureFilterFragmentShader(static_cast<TextureFilter>(f)));
    shader->Load();
    filter_shaders_[f] = std::move(shader);
  }
  tint_shader_.Load();
  blur_shader_.Load();
  mask_shader_.Load();
}

void TexturedQuadRenderer::Draw(const Camera& camera, Texture& texture,
                                const TexturedQuadEffect& effect, const TexturedQuad& quad,
                                bool flip_y) {
  Shader* shader = nullptr;
  enum { kFilter, kMask, kTint, kBlur } kind = kFilter;
  if (const TextureFilter* filter = std::get_if<TextureFilter>(&effect)) {
    auto it = filter_shaders_.find(static_cast<int>(*filter));
    // Any value outside the seven filters draws plain.
    if (it == filter_shaders_.end()) it = filter_shaders_.find(0);
    shader = it->second.get();
    MakeQuadMesh(quad, quad_mesh_, kWhite, flip_y);
  } else if (const MaskToBgEffect* mask = std::get_if<MaskToBgEffect>(&effect)) {
    // The background colour is read at each draw, so a change shows the next time the mask is
    // drawn.
    const glm::vec4 color =
        mask->use_background_color ? gl_resources_->background_state->Color() : mask->color;
    MakeQuadMesh(quad, quad_mesh_, color, flip_y);
    shader = &mask_shader_;
    kind = kMask;
  } else if (const ColorTintEffect* tint = std::get_if<ColorTintEffect>(&effect)) {
    MakeQuadMesh(quad, quad_mesh_, tint->color, flip_y);
    shader = &tint_shader_;
    kind = kTint;
  } else {
    // The blur needs two sets of texture coordinates for each corner. Placing the moved rectangle
    // in from_quad gives the starting ones: a texture_rect 64 wide moved by 32 has u from 0.5 to
    // 1.5, while the still quad has 0 to 1.
    const MotionBlurEffect& blur = std::get<MotionBlurEffect>(effect);
    TexturedQuad from_quad;
    from_quad.dest = quad.texture_rect.Transform(blur.transform);
    from_quad.texture_rect = quad.texture_rect;
    Mesh from_mesh;
    MakeQuadMesh(from_quad, from_mesh, kWhite, flip_y);
    TexturedQuad to_quad;
    to_quad.dest = quad.texture_rect;
    to_quad.texture_rect = quad.texture_rect;
    MakeQuadMesh(to_quad, quad_mesh_, kWhite, flip_y);
    // Both meshes come from MakeQuadMesh, so vertices with the same index are the same corner.
    for (size_t i = 0; i < quad_mesh_.verts.size(); ++i) {
      quad_mesh_.verts[i].texture_coords_from = from_mesh.verts[i].texture_coords;
    }
    shader = &blur_shader_;
    kind = kBlur;
  }

  // The upload has to follow the branches above, since the blur fills in texture_coords_from after
  // its mesh is made.
  gl_resources_->mesh_vbo_provider->ReplaceVBO(&quad_mesh_, GL_DYNAMIC_DRAW);
  // A source factor of GL_ONE takes the shader's colour as already multiplied by its alpha.
  gl_resources_->graphics_manager->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  texture.Bind(GL_TEXTURE0);
  switch (kind) {
    case kFilter: {
      auto* s = static_cast<TexturedShader*>(shader);
      s->Use(camera);
      s->Draw(quad_mesh_);
      break;
    }
    case kMask:
      mask_shader_.Use(camera);
      mask_shader_.Draw(quad_mesh_);
      break;
    case kTint:
      tint_shader_.Use(camera);
      tint_shader_.Draw(quad_mesh_);
      break;
    case kBlur:
      blur_shader_.Use(camera);
      blur_shader_.Draw(quad_mesh_);
      break;
  }
  shader->Unuse();
}

}  // namespace corvane
