#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_TEXTURE_INFO_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_TEXTURE_INFO_H_

#include <string>
#include <utility>

namespace corvane {

// The texture a mesh refers to: the uri it is registered under and its texture id,
// -1 while the texture is not resolved.
struct TextureInfo {
  std::string uri;
  int texture_id = -1;

  TextureInfo() = default;
  explicit TextureInfo(std::string texture_uri) : uri(std::move(texture_uri)) {}
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_TEXTURE_INFO_H_
