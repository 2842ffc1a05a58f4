#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_TEXTURE_MANAGER_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_TEXTURE_MANAGER_H_

#include "engine/rendering/baseGL/texture.h"
#include "engine/rendering/gl_managers/texture_info.h"
#include "engine/scene/types/event_dispatch.h"

namespace corvane {

// Told when the texture of a uri was loaded or evicted.
class TextureListener : public EventListener<TextureListener> {
 public:
  ~TextureListener() override = default;
  virtual void OnTextureLoaded(const TextureInfo& info) = 0;
  virtual void OnTextureEvicted(const TextureInfo& info) = 0;
};

// The page's textures by uri.
class TextureManager {
 public:
  // True with the loaded texture of the info's uri; otherwise the uri is requested.
  bool GetTexture(TextureInfo& info, Texture** out) {
    (void)info;
    (void)out;
    return false;
  }
  void AddListener(TextureListener* listener) { (void)listener; }
  void RemoveListener(TextureListener* listener) { (void)listener; }
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_TEXTURE_MANAGER_H_
