#ifndef CORVANE_ENGINE_RENDERING_BASEGL_RECT_MESH_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_RECT_MESH_H_

#include <string>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/primitives/rect.h"
#include "glm/glm.hpp"

namespace corvane {

// Builders that fill a mesh with one rectangle of two triangles: vertices left-bottom,
// right-bottom, right-top, left-top; indices 0, 1, 3, 1, 2, 3. Only the vertex and
// index lists change (MakeTexturedRectMesh also sets the texture): object matrix,
// metadata and GPU buffers stay, so a caller reusing a mesh with buffers refreshes
// them itself. GL-free.

// Every vertex gets `color` and the texture coordinate (uv_transform * (x, y, 0, 1)).xy.
void MakeRectMesh(Mesh* mesh, const rect& r, const glm::vec4& color,
                  const glm::mat4& uv_transform);
void MakeWhiteRectMesh(Mesh* mesh, const rect& r, const glm::mat4& uv_transform);
// Texture coordinates all (0, 0).
void MakeColoredRectMesh(Mesh* mesh, const rect& r, const glm::vec4& color);
// White, texture coordinates all (0, 0).
void MakePlainRectMesh(Mesh* mesh, const rect& r);
// White; the whole texture of `uri` covers `texture_rect`, its first row at the top:
// u = (x - left) / width, v = (top - y) / height, so the corners of `texture_rect` get
// exactly 0 and 1. The mesh's texture becomes `uri`, unresolved.
void MakeTexturedRectMesh(Mesh* mesh, const rect& r, const rect& texture_rect,
                          const std::string& uri);

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_RECT_MESH_H_
