#include "engine/processing/scene_element_adder.h"

#include <utility>

#include "engine/scene/graph/scene_graph.h"
#include "engine/util/dbg/log.h"

namespace corvane {

SceneElementAdder::SceneElementAdder(std::unique_ptr<IElementConverter> converter,
                                     const std::shared_ptr<SceneGraph>& scene_graph,
                                     const SourceDetails& source, const std::string& uuid,
                                     ElementId below_id)
    : converter_(std::move(converter)), scene_graph_(scene_graph), below_id_(below_id) {
  SLOG(kLogTasks, "polyprocessor ctor");
  if (!scene_graph->GetNextPolyId(uuid, &element_id_)) {
    // The scene graph said why; nothing of this element happens.
    dead_ = true;
    return;
  }
  const CallbackFlags flags = scene_graph->GetElementNotifier()->GetCallbackFlags(source);
  serialized_element_ = std::make_unique<SerializedElement>(uuid, element_id_, source, flags);
  scene_graph->pending_additions()->Watch(element_id_, this);
  // An element from the page has its place in the document already: it takes it now
  // among the elements still pending. An element the engine makes reaches the document
  // when it lands, on top of all, and takes its place then.
  if (source.origin != SourceDetails::Origin::Engine) {
    scene_graph->PlacePending(element_id_, below_id_);
  }
}

SceneElementAdder::~SceneElementAdder() {
  if (std::shared_ptr<SceneGraph> graph = scene_graph_.lock()) {
    graph->pending_additions()->Unwatch(element_id_, this);
  }
  serialized_element_.reset();
  processed_line_.reset();
  converter_.reset();
}

void SceneElementAdder::OnPendingElementRemoved(SceneGraph*, ElementId) { dead_ = true; }

void SceneElementAdder::Execute() {
  if (serialized_element_ == nullptr) return;
  processed_line_ = converter_->Convert(element_id_);
  if (processed_line_ != nullptr) Serialize(serialized_element_.get(), *processed_line_);
}

void SceneElementAdder::OnPostExecute() {
  if (dead_) return;
  std::shared_ptr<SceneGraph> graph = scene_graph_.lock();
  if (processed_line_ == nullptr) {
    SLOG(kLogError, "Encountered null line: ignoring");
    if (graph != nullptr) {
      // No element will have this id: release the uuid, so that a later add of it
      // works, and tell the listeners (a placeholder drawing the element among them)
      // that the id is gone. The engine's own source reports nothing to the page.
      dead_ = true;
      graph->pending_additions()->Unwatch(element_id_, this);
      graph->RemoveElements(element_id_, SourceDetails::EngineInternal());
    }
    return;
  }
  if (graph == nullptr) return;
  const ElementId below = graph->LandingBelow(element_id_, below_id_);
  graph->AddStroke(std::move(processed_line_), std::move(serialized_element_), below);
}

}  // namespace corvane
