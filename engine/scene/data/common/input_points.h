#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_INPUT_POINTS_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_INPUT_POINTS_H_

#include <vector>

#include "glm/glm.hpp"
#include "proto/elements.pb.h"

namespace corvane {

// The pointer samples of one stroke: the point list (stored with the stroke, delta
// coded) and the modeller's output (kept in memory only).
class InputPoints {
 public:
  std::vector<glm::vec2> points;
  std::vector<double> times;  // Seconds, one per entry of `points`.
  std::vector<glm::vec2> modeled_points;
  std::vector<double> modeled_times;  // Seconds.
  std::vector<float> modeled_sizes;   // Lengths, scaled with the positions.

  // Skips a sample at exactly the position of the last one.
  void AddInputSample(glm::vec2 position, double time);
  void AddModelerOutput(glm::vec2 position, double time, float size);
  // Empties the point list; the modeller list stays.
  void Clear();
  // Maps every position through `matrix` (as (x, y, 0, 1)) and scales the modeller
  // sizes by the matrix's average scale. Times stay.
  void Transform(const glm::mat4& matrix);

  // Appends the delta-coded point list to fields 5 to 7 of `stroke` and sets its start
  // time (field 9); an empty list writes nothing. Times are made non-decreasing and
  // the start non-negative, NaN coordinates become 0 and huge ones saturate, so what is
  // written always reads back.
  static void WriteCompressed(proto::Stroke* stroke, const InputPoints& input);
  // Decodes fields 5, 6, 7 and 9 of `stroke` into `out`. False, logged, when they
  // cannot be decoded (`out` may then hold a part of the points).
  static bool ReadCompressed(const proto::Stroke& stroke, InputPoints* out);
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_INPUT_POINTS_H_
