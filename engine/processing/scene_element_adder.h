#ifndef CORVANE_ENGINE_PROCESSING_SCENE_ELEMENT_ADDER_H_
#define CORVANE_ENGINE_PROCESSING_SCENE_ELEMENT_ADDER_H_

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/processing/element_converters/element_converter.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/graph/pending_additions.h"
#include "engine/scene/types/source_details.h"
#include "engine/util/element_id.h"

namespace corvane {

class SceneGraph;

// Carries one new element from its source form into the scene: the id and the uuid
// mapping are reserved at construction (main thread), the source is converted and
// serialized on the worker, and the result is added on the main thread. The element
// may be removed while it is pending: the adder watches its id in the scene graph's
// pending additions, which tell it of that removal alone, and then drops the element.
// An element the document sent takes its place in the z-order when it is requested
// (below `below_id`) and lands in that place, even when the element it was to go below
// lands later, leaves or comes back meanwhile; an element the engine makes lands on top.
// When there is no element to add (the conversion failed), the reservation is released
// again, which also tells a placeholder drawing the element to go; but a stored element
// (one whose converter has a stored bundle) that fails to convert goes in all the same,
// without a shape (SceneGraph::AddShapeless), since its document keeps it.
class SceneElementAdder : public PendingElementWatcher, public Task {
 public:
  SceneElementAdder(std::unique_ptr<IElementConverter> converter,
                    const std::shared_ptr<SceneGraph>& scene_graph, const SourceDetails& source,
                    const std::string& uuid, ElementId below_id);
  ~SceneElementAdder() override;

  void OnPendingElementRemoved(SceneGraph* graph, ElementId id) override;

  void Execute() override;
  void OnPostExecute() override;

  // The reserved id; the invalid id when none could be reserved (the uuid was mapped).
  ElementId element_id() const { return element_id_; }

 private:
  std::unique_ptr<IElementConverter> converter_;
  std::weak_ptr<SceneGraph> scene_graph_;
  std::unique_ptr<ProcessedLine> processed_line_;
  ElementId element_id_;
  ElementId below_id_;
  std::unique_ptr<SerializedElement> serialized_element_;
  bool dead_ = false;
  // Set on the worker when a stored element failed to convert: it goes in without a
  // shape, with this transform.
  bool keep_shapeless_ = false;
  glm::mat4 shapeless_transform_{1.0f};
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PROCESSING_SCENE_ELEMENT_ADDER_H_
