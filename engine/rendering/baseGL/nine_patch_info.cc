/*
 * Reads the marker runs on a nine-patch bitmap's four border lines, turns them into texture stops,
 * then builds cells and world rectangles from those. FromBitmap calls FindMarkerRun for each side
 * and Stops converts each run. NinePatchGrid builds its cells from neighbouring stops; WorldRects
 * places the corners, then spans the edges between them. Check valid before building a grid:
 * otherwise the stops are zero and the cells have no size.
 */
#include "engine/rendering/baseGL/nine_patch_info.h"

#include <algorithm>

#include "engine/util/dbg/log.h"

namespace corvane {

namespace {

// Red is in the top byte and alpha in the lowest, so 0x000000FF is the only value that passes.
bool IsMarker(uint32_t rgba) {
  // Opaque black only: every channel compared after conversion to [0, 1].
  const float r = static_cast<float>((rgba >> 24) & 0xFF) / 255.0f;
  const float g = static_cast<float>((rgba >> 16) & 0xFF) / 255.0f;
  const float b = static_cast<float>((rgba >> 8) & 0xFF) / 255.0f;
  const float a = static_cast<float>(rgba & 0xFF) / 255.0f;
  return r == 0.0f && g == 0.0f && b == 0.0f && a == 1.0f;
}

float Fraction(double numerator, double denominator) {
  return static_cast<float>(numerator / denominator);
}

// The outer stops are the centres of texels 1 and n - 2, just inside the frame. As end is
// exclusive, the third stop is the centre of the first texel after the run: [3, 6) with n = 10
// gives 0.15, 0.35, 0.65, 0.85.
std::array<float, 4> Stops(int32_t start, int32_t end, int32_t n) {
  return {Fraction(1.5, n), Fraction(start + 0.5, n), Fraction(end + 0.5, n),
          Fraction(n - 1.5, n)};
}

}  // namespace

bool NinePatchInfo::FindMarkerRun(const ClientBitmap& bitmap, int side, int32_t* start,
                                  int32_t* end) {
  const ImageSize px = bitmap.sizeInPx();
  // Set before the checks, so a failed read still reports the bitmap's size.
  size = glm::ivec2(px.width, px.height);
  *start = 0;
  *end = 0;
  if (px.width <= 0 || px.height <= 0 || !HasTexelSize(bitmap.format()) ||
      bitmap.pixelData() == nullptr) {
    return false;
  }
  const size_t texel_bytes = bitmap.bytesPerTexel();
  const int64_t claimed = static_cast<int64_t>(px.width) * px.height *
                          static_cast<int64_t>(texel_bytes);
  // Never read past what the host really holds.
  const int64_t limit = std::min<int64_t>(claimed, static_cast<int64_t>(bitmap.pixelDataSize()));
  const uint8_t* data = static_cast<const uint8_t*>(bitmap.pixelData());
  const uint8_t* data_end = data + limit;
  const bool vertical = side == 0 || side == 2;
  const int32_t n = vertical ? px.height : px.width;
  bool found_start = false;
  bool found_end = false;
  for (int32_t i = 0; i < n; ++i) {
    int64_t x = 0, y = 0;
    switch (side) {
      case 0: x = 0, y = i; break;
      case 1: x = i, y = 0; break;
      case 2: x = px.width - 1, y = i; break;
      default: x = i, y = px.height - 1; break;
    }
    const int64_t offset = (y * px.width + x) * static_cast<int64_t>(texel_bytes);
    // An offset equal to limit still goes to ExpandToRGBA8888, which is given data_end: a 10 x 10
    // RGBA bitmap holding 40 bytes fails there at row 1 of the left column.
    if (offset < 0 || offset > limit) return false;
    uint32_t rgba = 0;
    if (!ExpandToRGBA8888(bitmap.format(), data + offset, data_end, &rgba)) {
      SLOG(kLogError, "could not interpret png data. (bad format?)");
      return false;
    }
    const bool marker = IsMarker(rgba);
    if (!found_start) {
      if (marker) {
        found_start = true;
        *start = i;
      }
    } else if (!marker) {
      found_end = true;
      *end = i;
      break;
    }
  }
  // A run touching the last texel leaves found_end false, so it is refused like a missing one and
  // both outputs return to zero.
  if (found_start && found_end) return true;
  *start = 0;
  *end = 0;
  SLOG(kLogError, "could not interpret (%s) as a nine patch!", bitmap.ToString().c_str());
  return false;
}

NinePatchInfo NinePatchInfo::FromBitmap(const ClientBitmap& bitmap) {
  NinePatchInfo info;
  const ImageSize px = bitmap.sizeInPx();
  if (px.width <= 0 || px.height <= 0 || !HasTexelSize(bitmap.format()) ||
      bitmap.bytesPerTexel() == 0 || bitmap.pixelData() == nullptr) {
    SLOG(kLogError, "could not interpret (%s) as a nine patch!", bitmap.ToString().c_str());
    return info;
  }
  int32_t starts[4] = {0, 0, 0, 0};
  int32_t ends[4] = {0, 0, 0, 0};
  bool ok = true;
  for (int side = 0; side < 4; ++side) {
    // The call stands left of && so the remaining sides are still scanned, and can log, after one
    // has failed.
    ok = info.FindMarkerRun(bitmap, side, &starts[side], &ends[side]) && ok;
  }
  if (!ok) return info;
  const int32_t w = px.width;
  const int32_t h = px.height;
  info.stretch_x = Stops(starts[1], ends[1], w);
  info.stretch_y = Stops(starts[0], ends[0], h);
  info.content_x = Stops(starts[3], ends[3], w);
  info.content_y = Stops(starts[2], ends[2], h);
  // Pairing the inner stops with the run's indexes gives pixel = u * size - 0.5: with w = 10, 0.35
  // maps to 3 and 0.65 to 6.
  const rect texture_rect(info.stretch_x[1], info.stretch_y[1], info.stretch_x[2],
                          info.stretch_y[2]);
  const rect pixel_rect(static_cast<float>(starts[1]), static_cast<float>(starts[0]),
                        static_cast<float>(ends[1]), static_cast<float>(ends[0]));
  info.texture_to_pixel = RectToRectTransform(texture_rect, pixel_rect);
  info.valid = true;
  return info;
}

NinePatchGrid::NinePatchGrid(const NinePatchInfo& info) : info_(info) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const int i = 3 * r + c;
      stretch_rects_[i] = rect(info.stretch_x[c], info.stretch_y[r], info.stretch_x[c + 1],
                               info.stretch_y[r + 1]);
      content_rects_[i] = rect(info.content_x[c], info.content_y[r], info.content_x[c + 1],
                               info.content_y[r + 1]);
      // World y points up while rows count down, hence 1 - r.
      directions_[i] = glm::vec2(c - 1, 1 - r);
    }
  }
}

