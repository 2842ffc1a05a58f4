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
  const glm::mat4 to_unit = RectToRectTransform(texture_rect, rect(0, 0, 1, 1), true);
  MakeRectMesh(mesh, r, glm::vec4(1, 1, 1, 1), to_unit);
  mesh->texture = std::make_unique<TextureInfo>(uri);
}

}  // namespace corvane
