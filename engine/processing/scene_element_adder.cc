#include "engine/processing/scene_element_adder.h"

#include <utility>

#include "engine/scene/graph/scene_graph.h"
#include "engine/util/dbg/log.h"
#include "engine/util/proto/serialize.h"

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
  if (processed_line_ != nullptr) {
    Serialize(serialized_element_.get(), *processed_line_);
    return;
  }
  // A stored element that cannot be converted stays the document's all the same: it goes
  // in without a shape, placed by its stored transform when that is usable (at the
  // identity otherwise), and is reported as it is stored, whatever its transform.
  std::shared_ptr<const proto::ElementBundle> stored = converter_->StoredBundle();
  if (stored == nullptr) return;
  keep_shapeless_ = true;
  glm::mat4 transform(1.0f);
  if (stored->has_transform() && util::ReadUsableTransform(stored->transform(), &transform)) {
    shapeless_transform_ = transform;
  }
  if (serialized_element_->flags.any) {
    auto bundle = std::make_unique<proto::ElementBundle>();
    bundle->set_uuid(serialized_element_->uuid);
    // Both parts are set, as every announcement has them; an absent one is announced
    // with the same bytes as the stored one, none.
    *bundle->mutable_element() = stored->element();
    *bundle->mutable_transform() = stored->transform();
    serialized_element_->bundle = std::move(bundle);
  }
}

void SceneElementAdder::OnPostExecute() {
  if (dead_) return;
  std::shared_ptr<SceneGraph> graph = scene_graph_.lock();
  if (processed_line_ == nullptr && keep_shapeless_ && graph != nullptr) {
    SLOG(kLogError, "element %s cannot be drawn: it is kept without a shape",
         serialized_element_->uuid.c_str());
    const ElementId below = graph->LandingBelow(element_id_, below_id_);
    std::shared_ptr<const proto::ElementBundle> stored = converter_->StoredBundle();
    graph->AddShapeless(element_id_, shapeless_transform_, std::move(serialized_element_), below,
                        stored != nullptr && stored->has_transform() ? &stored->transform()
                                                                     : nullptr);
    return;
  }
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
