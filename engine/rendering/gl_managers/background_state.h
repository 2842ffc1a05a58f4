#ifndef CORVANE_ENGINE_RENDERING_GL_MANAGERS_BACKGROUND_STATE_H_
#define CORVANE_ENGINE_RENDERING_GL_MANAGERS_BACKGROUND_STATE_H_

#include <cstdint>
#include <memory>

#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/rendering/gl_managers/texture_info.h"
#include "glm/glm.hpp"

namespace corvane {

class TextureManager;

// The seven image filters of the background image.
enum TextureFilter : int32_t {
  kFilterPlain = 0,
  kFilterBlackWhite = 1,
  kFilterSepia = 2,
  kFilterNightvision = 3,
  kFilterBurn = 4,
  kFilterMimas = 5,
  kFilterSaturate = 6,
};

// An image placed on a world rectangle, shown through a filter.
class BackgroundImage {
 public:
  BackgroundImage(const TextureInfo& info, const rect& bounds);

  const rect& Bounds() const { return bounds_; }
  void SetBounds(const rect& bounds) { bounds_ = bounds; }
  bool HasArea() const { return bounds_.Area() > 0; }
  // The texture manager may cache the resolved id in it.
  TextureInfo& TextureHandle() { return *mesh_.texture; }
  TextureFilter Filter() const { return filter_; }
  void SetFilter(TextureFilter filter) { filter_ = filter; }
  // Maps the bounds onto the unit square, y flipped: the top edge goes to v = 0.
  glm::mat4 WorldToTexture() const;

 private:
  rect bounds_;
  Mesh mesh_;  // No vertices; carries the texture reference.
  TextureFilter filter_ = kFilterPlain;
};

// The page background: a solid colour, or an image.
class BackgroundState {
 public:
  static constexpr glm::vec4 kDefaultBackgroundColor{0.98f, 0.98f, 0.98f, 1.0f};

  BackgroundState() = default;

  // Shows an image; the background counts as one user of the uri (TextureManager).
  // An image of another uri is let go first. The filter goes back to plain.
  void SetImage(TextureManager& manager, const TextureInfo& info, const rect& bounds);
  // Shows a plain colour; any image is let go.
  void SetColor(TextureManager& manager, const glm::vec4& color);
  // Lets go of the image; its texture is evicted unless elements still use the uri.
  void ClearImage(TextureManager& manager);
  bool HasImage() const { return image_ != nullptr; }
  bool IsImageLoaded(TextureManager& manager) const;
  bool GetImage(BackgroundImage** out) const;
  const glm::vec4& Color() const { return color_; }

 private:
  std::unique_ptr<BackgroundImage> image_;
  glm::vec4 color_ = kDefaultBackgroundColor;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_GL_MANAGERS_BACKGROUND_STATE_H_
