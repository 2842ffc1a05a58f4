#ifndef CORVANE_ENGINE_PROCESSING_MARCHING_SQUARES_H_
#define CORVANE_ENGINE_PROCESSING_MARCHING_SQUARES_H_

#include <cstdint>
#include <vector>

#include "engine/rendering/baseGL/texture.h"
#include "glm/glm.hpp"

namespace corvane {

// Traces the boundaries between inside and outside pixels of an image over the grid of
// pixel corners. Grid point (x, y), 0 <= x <= width, 0 <= y <= height, is the corner
// shared by pixels (x - 1, y - 1), (x, y - 1), (x, y) and (x - 1, y). Rows are drawn
// growing downward: the walk keeps inside pixels on its right, so outer boundaries run
// clockwise and holes anticlockwise in that picture. Inside areas are 4-connected.

// Which pixels are inside: those whose word equals `value` exactly. Positions outside
// the image are outside.
struct PixelMatches {
  uint32_t value;
  const TexturePixels& image;

  bool operator()(int x, int y) const {
    return x >= 0 && y >= 0 && x < image.width && y < image.height &&
           image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                        static_cast<size_t>(x)] == value;
  }
};

enum class Direction : uint8_t {
  Down = 0,   // y + 1
  Right = 1,  // x + 1
  Up = 2,     // y - 1
  Left = 3,   // x - 1
  Unknown = 4,
};

using Boundary = std::vector<glm::ivec2>;

// The longest boundary traced; a longer one is dropped.
constexpr int kMaxBoundarySteps = 75000;

// The four pixels around a grid point as bits: 1 upper left, 2 upper right, 4 lower
// right, 8 lower left.
int CellCode(const PixelMatches& inside, glm::ivec2 p);
// The step that follows `previous` at `p`; Unknown when `p` is on no boundary.
Direction NextDirection(const PixelMatches& inside, glm::ivec2 p, Direction previous);
// The boundary through `start` in walking order (start once, not repeated), or an empty
// list when `start` is on no boundary or the boundary is longer than the limit.
Boundary TraceBoundary(const PixelMatches& inside, glm::ivec2 start);
// Every boundary of the image, each once, in the scan order of its first grid point.
std::vector<Boundary> FindBoundaries(const PixelMatches& inside);

}  // namespace corvane

#endif  // CORVANE_ENGINE_PROCESSING_MARCHING_SQUARES_H_
