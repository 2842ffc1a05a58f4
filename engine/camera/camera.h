#ifndef CORVANE_ENGINE_CAMERA_CAMERA_H_
#define CORVANE_ENGINE_CAMERA_CAMERA_H_

#include <glm/glm.hpp>

#include "engine/geometry/primitives/rect.h"

namespace corvane {

// The camera's coordinate kinds.
enum class CoordType : int {
  // Screen pixels.
  kScreenDistance = 0,
  // Screen pixels from the lower-left corner.
  kScreenPosition = 1,
  kWorldDistance = 2,
  kWorldPosition = 3,
  // Centimetres on the screen (pixels * 2.54 / pixels per inch).
  kCentimeters = 4,
  // 1/160 inch, snapped to whole pixels (at least one) when converted from.
  kDp = 5,
};

// True for the distance kinds; fatal for a value outside the six kinds.
bool IsDistCoordType(CoordType type);

// The engine's view: the screen's size and density and the part of the world plane it
// shows, with the conversions between screen, world, centimetres and dp. Screen and
// world y grow upwards. Main thread only; copies are independent snapshots.
class Camera {
 public:
  // 160 ppi, a 1000 x 1000 screen, one world unit per pixel, the world origin at the
  // centre of the screen.
  Camera();
  Camera(const Camera&) = default;
  Camera& operator=(const Camera&) = default;

  // A size that is not finite, is negative or reaches 2^31 pixels is refused with an
  // error; the camera keeps its size.
  void SetScreenDim(glm::vec2 size);
  // Width and height truncated to integers.
  glm::ivec2 ScreenDim() const;
  // Affects only the centimetre and dp conversions.
  void SetPpi(float ppi) { ppi_ = ppi; }
  float GetPpi() const { return ppi_; }

  // Derives the inverse and the world-to-NDC matrix again; removes a flip.
  void RecalculateMatrices();
  // Flips world-to-NDC vertically; a second call or RecalculateMatrices undoes it.
  void FlipY();
  bool IsYFlipped() const { return y_flipped_; }

  // Both kinds must be distances or both positions (fatal otherwise). Distances are
  // scaled lane by lane, positions go through the full matrices.
  glm::vec4 TranslateCoords(glm::vec4 v, CoordType from_type, CoordType to_type) const;
  glm::vec2 ConvertPoint(glm::vec2 p, CoordType from, CoordType to) const;
  float ConvertDistance(float d, CoordType from, CoordType to) const;
  // Converts both stored corners like points; the result is not re-normalised.
  rect ConvertRect(const rect& r, CoordType from, CoordType to) const;

  // The world rectangle the screen shows.
  rect WorldWindow() const;
  // Screen pixels per world unit.
  float Zoom() const;
  // True when the world window's coordinates in pixels exceed what a float resolves.
  bool IsAtPrecisionLimit() const;
  bool IsZoomInWorkingRange() const;
  // d / the world window's width, clamped to [1e-07, 1].
  float WorldWidthFraction(float d) const;

  // Moves the world window by -v (world units).
  void Translate(glm::vec2 v);
  // Makes p the centre of the world window.
  void CenterOn(glm::vec2 p);
  // Zooms by `factor` about the world point p. Refused (silently) when the zoom would
  // reach the minimum, or grow at the precision limit.
  void Scale(float factor, glm::vec2 p);
  // Shows r, grown along one axis to the screen's aspect ratio and centred. Fatal for
  // an empty screen or window.
  void SetWorldWindow(const rect& r);
  // True when SetWorldWindow(r) would leave a camera that works: the screen has an
  // area, r has finite sides and a positive, finite width and height, and the matrices
  // and the world window that result are finite with a positive width and height. A
  // window too large for float (its scale underflows, its inverse overflows) is not.
  bool CanShowWorldWindow(const rect& r) const;
  // Adapts the view to a new screen size, keeping the zoom and the centre.
  void ApplyScreenDim(glm::vec3 old_size, glm::vec3 new_size);

  float MinZoom() const { return min_zoom_; }
  // Screen pixels to normalised device coordinates.
  const glm::mat4& View() const { return view_; }
  // World coordinates to screen pixels.
  const glm::mat4& World() const { return world_; }
  const glm::mat4& ScreenToWorld() const { return screen_to_world_; }
  const glm::mat4& WorldToNdc() const { return world_to_ndc_; }

 private:
  float min_zoom_ = 5e-05f;
  float ppi_ = 160;
  glm::vec3 wnd_{0, 0, 0};
  glm::mat4 view_{1.0f};
  glm::mat4 world_{1.0f};
  glm::mat4 screen_to_world_{1.0f};
  glm::mat4 world_to_ndc_{1.0f};
  bool y_flipped_ = false;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_CAMERA_CAMERA_H_
