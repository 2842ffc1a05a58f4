#ifndef CORVANE_ENGINE_BRUSHES_LINE_MODIFIER_H_
#define CORVANE_ENGINE_BRUSHES_LINE_MODIFIER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/brushes/brushes.h"
#include "engine/camera/camera.h"
#include "engine/geometry/line/fat_line.h"
#include "engine/geometry/mesh/vertex.h"
#include "engine/geometry/mesh/vertex_types.h"
#include "engine/scene/page/page_bounds.h"

namespace corvane {

class SceneGraph;
namespace input {
struct InputData;
}  // namespace input

// The mesh settings of a live line.
struct LineMeshSettings {
  int32_t split_points = 40;      // Input points after which the live line is split off.
  int32_t min_arc_segments = 20;  // For a screen radius up to 30 pixels.
  int32_t max_arc_segments = 75;  // For a screen radius from 150 pixels.
  bool refine = false;            // Refine the live mesh and run the colour passes.
  bool smooth_all = false;        // Smooth the colours of every vertex.
  bool smooth_listed = false;     // Smooth the colours of the crossing vertices.

  bool operator==(const LineMeshSettings& o) const {
    return split_points == o.split_points && min_arc_segments == o.min_arc_segments &&
           max_arc_segments == o.max_arc_segments && refine == o.refine &&
           smooth_all == o.smooth_all && smooth_listed == o.smooth_listed;
  }
  bool operator!=(const LineMeshSettings& o) const { return !(*this == o); }
};

// The arc segment count of round caps for a screen radius: linear from the minimum at
// 30 pixels to the maximum at 150, truncated.
int32_t ArcSegmentsForRadius(const LineMeshSettings& settings, float screen_radius);

// A per-vertex animation of a live line.
class ILineAnimation {
 public:
  virtual ~ILineAnimation() = default;
  // A hook that no caller in the engine uses.
  virtual void Prepare() = 0;
  virtual void AnimateVertex(vertex* out, const vertex& in, std::vector<vertex>* side,
                             float radius, double time_since_start,
                             const LineMeshSettings& settings) = 0;
};

// Each new part of the stroke starts in the animation colour and dilated about the
// centre line and settles in the stroke colour at its place.
class LinearPathAnimation : public ILineAnimation {
 public:
  // Both colours straight RGBA; they are kept premultiplied.
  LinearPathAnimation(glm::vec4 stroke_rgba, glm::vec4 anim_rgba, double color_seconds,
                      float dilation, double dilation_seconds);

  void Prepare() override {}
  void AnimateVertex(vertex* out, const vertex& in, std::vector<vertex>* side, float radius,
                     double time_since_start, const LineMeshSettings& settings) override;

  const glm::vec4& stroke_color() const { return stroke_color_; }
  const glm::vec4& anim_color() const { return anim_color_; }
  double color_seconds() const { return color_seconds_; }
  float dilation() const { return dilation_; }
  double dilation_seconds() const { return dilation_seconds_; }

 private:
  glm::vec4 stroke_color_;
  glm::vec4 anim_color_;
  double color_seconds_;
  float dilation_;
  double dilation_seconds_;
};

// Shapes and colours the outline vertices of one live stroke, tracks the pen's speed
// and travelled distance, and turns a tap into a dot. The plain modifier draws in
// one solid colour. Main thread only.
class LineModifier {
 public:
  LineModifier(const LineMeshSettings& settings, glm::vec4 rgba);
  // A default modifier that then copies `other`.
  explicit LineModifier(const LineModifier& other);
  LineModifier& operator=(const LineModifier&) = delete;

  // Copies everything but the animation.
  virtual void CopyFrom(const LineModifier& other);
  virtual ~LineModifier();
  // Distance, last time and last jitter distance back to 0.
  virtual void Reset(const input::InputData& data, const Camera& camera);
  virtual void ModifyVertex(vertex* out, const vertex& in, float radius, float pressure);
  virtual void TrackInput(const SceneGraph* context, const glm::vec2& screen_position,
                          const Camera& camera, glm::vec2 screen_sizes, double time);
  // Turns a tap of a tap-to-dot brush into a round dot; true when it did.
  virtual bool FinishLines(std::vector<FatLine>* segments);
  virtual void AnimateVertex(vertex* out, const vertex& in, std::vector<vertex>* side,
                             float radius, double time_since_start);
  virtual ShaderType GetShaderType() const;
  virtual float MinPointDistance(const Camera& camera) const;

  glm::vec2 ToScreenSizes(glm::vec2 world_sizes, const Camera& camera) const;

  void set_brush(const BrushParams& brush) { brush_ = brush; }
  const BrushParams& brush() const { return brush_; }
  const LineMeshSettings& mesh_settings() const { return mesh_settings_; }
  LineMeshSettings* mutable_mesh_settings() { return &mesh_settings_; }
  const glm::vec4& color() const { return color_; }
  float speed() const { return speed_; }
  void set_speed(float speed) { speed_ = speed; }
  float distance() const { return distance_; }
  double last_time() const { return last_time_; }
  const Camera& camera() const { return camera_; }
  float screen_radius() const { return screen_radius_; }
  float last_jitter_distance() const { return last_jitter_distance_; }
  ILineAnimation* animation() const { return animation_.get(); }
  void set_animation(std::unique_ptr<ILineAnimation> animation);

 protected:
  // Moves `out` away from `in` by a random factor in [1 - amount, 1 + amount) when the
  // travelled distance moved on by more than step x the screen radius since the last
  // jitter, or stands still.
  void JitterPosition(vertex* out, const vertex& in, float step, float amount);

  BrushParams brush_;
  LineMeshSettings mesh_settings_;
  glm::vec4 color_;
  float speed_ = 0;
  glm::vec2 last_position_{0, 0};
  float distance_ = 0;
  double last_time_ = 0;
  Camera camera_;
  float screen_radius_ = 0;
  float last_jitter_distance_ = 0;
  std::unique_ptr<ILineAnimation> animation_;
};

// Draws with the eraser shader.
class EraserModifier : public LineModifier {
 public:
  explicit EraserModifier(glm::vec4 rgba) : LineModifier(LineMeshSettings(), rgba) {}
  ShaderType GetShaderType() const override;
};

// A translucent (alpha 0.2) stroke whose new parts start more saturated and 5 % wider.
class HighlighterModifier : public LineModifier {
 public:
  explicit HighlighterModifier(glm::vec4 rgba);
};

// Opacity follows the pen pressure.
class BallpointModifier : public LineModifier {
 public:
  explicit BallpointModifier(glm::vec4 rgba) : LineModifier(LineMeshSettings(), rgba) {}
  void ModifyVertex(vertex* out, const vertex& in, float radius, float pressure) override;
  ShaderType GetShaderType() const override;

  // The opacity curve at pressure p, clamped at both ends.
  static float OpacityForPressure(float p);
};

// Colours each vertex by its height on the page, between two hues.
class GradientModifier : public LineModifier {
 public:
  GradientModifier(glm::vec4 rgba, std::shared_ptr<PageBounds> page_bounds);
  void CopyFrom(const LineModifier& other) override;
  void ModifyVertex(vertex* out, const vertex& in, float radius, float pressure) override;
  ShaderType GetShaderType() const override;

  const glm::vec4& bottom_hsva() const { return bottom_hsva_; }
  const glm::vec4& top_hsva() const { return top_hsva_; }

 private:
  std::shared_ptr<PageBounds> page_bounds_;
  glm::vec4 bottom_hsva_;
  glm::vec4 top_hsva_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_BRUSHES_LINE_MODIFIER_H_
