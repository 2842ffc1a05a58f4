/*
 * Runs a SceneGraph without GL and turns what it announces into lines of text that a test can
 * compare. The recorder, the element listener and the index factory all receive the same log, so
 * the order of events across them can be checked. An element goes in by steps: reserve an id for
 * its uuid, give the factory its shape, then add the stroke.
 */
#ifndef CORVANE_TEST_SUPPORT_SCENE_GRAPH_FIXTURE_H_
#define CORVANE_TEST_SUPPORT_SCENE_GRAPH_FIXTURE_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/scene/graph/scene_graph.h"
#include "glm/gtc/matrix_transform.hpp"
#include "gtest/gtest.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/log_capture.h"
#include "test_support/recording_element_listener.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace testing {

// Names each notification in a shared log, with what the graph says at that moment.
class RecordingSceneGraphListener : public SceneGraphListener {
 public:
  // The log is borrowed, not owned, and must outlive the listener.
  explicit RecordingSceneGraphListener(std::vector<std::string>* log) : log_(log) {}

  // The graph is queried inside the callback, so the line holds its state before the add
  // completes. The flags print as 0 or 1. The transform is kept apart from the text, one per call
  // and in call order.
  void PreElementAdded(SceneGraph* graph, ProcessedLine* line, SerializedElement* serialized,
                       glm::mat4 transform) override {
    const ElementId id = line->id;
    log_->push_back("PreElementAdded " + id.ToString() + " " + serialized->uuid +
                    " known=" + std::to_string(graph->IsKnownId(id)) +
                    " in_scene=" + std::to_string(graph->IsElementInScene(id)));
    pre_added_transforms.push_back(transform);
  }
  void OnElementAdded(SceneGraph* graph, ElementId id) override {
    OptimizedMesh* mesh = nullptr;
    // Just the success of the lookup is logged; the mesh pointer is there because the call needs
    // somewhere to write.
    const bool has_mesh = graph->GetMesh(id, Camera(), &mesh);
    log_->push_back("OnElementAdded " + id.ToString() +
                    " in_scene=" + std::to_string(graph->IsElementInScene(id)) +
                    " z=" + std::to_string(graph->element_index()->ZIndexOf(id)) +
                    " mesh=" + std::to_string(has_mesh));
  }
  // One line per notification, not per element: two ids give "[a b]" with their own text, and an
  // empty list gives "[]".
  void OnElementsRemoved(SceneGraph*, const std::vector<ElementId>& removed) override {
    std::string text = "OnElementsRemoved [";
    for (size_t i = 0; i < removed.size(); ++i) {
      text += (i ? " " : "") + removed[i].ToString();
    }
    log_->push_back(text + "]");
  }
  // The log gets just the count; the details go to mutations, one entry per notification, for
  // tests that look closer.
  void OnElementsMutated(SceneGraph*, const std::vector<ElementMutationInfo>& m) override {
    log_->push_back("OnElementsMutated " + std::to_string(m.size()));
    mutations.push_back(m);
  }

  std::vector<std::vector<ElementMutationInfo>> mutations;
  std::vector<glm::mat4> pre_added_transforms;

 private:
  std::vector<std::string>* log_;
};

// A scene graph without GL over the fake index factory, with recording listeners.
class SceneGraphTest : public ::testing::Test {
 protected:
  SceneGraphTest()
      : factory_(std::make_shared<FakeSpatialIndexFactory>(&log_)),
        element_listener_(std::make_shared<RecordingElementListener>(&log_)),
        recorder_(&log_) {
    graph_ = std::make_unique<SceneGraph>(nullptr, element_listener_, factory_);
    graph_->AddListener(&recorder_);
    // Drops whatever was logged during construction, so each test starts with an empty log.
    log_.clear();
  }

  ElementId Reserve(const std::string& uuid) {
    // A failed reservation is reported but does not stop the test, because a fatal assertion
    // cannot be used in a function that returns a value.
    ElementId id;
    EXPECT_TRUE(graph_->GetNextPolyId(uuid, &id));
    return id;
  }

  // Adds an element whose index is `shape` in its own space.
  void AddReserved(ElementId id, const std::string& uuid, const rect& shape = rect(0, 0, 1, 1),
                   const glm::mat4& transform = glm::mat4(1.0f),
                   ElementId below = ElementId(), std::vector<float> coverages = {1.0f}) {
    // The shape must be set before the stroke is added, so that the factory knows it by the time
    // the graph asks for the element's index.
    factory_->SetShape(id, shape);
    graph_->AddStroke(MakeLine(id, coverages, transform), MakeSerialized(uuid, id), below);
  }

  // Coverages cannot be chosen here, so the element gets a single mesh with coverage 1. Use
  // Reserve and AddReserved for more levels.
  ElementId Add(const std::string& uuid, const rect& shape = rect(0, 0, 1, 1),
                const glm::mat4& transform = glm::mat4(1.0f), ElementId below = ElementId()) {
    const ElementId id = Reserve(uuid);
    AddReserved(id, uuid, shape, transform, below);
    return id;
  }

  std::vector<ElementId> Ids(ElementVisibility visibility = kVisibilityAll) {
    std::vector<ElementId> ids;
    graph_->GetElementIds(visibility, &ids);
    return ids;
  }

  // Declaration order matters: the log comes first because the members below take its address
  // while they are constructed. The graph comes last, so it is destroyed first, while the recorder
  // it points to still exists.
  std::vector<std::string> log_;
  std::shared_ptr<FakeSpatialIndexFactory> factory_;
  std::shared_ptr<RecordingElementListener> element_listener_;
  RecordingSceneGraphListener recorder_;
  std::unique_ptr<SceneGraph> graph_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SCENE_GRAPH_FIXTURE_H_