rect NinePatchGrid::CornerWorldRect(glm::vec2 anchor, int row, int column,
                                    glm::vec2 scale) const {
  const int i = 3 * row + column;
  const glm::vec2 stretch_size = stretch_rects_[i].Dim();
  const glm::vec2 content_size = content_rects_[i].Dim();
  const glm::vec2 size = stretch_size * scale;
  const glm::vec2 direction = directions_[i];
  rect cell = rect::CreateAtPoint(anchor, size);
  cell = cell + 0.5f * direction * size;
  // With a stretch cell of 0.2 x 0.1, a content cell of 0.3 x 0 and scale 10, the top-left cell at
  // anchor (100, 400) first covers x 98..100, y 400..401. This shift of (-1, -1) takes it to x
  // 97..99, y 399..400.
  cell = cell + (-(stretch_size - content_size) * direction * scale);
  return cell;
}

std::vector<rect> NinePatchGrid::WorldRects(glm::vec2 scale, const rect& target) const {
  // Cells are stored as fractions, so the scale goes from texture units to pixels and then to
  // world units.
  const float sx = info_.texture_to_pixel[0][0] * scale.x;
  const float sy = info_.texture_to_pixel[1][1] * scale.y;
  const glm::vec2 s(sx, sy);
  const rect top_left = CornerWorldRect(target.Lefttop(), 0, 0, s);
  const rect top_right = CornerWorldRect(target.Righttop(), 0, 2, s);
  const rect bottom_left = CornerWorldRect(target.Leftbottom(), 2, 0, s);
  const rect bottom_right = CornerWorldRect(target.Rightbottom(), 2, 2, s);
  const rect top(top_left.Rightbottom(), top_right.Lefttop());
  const rect bottom(bottom_left.Rightbottom(), bottom_right.Lefttop());
  const rect left(bottom_left.Lefttop(), top_left.Rightbottom());
  const rect right(bottom_right.Lefttop(), top_right.Rightbottom());
  return {top_left, top, top_right, left, rect(), right, bottom_left, bottom, bottom_right};
}

}  // namespace corvane
