#ifndef CORVANE_ENGINE_BRUSHES_BRUSHES_H_
#define CORVANE_ENGINE_BRUSHES_BRUSHES_H_

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

namespace corvane {

class Camera;

namespace proto {
class LineSize;
class LinearPathAnimation;
}  // namespace proto

// How one stroke is sized, shaped, coloured and finished. A plain value.
struct BrushParams {
  BrushParams();

  bool animate;                // A linear path animation is configured.
  glm::vec4 anim_rgba;         // Straight RGBA each new part of the stroke starts in.
  double color_seconds;        // Duration of the colour fade; 0: none.
  float dilation;              // Factor about the centre line each new part starts at.
  double dilation_seconds;     // Duration of the dilation; 0: none.
  bool tap_dot;                // A tap becomes a round dot.
  float aux_scale;             // Set by brush type 2; nothing reads it.
  float aspect;                // Second tip extent over the first.
  float speed_scale;           // cm/s, speed size mode.
  float speed_offset;          // cm/s, speed size mode.
  int32_t size_mode;           // 1 constant, 2 speed, 3 pressure, 4 tilt, 5 direction.
  int32_t modifier_kind;       // 1, 3 plain, 2 highlighter, 4 airbrush, 5 eraser,
                               // 6 gradient, 7 ballpoint.
  bool particles;              // The line tool emits particles.
  bool show_outline;           // A circle of the brush size follows the pen.
  int32_t tip_type;            // 1 round, 2 square, 3 chisel.
  float size;                  // Half width, in size_units.
  int32_t size_units;          // 0 world, 1 screen pixels, 2 dp.
};

// The brush of the page's brush number 1..11; any other number logs an error and
// gives the defaults. `variant` makes type 11 a ballpoint.
BrushParams GetBrushParams(int32_t brush_type, bool variant);

// Sets size and size_units from the page's line size. False (with an error logged) for
// a refused width; true, with the brush unchanged, for unknown units. A negative, NaN
// or infinite width, or one whose converted size is not finite, is refused.
bool ReadLineSize(const proto::LineSize& line_size, float screen_width, float ppi,
                  float page_width, int32_t brush_type, bool variant, BrushParams* out);

// The half width in screen pixels of a size fraction p in 0..1.
float PercentToSize(int32_t brush_type, bool variant, bool large_size_range, float p,
                    float ppi);

// Reads the page's animation into the brush. False (with an error logged) for seconds
// outside [0, 60] (NaN included) or a dilation that is not positive and finite.
bool ReadLinearPathAnimation(const proto::LinearPathAnimation& animation, BrushParams* out);

// The brush size in world units for `camera`.
float GetBrushSize(const BrushParams& brush, const Camera& camera);

// (2s/(1+a), 2sa/(1+a)): two tip extents whose sum is 2s and whose ratio is a.
glm::vec2 SplitSizeByAspect(float size, float aspect);

// The text of a tool number.
std::string ToolTypeName(int32_t tool_type);

// True for the tip types 1..3; otherwise logs the error "Invalid tip type %d" and
// returns false.
bool IsValidTipType(int32_t tip_type);

}  // namespace corvane

#endif  // CORVANE_ENGINE_BRUSHES_BRUSHES_H_
