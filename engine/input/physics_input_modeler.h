/*
 * Declares the modeller that smooths samples over sliding time windows and moves a simulated tip
 * after them. Reset comes first, then AddInput for each raw sample; the resulting records wait in
 * a queue that the caller empties through HasModeled and PopModeled. Predict can be called in
 * between without consuming that queue.
 */
#ifndef CORVANE_ENGINE_INPUT_PHYSICS_INPUT_MODELER_H_
#define CORVANE_ENGINE_INPUT_PHYSICS_INPUT_MODELER_H_

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/brushes/tip_dynamics.h"
#include "engine/input/input_modeler.h"
#include "engine/input/input_predictor.h"

namespace corvane {
namespace input {

// A running sum of values over a time window.
template <typename T>
struct TimeWindow {
  // Kept equal to the total of the entries, so Mean need not walk the deque.
  T sum{};
  double length = 1.0;
  std::deque<std::pair<T, double>> entries;

  // Leaves exactly one entry, so Mean returns the given value right afterwards.
  void Rebuild(T value, double time, double window_length) {
    entries.clear();
    entries.emplace_back(value, time);
    sum = value;
    length = window_length;
  }
  void Add(T value, double time) {
    entries.emplace_back(value, time);
    sum += value;
    // Age is measured from the new entry, and one exactly as old as the window stays. With a
    // length of 0.05, adding at 1.06 drops an entry from 1.0 but keeps one from 1.02.
    while (!entries.empty() && time - entries.front().second > length) {
      sum -= entries.front().first;
      entries.pop_front();
    }
  }
  // Weighs entries by count, not by the time between them.
  T Mean() const { return entries.empty() ? T{} : sum / static_cast<float>(entries.size()); }
};

// Thins and smooths the raw samples, then drives a simulated pen tip toward them.
class PhysicsInputModeler : public InputModeler {
 public:
  explicit PhysicsInputModeler(std::shared_ptr<InputPredictor> predictor);

  void Reset(const Camera& camera, InputModelParams params) override;
  void SetBrushParams(float aspect, float speed_scale, float speed_offset, int32_t size_mode,
                      float size) override;
  // Changes the caller's sample in place: the smoothed positions are written back to it.
  void AddInput(InputData& sample) override;
  bool HasModeled() const override { return !output_.empty(); }
  // Requires HasModeled() to be true, because it takes the front of the deque unchecked.
  ModeledInput PopModeled() override;
  std::vector<ModeledInput> Predict() override;
  std::string ParamsToString() const override;
  const Camera& GetCamera() const override { return camera_; }

  const TipDynamics& tip() const { return tip_; }
  const InputData& last() const { return last_; }

 private:
  void ResetState();
  void Smooth(InputData& sample);
  // Steps `tip` from `from` to `to`, appending the records to `out`.
  template <typename Container>
  void ModelStep(const InputData& from, const InputData& to, TipDynamics& tip,
                 Container* out) const;

  // May be null; AddInput then skips the update and Predict returns no records.
  std::shared_ptr<InputPredictor> predictor_;
  Camera camera_;
  InputModelParams params_;
  TipDynamics tip_;
  // The last accepted sample, not the last one received; it is the start of the next step and the
  // reference for the rate limit.
  InputData last_;
  std::deque<ModeledInput> output_;
  TimeWindow<glm::vec2> position_window_;
  TimeWindow<float> speed_window_;
};

}  // namespace input
}  // namespace corvane

#endif  // CORVANE_ENGINE_INPUT_PHYSICS_INPUT_MODELER_H_
