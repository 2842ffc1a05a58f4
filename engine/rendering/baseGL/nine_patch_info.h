#ifndef CORVANE_ENGINE_RENDERING_BASEGL_NINE_PATCH_INFO_H_
#define CORVANE_ENGINE_RENDERING_BASEGL_NINE_PATCH_INFO_H_

#include <array>
#include <cstdint>
#include <vector>

#include "engine/geometry/primitives/rect.h"
#include "engine/rendering/baseGL/client_bitmap.h"
#include "glm/glm.hpp"

namespace corvane {

// The layout read from a nine-patch image's one-pixel frame: runs of opaque black
// marker pixels on each border line. Fractions are texture coordinates (x to the
// right, y down from the bitmap's top row; pixel centres at (i + 0.5) / size).
struct NinePatchInfo {
  bool valid = false;
  glm::ivec2 size{0, 0};
  std::array<float, 4> stretch_x{};  // From the top row.
  std::array<float, 4> stretch_y{};  // From the left column.
  std::array<float, 4> content_x{};  // From the bottom row.
  std::array<float, 4> content_y{};  // From the right column.
  glm::mat4 texture_to_pixel{1.0f};

  NinePatchInfo() = default;

  // Reads all four sides; not valid (with the reasons logged) when any run is missing.
  static NinePatchInfo FromBitmap(const ClientBitmap& bitmap);
  // Side 0 = left column, 1 = top row, 2 = right column, 3 = bottom row. Finds the first
  // run of markers on the side: [start, end). Records the bitmap size. False when the
  // side has no run, or the run reaches the side's last texel.
  bool FindMarkerRun(const ClientBitmap& bitmap, int side, int32_t* start, int32_t* end);
};

// The nine cells of a nine-patch image, row-major (index 3 * row + column, row 0 at
// the top, column 0 at the left).
class NinePatchGrid {
 public:
  explicit NinePatchGrid(const NinePatchInfo& info);

  // The stretch cell: what the border samples.
  const rect& TextureRect(int row, int column) const { return stretch_rects_[3 * row + column]; }
  // Nine world rects around `target`, `scale` world units per bitmap pixel; the centre
  // entry is the empty rect.
  std::vector<rect> WorldRects(glm::vec2 scale, const rect& target) const;
  // A corner cell outside `anchor`, pulled back over the target by the content inset.
  rect CornerWorldRect(glm::vec2 anchor, int row, int column, glm::vec2 scale) const;

  const NinePatchInfo& info() const { return info_; }
  const rect& ContentRect(int row, int column) const { return content_rects_[3 * row + column]; }
  glm::vec2 Direction(int row, int column) const { return directions_[3 * row + column]; }

 private:
  NinePatchInfo info_;
  std::array<rect, 9> stretch_rects_;
  std::array<rect, 9> content_rects_;
  std::array<glm::vec2, 9> directions_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_RENDERING_BASEGL_NINE_PATCH_INFO_H_
