#include "test_support/scene_agreement.h"

#include <algorithm>

#include "engine/scene/graph/scene_graph.h"
#include "proto/document.pb.h"

namespace corvane {
namespace testing {

std::vector<std::string> LiveOrder(Document* document) {
  const proto::Snapshot live = document->GetSnapshot(true);
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(live.alive_elements_size()));
  for (const proto::ElementBundle& bundle : live.alive_elements()) out.push_back(bundle.uuid());
  return out;
}

std::vector<std::string> SceneOrder(const VEngine& engine) {
  const auto graph = engine.GetService<SceneGraph>();
  std::vector<ElementId> ids;
  graph->GetElementIds(kVisibilityAll, &ids);
  std::vector<std::string> out;
  for (ElementId id : ids) out.push_back(graph->ElementIdToUuid(id));
  return out;
}

std::vector<std::string> SceneUuids(const VEngine& engine) {
  std::vector<std::string> out = SceneOrder(engine);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace testing
}  // namespace corvane
