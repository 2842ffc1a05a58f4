#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_TEXTURE_MANAGER_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_TEXTURE_MANAGER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/rendering/baseGL/client_bitmap.h"
#include "engine/rendering/baseGL/texture.h"
#include "engine/rendering/baseGL/texture_params.h"
#include "engine/rendering/gl_managers/texture_info.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/types/event_dispatch.h"
#include "orel/base/referentptr.h"
#include "orel/gfx/graphicsmanager.h"

namespace corvane {

class IPlatform;

using TextureId = uint32_t;
constexpr TextureId kInvalidTextureId = 0xFFFFFFFFu;

// Told when a texture was added or replaced, and when one was removed.
class TextureListener : public EventListener<TextureListener> {
 public:
  ~TextureListener() override = default;
  virtual void OnTextureLoaded(const TextureInfo& info) = 0;
  virtual void OnTextureEvicted(const TextureInfo& info) = 0;
};

// Owns the textures made from images the page supplies, named by uri. Drawing that
// misses a texture queues its uri; at frame end each queued uri is requested from the
// host once, until it is delivered or evicted. GL thread only.
class TextureManager : public FrameStateListener {
 public:
  TextureManager(orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager,
                 std::shared_ptr<IPlatform> platform, std::shared_ptr<FrameState> frame_state);
  ~TextureManager() override;
  TextureManager(const TextureManager&) = delete;
  TextureManager& operator=(const TextureManager&) = delete;

  // Creates or replaces the texture of `uri`. A uri keeps its id when added again. A
  // bitmap that cannot be a texture (bad size, format or buffer length) is refused
  // with an error log and changes nothing; an upload that fails is not kept. Both
  // return the uri with id -1.
  TextureInfo AddImageData(const std::string& uri, const ClientBitmap& bitmap,
                           const TextureParams& params);
  // True and the texture when it is loaded; otherwise false and the uri is queued.
  bool GetTexture(TextureInfo& info, Texture** out);
  // Binds the texture on `unit` (GL_TEXTURE0 + n) when loaded; otherwise false and the
  // uri is queued.
  bool Bind(TextureInfo& info, GLenum unit);
  // Removes the texture; false with a warning when it is not held.
  bool Evict(TextureInfo& info);
  bool HasTexture(const TextureInfo& info) const;
  // Counts the users of a uri (each element showing it, the background image). A
  // user that lets go of a uri evicts it only when it was the last one.
  void AddUriUser(const std::string& uri);
  // The users left; 0 also for a uri that had none.
  int RemoveUriUser(const std::string& uri);
  int UriUserCount(const std::string& uri) const;
  void AddListener(TextureListener* listener);
  // A listener also leaves by itself when destroyed.
  void RemoveListener(TextureListener* listener);

  void OnFrameEnd() override;
  virtual std::unique_ptr<Texture> CreateTexture();

 private:
  bool ResolveTextureId(TextureInfo& info) const;
  bool FindTexture(TextureInfo& info, Texture** out) const;
  void RequestTexture(const std::string& uri);
  bool IsRequestPending(const std::string& uri) const;

  TextureId next_texture_id_ = 1;
  orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager_;
  std::shared_ptr<IPlatform> platform_;
  std::shared_ptr<EventDispatch<TextureListener>> listeners_;
  std::unordered_map<std::string, TextureId> uri_to_id_;
  std::unordered_map<TextureId, std::unique_ptr<Texture>> textures_;
  std::unordered_set<std::string> uris_to_request_;
  std::unordered_set<std::string> requested_uris_;
  std::unordered_map<std::string, int> uri_users_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_TEXTURE_MANAGER_H_
