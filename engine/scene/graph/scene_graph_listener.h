#ifndef CORVANE_ENGINE_SCENE_GRAPH_SCENE_GRAPH_LISTENER_H_
#define CORVANE_ENGINE_SCENE_GRAPH_SCENE_GRAPH_LISTENER_H_

#include <vector>

#include "engine/scene/types/element_metadata.h"
#include "engine/scene/types/event_dispatch.h"
#include "engine/util/element_id.h"
#include "glm/glm.hpp"

namespace corvane {

class Camera;
class ProcessedLine;
class SceneGraph;
class SerializedElement;

// The scene graph's engine-internal notifications, in ElementIds, for renderers, tools
// and pending element adders. Each is sent before the element notifier reports the same
// change outside the engine. Arguments are neither owned nor kept by the receiver.
class SceneGraphListener : public EventListener<SceneGraphListener> {
 public:
  ~SceneGraphListener() override = default;

  // The element is in the scene and in the z-order.
  virtual void OnElementAdded(SceneGraph* graph, ElementId id) = 0;
  // Once per removal request, with the ids actually removed (possibly none).
  virtual void OnElementsRemoved(SceneGraph* graph, const std::vector<ElementId>& removed) = 0;
  // Once per mutation batch that changed an element of the scene; nothing for a batch
  // that changed none.
  virtual void OnElementsMutated(SceneGraph* graph,
                                 const std::vector<ElementMutationInfo>& mutations) = 0;
  // The id is known but the element's index, attributes and meshes are not stored yet.
  // Nothing in the engine needs it: the default does nothing.
  virtual void PreElementAdded(SceneGraph* graph, ProcessedLine* line,
                               SerializedElement* serialized, glm::mat4 transform) {
    (void)graph;
    (void)line;
    (void)serialized;
    (void)transform;
  }
};

// Something that is advanced once per frame with the current camera.
class IUpdatable {
 public:
  virtual ~IUpdatable() = default;
  virtual void Update(const Camera& camera) = 0;
};

// Called once per frame by the scene graph.
class UpdateListener : public IUpdatable, public EventListener<UpdateListener> {
 public:
  ~UpdateListener() override = default;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_SCENE_GRAPH_LISTENER_H_
