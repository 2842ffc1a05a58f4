#ifndef CORVANE_ENGINE_GEOMETRY_SPATIAL_TEXTURE_RTREE_CREATOR_H_
#define CORVANE_ENGINE_GEOMETRY_SPATIAL_TEXTURE_RTREE_CREATOR_H_

#include <memory>
#include <string>

#include "engine/geometry/spatial/spatial_index.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/rendering/baseGL/texture.h"

namespace corvane {
namespace spatial {

class SpatialIndexFactory;

// The largest width or height traced; larger images are reduced first.
constexpr int kMaxTracedSide = 2048;

// The image with every pixel of alpha >= 1 grown by one pixel in all eight directions:
// marked pixels become 0xFF000000, all others 0.
TexturePixels DilateAlpha(const TexturePixels& image);

// An image whose sides exceed kMaxTracedSide reduced by a whole factor k (the smallest
// that fits) so that each pixel covers a k x k block of the original: its word is
// 0xFF000000 when any pixel of the block has alpha >= 1, else 0. Smaller images are
// returned unchanged.
TexturePixels ReduceForTracing(TexturePixels image);

// The index of the visible (alpha >= 1) area of an image `width` x `height` texels,
// traced from `traced` (the image itself or its reduction). Outlines are in texels with
// y flipped (the first row at the top, y = height), tessellated with holes kept empty and
// indexed in the packed space of the textured vertex format over (0, 0)-(width, height).
// Empty when no outline gives a triangle or the tessellation fails.
std::shared_ptr<SpatialIndex> BuildTextureIndex(const TexturePixels& traced, int width,
                                                int height);

// Gives a texture a shape-accurate index: the pixels are read back on the main thread,
// traced and indexed on the worker, and handed to the factory on the main thread.
class TextureRTreeCreator : public Task {
 public:
  // Reads the texture back: call on the GL thread.
  TextureRTreeCreator(std::weak_ptr<SpatialIndexFactory> factory, std::string uri,
                      const Texture& texture);
  // With pixels already read back.
  TextureRTreeCreator(std::weak_ptr<SpatialIndexFactory> factory, std::string uri,
                      TexturePixels image);
  ~TextureRTreeCreator() override;

  void Execute() override;
  void OnPostExecute() override;

 private:
  std::weak_ptr<SpatialIndexFactory> factory_;
  std::string uri_;
  int width_ = 0;   // Of the texture, in texels.
  int height_ = 0;
  TexturePixels image_;  // Reduced to kMaxTracedSide when the texture is larger.
  std::shared_ptr<SpatialIndex> index_;
};

}  // namespace spatial
}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_SPATIAL_TEXTURE_RTREE_CREATOR_H_
