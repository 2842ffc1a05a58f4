#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_EMBEDDED_SHADER_SOURCE_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_EMBEDDED_SHADER_SOURCE_H_

#include <cstdint>

namespace corvane {

// One GLSL text compiled into the program. The table is generated at build time from
// the files under engine/rendering/shaders/glsl by tools/embed_shaders.py.
struct EmbeddedShaderSource {
  const char* name;  // e.g. "MeshShaders/VertColored.vert"
  const char* data;  // The NUL-terminated text.
  uint32_t size;     // Bytes of the text without the NUL.
  uint8_t md5[16];   // Digest of the text.
};

// The first record of the table: records sorted by name in byte order, ended by a
// record whose fields are all zero.
const EmbeddedShaderSource* GetEmbeddedShaderTable();

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_EMBEDDED_SHADER_SOURCE_H_
