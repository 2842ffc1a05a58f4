#ifndef CORVANE_ENGINE_REALTIME_SELECTOR_H_
#define CORVANE_ENGINE_REALTIME_SELECTOR_H_

#include <functional>
#include <vector>

#include "engine/input/input_data.h"
#include "engine/input/input_handler.h"
#include "engine/rendering/idrawable.h"
#include "engine/util/element_id.h"

namespace corvane {

class Camera;

// Turns pointer input into a set of chosen elements. The owner feeds it every sample it
// receives and reads the chosen elements back. Main thread only.
class Selector : public IDrawable {
 public:
  using Filter = std::function<bool(const ElementId&)>;

  ~Selector() override = default;

  virtual input::CaptureResult OnInput(const InputData& data, const Camera& camera) = 0;
  virtual bool HasSelection() const = 0;
  // A copy of the selection.
  virtual std::vector<ElementId> GetSelection() const = 0;
  // Forgets the selection and any gesture in progress.
  virtual void Reset() = 0;

  // Only elements the filter accepts can be selected; an empty filter accepts every
  // element. Copied into every region query the selector builds.
  Filter filter_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_REALTIME_SELECTOR_H_
