#ifndef CORVANE_ENGINE_BRUSHES_AIRBRUSH_MODIFIER_H_
#define CORVANE_ENGINE_BRUSHES_AIRBRUSH_MODIFIER_H_

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/brushes/line_modifier.h"

namespace corvane {

// A soft, sprayed stroke: the outline is jittered about the centre line, and each
// vertex fades with the pen speed and with its distance from the recent centre line.
// The live line is split every 5 input points, so the stroke is many overlapping
// translucent segments.
class AirbrushModifier : public LineModifier {
 public:
  // The recent centre-line points (screen pixels, oldest first).
  struct CentreHistory {
    std::vector<glm::vec2> points;
    int32_t max_count = 5;
    float min_spacing = 1.0f;
  };

  explicit AirbrushModifier(glm::vec4 rgba);

  void CopyFrom(const LineModifier& other) override;
  // The base reset, an empty history and a speed of 70 cm/s.
  void Reset(const input::InputData& data, const Camera& camera) override;
  void ModifyVertex(vertex* out, const vertex& in, float radius, float pressure) override;
  ShaderType GetShaderType() const override;

  const CentreHistory& history() const { return history_; }

 private:
  // The distance from p to the history polyline; 0 for an empty history.
  double DistanceToHistory(glm::vec2 p) const;

  CentreHistory history_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_BRUSHES_AIRBRUSH_MODIFIER_H_
