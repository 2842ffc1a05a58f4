/*
 * Turns the visible area of a texture into a spatial index that follows its outline. Pixels are
 * reduced to a bounded size, grown by one pixel, traced into boundaries, simplified, scaled back
 * to texels, tessellated and packed into an R-tree. The task keeps the original size beside the
 * reduced image, because the scaling needs both. Execute leaves its result in a member that
 * OnPostExecute hands to the factory, so it has to run first.
 */
#include "engine/geometry/spatial/texture_rtree_creator.h"

#include <array>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include "engine/geometry/mesh/vertex.h"
#include "engine/geometry/spatial/rtree.h"
#include "engine/geometry/spatial/spatial_index_factory.h"
#include "engine/geometry/tess/tessellator.h"
#include "engine/processing/marching_squares.h"

namespace corvane {
namespace spatial {
namespace {

namespace bg = boost::geometry;

constexpr uint32_t kMarked = 0xFF000000u;
// Alpha sits in the top byte, so one unsigned comparison tests it: 0x00FFFFFF has colour but alpha
// 0 and falls below this value.
constexpr uint32_t kAlphaOne = 0x01000000u;

// The 3 x 3 neighbourhood, x outer, y inner.
const std::array<glm::ivec2, 9> kNeighbourOffsets = {{{-1, -1}, {-1, 0}, {-1, 1},
                                                      {0, -1}, {0, 0}, {0, 1},
                                                      {1, -1}, {1, 0}, {1, 1}}};

size_t At(int x, int y, int width) {
  // Widened before multiplying, so a large image cannot overflow int.
  return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

bool WellFormed(const TexturePixels& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() ==
             static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
}

}  // namespace

// Growing also joins parts up to two pixels apart: opaque pixels at x = 1 and x = 4 become 0-2 and
// 3-5, which touch. A malformed image gives an empty one.
TexturePixels DilateAlpha(const TexturePixels& image) {
  TexturePixels out;
  if (!WellFormed(image)) return out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.assign(image.pixels.size(), 0u);
  // Row by row: the result does not depend on the order, and rows are contiguous.
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      for (const glm::ivec2& d : kNeighbourOffsets) {
        const int nx = x + d.x, ny = y + d.y;
        if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
        if (image.pixels[At(nx, ny, image.width)] >= kAlphaOne) {
          // Written to a separate image, since marks made in place would be grown again by later
          // pixels.
          out.pixels[At(x, y, image.width)] = kMarked;
          break;
        }
      }
    }
  }
  return out;
}

TexturePixels ReduceForTracing(TexturePixels image) {
  if (!WellFormed(image)) return image;
  if (image.width <= kMaxTracedSide && image.height <= kMaxTracedSide) return image;
  const int side = std::max(image.width, image.height);
  // Rounded up: a side of 6000 gives (6000 + 2047) / 2048 = 3, so 6000 x 6 becomes 2000 x 2.
  const int k = (side + kMaxTracedSide - 1) / kMaxTracedSide;
  TexturePixels out;
  out.width = (image.width + k - 1) / k;
  out.height = (image.height + k - 1) / k;
  out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0u);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.pixels[At(x, y, image.width)] >= kAlphaOne) {
        // Cells start at 0 and are only ever set, so one visible pixel marks its whole block.
        out.pixels[At(x / k, y / k, out.width)] = kMarked;
      }
    }
  }
  return out;
}

std::shared_ptr<SpatialIndex> BuildTextureIndex(const TexturePixels& traced, int width,
                                                int height) {
  const TexturePixels dilated = DilateAlpha(traced);
  const std::vector<Boundary> boundaries = FindBoundaries(PixelMatches{kMarked, dilated});

  // Traced grid points to texels of the texture, y flipped.
  const float sx = traced.width > 0 ? static_cast<float>(width) / traced.width : 1.0f;
  // Divided by the real reduced size, not by k: 5000 reduces to 1667, and the scale of about
  // 2.9994 still puts the last grid line on the texture's edge.
  const float sy = traced.height > 0 ? static_cast<float>(height) / traced.height : 1.0f;
  using IntPoint = bg::model::d2::point_xy<int>;
  std::vector<std::vector<vertex>> contours(boundaries.size());
  for (size_t i = 0; i < boundaries.size(); ++i) {
    bg::model::linestring<IntPoint> closed, simplified;
    closed.reserve(boundaries[i].size() + 1);
    for (const glm::ivec2& p : boundaries[i]) closed.emplace_back(p.x, p.y);
    // Simplification keeps both ends of a line, so the ring is closed to let its last side be
    // simplified too. Each boundary needs at least one point here.
    closed.push_back(closed.front());
    if (closed.size() <= 2) {
      simplified = closed;
    } else {
      // The tolerance is in traced pixels, so it grows with the reduction: about three texels when
      // k is 3.
      bg::simplify(closed, simplified, 1.0);
    }
    simplified.pop_back();  // The repeated start point.
    for (const IntPoint& p : simplified) {
      vertex v;
      v.position = glm::vec2(static_cast<float>(p.x()) * sx,
                             static_cast<float>(traced.height - p.y()) * sy);
      contours[i].push_back(v);
    }
  }

  Tessellator tessellator;
  if (!tessellator.Tessellate(contours)) return nullptr;
  const Mesh& mesh = tessellator.mesh();
  // Outlines that simplify to fewer than three points leave no triangle; there is
  // nothing to index then.
  if (mesh.idx.empty() || mesh.verts.empty()) return nullptr;
  const rect bounds(0, 0, static_cast<float>(width), static_cast<float>(height));
  const OptimizedMesh packed(Textured, mesh, bounds);
  return std::make_shared<RTree>(packed);
}

TextureRTreeCreator::TextureRTreeCreator(std::weak_ptr<SpatialIndexFactory> factory,
                                         std::string uri, const Texture& texture)
    : factory_(std::move(factory)), uri_(std::move(uri)) {
  TexturePixels pixels;
  texture.ReadPixels(&pixels);
  width_ = pixels.width;
  height_ = pixels.height;
  // Reduced at once, so that the full copy of a large texture is not kept.
  image_ = ReduceForTracing(std::move(pixels));
}

// Members are initialised in declaration order, and the sizes are declared before image_, so they
// are read before the image is moved from.
TextureRTreeCreator::TextureRTreeCreator(std::weak_ptr<SpatialIndexFactory> factory,
                                         std::string uri, TexturePixels image)
    : factory_(std::move(factory)),
      uri_(std::move(uri)),
      width_(image.width),
      height_(image.height),
      image_(ReduceForTracing(std::move(image))) {}

TextureRTreeCreator::~TextureRTreeCreator() = default;

void TextureRTreeCreator::Execute() {
  // Only saves work: the factory may still go away later, so OnPostExecute checks again.
  if (factory_.expired()) return;
  index_ = BuildTextureIndex(image_, width_, height_);
}

void TextureRTreeCreator::OnPostExecute() {
  std::shared_ptr<SpatialIndexFactory> factory = factory_.lock();
  if (!factory) return;
  // The index may be null here, when no outline gave a triangle or the tessellation failed.
  factory->SetTextureIndex(uri_, index_);
}

}  // namespace spatial
}  // namespace corvane
