/*
 * Keeps what the page background shows and ties an image's lifetime to the texture manager's count
 * of uri users. SetImage adds one use when no image is held, and ClearImage gives it back and
 * evicts the texture once the count reaches zero. SetColor goes through ClearImage as well, so
 * switching to a colour cannot leave a use behind.
 */
#include "engine/rendering/gl_managers/background_state.h"

#include "engine/rendering/gl_managers/texture_manager.h"
#include "engine/util/dbg/log.h"

namespace corvane {

BackgroundImage::BackgroundImage(const TextureInfo& info, const rect& bounds) : bounds_(bounds) {
  mesh_.texture = std::make_unique<TextureInfo>(info);
}

glm::mat4 BackgroundImage::WorldToTexture() const {
  return RectToRectTransform(bounds_, rect(0, 0, 1, 1), true);
}

void BackgroundState::SetImage(TextureManager& manager, const TextureInfo& info,
                               const rect& bounds) {
  if (image_ != nullptr && image_->TextureHandle().uri != info.uri) ClearImage(manager);
  // The background holds one use of its uri for as long as it shows it.
  if (image_ == nullptr) manager.AddUriUser(info.uri);
  // Built anew even for the same uri, which is what resets the filter. Pointers from an earlier
  // GetImage dangle after this.
  image_ = std::make_unique<BackgroundImage>(info, bounds);
}

void BackgroundState::SetColor(TextureManager& manager, const glm::vec4& color) {
  ClearImage(manager);
  color_ = color;
}

void BackgroundState::ClearImage(TextureManager& manager) {
  if (image_ == nullptr) return;
  // A reference into image_, so the reset has to come last.
  const std::string& uri = image_->TextureHandle().uri;
  const int users_left = manager.RemoveUriUser(uri);
  if (users_left == 0) {
    manager.Evict(image_->TextureHandle());
  } else {
    // Elements still show this image; evicting it would blank them for good.
    SLOG(kLogGLResources, "Keeping texture %s, still used %d times", uri.c_str(), users_left);
  }
  image_.reset();
}

bool BackgroundState::IsImageLoaded(TextureManager& manager) const {
  return image_ != nullptr && manager.HasTexture(image_->TextureHandle());
}

bool BackgroundState::GetImage(BackgroundImage** out) const {
  *out = image_.get();
  return image_ != nullptr;
}

}  // namespace corvane
