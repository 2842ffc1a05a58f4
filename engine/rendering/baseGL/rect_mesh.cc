#include "engine/rendering/baseGL/rect_mesh.h"

#include <memory>

namespace corvane {

void MakeRectMesh(Mesh* mesh, const rect& r, const glm::vec4& color,
                  const glm::mat4& uv_transform) {
  mesh->verts.clear();
  mesh->idx.clear();
  mesh->verts.resize(4);
  const glm::vec2 corners[4] = {r.Leftbottom(), r.Rightbottom(), r.Righttop(), r.Lefttop()};
  for (int i = 0; i < 4; ++i) {
    vertex& v = mesh->verts[i];
    v.position = corners[i];
    v.color = color;
    const glm::vec4 uv = uv_transform * glm::vec4(corners[i], 0, 1);
    v.texture_coords = glm::vec2(uv.x, uv.y);
  }
  mesh->idx = {0, 1, 3, 1, 2, 3};
}

void MakeWhiteRectMesh(Mesh* mesh, const rect& r, const glm::mat4& uv_transform) {
  MakeRectMesh(mesh, r, glm::vec4(1, 1, 1, 1), uv_transform);
}

void MakeColoredRectMesh(Mesh* mesh, const rect& r, const glm::vec4& color) {
  MakeRectMesh(mesh, r, color, glm::mat4(0.0f));
}

void MakePlainRectMesh(Mesh* mesh, const rect& r) {
  MakeRectMesh(mesh, r, glm::vec4(1, 1, 1, 1), glm::mat4(0.0f));
}

void MakeTexturedRectMesh(Mesh* mesh, const rect& r, const rect& texture_rect,
                          const std::string& uri) {
  MakeRectMesh(mesh, r, glm::vec4(1, 1, 1, 1), glm::mat4(0.0f));
  // Each coordinate is one difference over one extent, so a corner of the texture
  // rectangle maps to exactly 0 or 1: a matrix product rounds several times and can land
  // a hair outside [0, 1], where the mesh can no longer be stored.
  const float width = texture_rect.Right() - texture_rect.Left();
  const float height = texture_rect.Top() - texture_rect.Bottom();
  for (vertex& v : mesh->verts) {
    v.texture_coords = glm::vec2((v.position.x - texture_rect.Left()) / width,
                                 (texture_rect.Top() - v.position.y) / height);
  }
  mesh->texture = std::make_unique<TextureInfo>(uri);
}

}  // namespace corvane
