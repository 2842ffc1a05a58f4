/*
 * Compares where a document says its elements belong with where an engine's scene graph has them
 * now. One side is read from the document, the other from the graph service, and the uuid joins
 * the two. PlacementDisagreements walks the map that LoadPlacements builds, and SceneUuids sorts
 * what SceneOrder returns. Nothing here waits for the engine, so the caller must let it go idle
 * first.
 */
#include "test_support/scene_agreement.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/processing/element_converters/bundle_proto_converter.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/proto/serialize.h"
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

std::map<std::string, glm::mat4> LoadPlacements(Document* document) {
  std::map<std::string, glm::mat4> out;
  for (const std::shared_ptr<const proto::ElementBundle>& bundle : document->GetLiveElements()) {
    BundleProtoConverter converter(bundle);
    // The same id serves for each bundle, since the line is dropped after its transform has been
    // read and never enters a scene.
    const std::unique_ptr<ProcessedLine> line = converter.Convert(ElementId(ElementId::kPoly, 1));
    glm::mat4 placement(1.0f);
    if (line != nullptr) {
      if (IsUsableTransform(line->transform)) placement = line->transform;
    } else if (bundle->has_transform()) {
      // With no line to take a transform from, the stored one is read directly; a bundle without
      // one keeps the identity set above.
      util::ReadUsableTransform(bundle->transform(), &placement);
    }
    out[bundle->uuid()] = placement;
  }
  return out;
}

std::vector<std::string> PlacementDisagreements(Document* document, const VEngine& engine) {
  const auto graph = engine.GetService<SceneGraph>();
  std::vector<std::string> out;
  for (const auto& [uuid, expected] : LoadPlacements(document)) {
    const ElementId id = graph->UuidToElementId(uuid);
    if (!graph->IsElementInScene(id)) continue;
    const glm::mat4 shown = graph->GetElementMetadata(id).transform;
    // An element read from storage is placed by reading its stored transform as the load
    // does: exactly where the load puts it.
    if (graph->ReadsStoredTransforms(id) || graph->IsShapeless(id)) {
      // The comparison is exact, without tolerance. A NaN in either matrix makes it unequal, so
      // that is reported too.
      if (!(shown == expected)) {
        out.push_back("element " + uuid + " is not placed where a load puts it");
      }
      continue;
    }
    // An element the engine made is stored through the codec, which rounds.
    float reach = 1.0f;
    float worst = 0.0f;
    // Corners are enough for affine transforms: the gap between two such maps changes linearly
    // across the square, so it is largest at a corner.
    for (const glm::vec2 corner : {glm::vec2(0, 0), glm::vec2(4095, 0), glm::vec2(0, 4095),
                                   glm::vec2(4095, 4095)}) {
      const glm::vec4 a = expected * glm::vec4(corner, 0, 1);
      const glm::vec4 b = shown * glm::vec4(corner, 0, 1);
      // The tolerance grows with the expected coordinates and, as reach starts at 1, never drops
      // below 1e-4. Under the identity the far corner gives reach 4095, so a gap up to about 0.41
      // passes.
      reach = std::max({reach, std::fabs(a.x), std::fabs(a.y)});
      worst = std::max({worst, std::fabs(a.x - b.x), std::fabs(a.y - b.y)});
    }
    if (!(worst <= 1e-4f * reach)) {
      out.push_back("element " + uuid + " is placed " + std::to_string(worst) +
                    " away from where a load puts it");
    }
  }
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
  // Sorting discards the stacking order, so two scenes with the same elements compare equal
  // however they are stacked.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace testing
}  // namespace corvane
