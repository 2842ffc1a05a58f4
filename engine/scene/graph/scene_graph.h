#ifndef CORVANE_ENGINE_SCENE_GRAPH_SCENE_GRAPH_H_
#define CORVANE_ENGINE_SCENE_GRAPH_SCENE_GRAPH_H_

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry/spatial/spatial_index.h"
#include "engine/scene/types/element_metadata.h"
#include "engine/util/element_id.h"

namespace corvane {

// The scene's elements, as the spatial index factory sees them.
class SceneGraph {
 public:
  // The index at position i replaces the index of the id at position i, when that id is
  // in the scene.
  template <typename IdRange, typename IndexRange>
  void SetSpatialIndices(const IdRange& ids, IndexRange&& indices) {
    std::vector<ElementId> id_list(std::begin(ids), std::end(ids));
    std::vector<std::shared_ptr<spatial::SpatialIndex>*> slots;
    for (auto& index : indices) slots.push_back(&index);
    SetSpatialIndexList(id_list, slots);
  }
  void SetSpatialIndex(ElementId id, std::shared_ptr<spatial::SpatialIndex> index);
  // Appends, in z-order, every id whose visibility matches.
  void GetElementIds(ElementVisibility visibility, std::vector<ElementId>* out);
  bool GetTextureUri(ElementId id, std::string* uri) const;

 private:
  void SetSpatialIndexList(const std::vector<ElementId>& ids,
                           const std::vector<std::shared_ptr<spatial::SpatialIndex>*>& indices);
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_SCENE_GRAPH_H_
