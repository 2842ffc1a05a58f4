/*
 * Stores textures by numeric id, with a second map from uri to id, and turns lookups that miss
 * into requests to the host. A miss puts the uri in a queue; OnFrameEnd marks the queued uris as
 * requested and passes them to the platform. AddImageData and Evict take a uri out of both sets,
 * so a later miss can ask for it again. Listeners are told after the maps have changed, so what
 * they look up matches what they are told.
 */
#include "engine/rendering/gl_managers/texture_manager.h"

#include <utility>
#include <vector>

#include "engine/public/host/iplatform.h"
#include "engine/util/dbg/log.h"

namespace corvane {

namespace {
// The two casts carry "unresolved" across the types: -1 becomes 0xFFFFFFFF, which is
// kInvalidTextureId, and SetId turns it back into -1.
TextureId IdOf(const TextureInfo& info) { return static_cast<TextureId>(info.texture_id); }
void SetId(TextureInfo& info, TextureId id) { info.texture_id = static_cast<int>(id); }
}  // namespace

TextureManager::TextureManager(
    orel::base::ReferentPtr<orel::gfx::GraphicsManager> graphics_manager,
    std::shared_ptr<IPlatform> platform, std::shared_ptr<FrameState> frame_state)
    : graphics_manager_(std::move(graphics_manager)),
      platform_(std::move(platform)),
      listeners_(std::make_shared<EventDispatch<TextureListener>>()) {
  if (frame_state != nullptr) frame_state->AddListener(this);
}

TextureManager::~TextureManager() = default;

// Tries the id first and falls back to the uri, writing the id found into info. An info holding id
// 1 for a uri that was evicted and came back as 3 is thus corrected to 3. When both fail, info is
// reset to -1.
bool TextureManager::ResolveTextureId(TextureInfo& info) const {
  if (textures_.count(IdOf(info)) != 0) return true;
  auto it = uri_to_id_.find(info.uri);
  if (it != uri_to_id_.end()) {
    SetId(info, it->second);
    return true;
  }
  SetId(info, kInvalidTextureId);
  return false;
}

// Leaves out untouched on a miss. The manager keeps ownership, so the pointer is good until the
// texture is replaced or evicted.
bool TextureManager::FindTexture(TextureInfo& info, Texture** out) const {
  if (!ResolveTextureId(info)) return false;
  *out = textures_.at(IdOf(info)).get();
  return true;
}

bool TextureManager::IsRequestPending(const std::string& uri) const {
  return uris_to_request_.count(uri) != 0 || requested_uris_.count(uri) != 0;
}

void TextureManager::RequestTexture(const std::string& uri) {
  if (uri_to_id_.count(uri) != 0 || IsRequestPending(uri)) return;
  uris_to_request_.insert(uri);
}

bool TextureManager::GetTexture(TextureInfo& info, Texture** out) {
  const bool found = FindTexture(info, out);
  if (!found) RequestTexture(info.uri);
  return found;
}

bool TextureManager::Bind(TextureInfo& info, GLenum unit) {
  Texture* texture = nullptr;
  if (!GetTexture(info, &texture)) {
    SLOG(kLogRendering, "Texture %s isn't ready yet.", info.uri.c_str());
    return false;
  }
  SLOG(kLogGLResources, "Binding texture uri: %s, TextureId: %u, At location: %u, GL Texture Handle %u",
       info.uri.c_str(), IdOf(info), unit, texture->handle());
  texture->Bind(unit);
  return true;
}

TextureInfo TextureManager::AddImageData(const std::string& uri, const ClientBitmap& bitmap,
                                         const TextureParams& params) {
  TextureInfo result(uri);
  GLint max_size = 0;
  graphics_manager_->GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  // Checked before any map is touched: after a refusal the old texture still draws and a pending
  // request stays pending.
  const std::string problem = CheckClientBitmap(bitmap, max_size);
  if (!problem.empty()) {
    SLOG(kLogError, "Refusing image data for uri %s: %s", uri.c_str(), problem.c_str());
    return result;
  }

  TextureId id;
  bool replaced = false;
  auto known = uri_to_id_.find(uri);
  if (known != uri_to_id_.end()) {
    id = known->second;
    textures_.erase(id);  // Its GL texture goes before the new one is made.
    replaced = true;
  } else {
    // The number is used up even if the upload fails below, so ids can have gaps.
    id = next_texture_id_++;
  }
  // Done before the upload, so that a uri whose upload fails can be queued again by the next draw.
  requested_uris_.erase(uri);
  uris_to_request_.erase(uri);

  std::unique_ptr<Texture> texture = CreateTexture();
  if (!texture->LoadFromBitmap(bitmap, params)) {
    SLOG(kLogError, "Could not upload image data for uri %s", uri.c_str());
    if (replaced) {
      // The old texture is already gone. A uri left mapped to its id would resolve successfully
      // and then make the at() in FindTexture throw.
      uri_to_id_.erase(uri);
      TextureInfo gone(uri);
      SetId(gone, id);
      listeners_->Send(&TextureListener::OnTextureEvicted, gone);
    }
    return result;
  }
  textures_[id] = std::move(texture);
  uri_to_id_[uri] = id;
  SetId(result, id);
  listeners_->Send(&TextureListener::OnTextureLoaded, result);
  return result;
}

bool TextureManager::Evict(TextureInfo& info) {
  // Dropped even when no texture is held, so evicting a uri that is still awaited cancels its
  // request.
  uris_to_request_.erase(info.uri);
  requested_uris_.erase(info.uri);
  if (!ResolveTextureId(info)) {
    SLOG(kLogWarning, "Attempt to evict texture handle that I don't possess.");
    return false;
  }
  uri_to_id_.erase(info.uri);
  // Uses the id resolved above. Info keeps it after the removal, so listeners learn which id went.
  textures_.erase(IdOf(info));
  listeners_->Send(&TextureListener::OnTextureEvicted, info);
  return true;
}

bool TextureManager::HasTexture(const TextureInfo& info) const {
  return textures_.count(IdOf(info)) != 0 || uri_to_id_.count(info.uri) != 0;
}

void TextureManager::AddUriUser(const std::string& uri) { ++uri_users_[uri]; }

// With two users the calls return 1 and then 0, and the entry is erased at 0. Nothing is evicted
// here; that is left to the caller.
int TextureManager::RemoveUriUser(const std::string& uri) {
  auto it = uri_users_.find(uri);
  if (it == uri_users_.end()) return 0;
  const int left = --it->second;
  if (left <= 0) {
    uri_users_.erase(it);
    return 0;
  }
  return left;
}

int TextureManager::UriUserCount(const std::string& uri) const {
  auto it = uri_users_.find(uri);
  return it == uri_users_.end() ? 0 : it->second;
}

void TextureManager::AddListener(TextureListener* listener) {
  listener->RegisterOnDispatch(listeners_);
}

void TextureManager::RemoveListener(TextureListener* listener) {
  listener->UnregisterFrom(listeners_);
}

void TextureManager::OnFrameEnd() {
  if (uris_to_request_.empty()) return;
  // Works on a copy because a host that answers from within RequestImage reaches AddImageData,
  // which erases from the set being walked.
  const std::vector<std::string> uris(uris_to_request_.begin(), uris_to_request_.end());
  for (const std::string& uri : uris) {
    // Marked before the call, so that such an immediate answer can clear the mark again.
    requested_uris_.insert(uri);
    if (platform_ != nullptr) platform_->RequestImage(uri);
  }
  uris_to_request_.clear();
}

std::unique_ptr<Texture> TextureManager::CreateTexture() {
  return std::make_unique<Texture>(graphics_manager_);
}

}  // namespace corvane
