#ifndef CORVANE_ENGINE_SCENE_GRAPH_SCENE_GRAPH_H_
#define CORVANE_ENGINE_SCENE_GRAPH_SCENE_GRAPH_H_

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/geometry/spatial/spatial_index.h"
#include "engine/public/host/ielement_listener.h"
#include "engine/rendering/idrawable.h"
#include "engine/scene/data/common/poly_store.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/graph/element_bounds_index.h"
#include "engine/scene/graph/element_notifier.h"
#include "engine/scene/graph/pending_additions.h"
#include "engine/scene/graph/region_query.h"
#include "engine/scene/graph/scene_graph_listener.h"
#include "engine/scene/types/element_attributes.h"
#include "engine/scene/types/element_index.h"
#include "engine/scene/types/element_metadata.h"
#include "engine/scene/types/event_dispatch.h"
#include "engine/scene/types/source_details.h"
#include "engine/util/dbg/log.h"
#include "engine/util/element_id.h"
#include "engine/util/proto/serialize.h"
#include "engine/util/uuid_generator.h"
#include "glm/glm.hpp"

namespace corvane {

class GLResourceManager;

// Each element's transform (element to world) and its inverse; both maps hold the same
// ids. Matrices that are not usable (IsUsableTransform) are refused, so an inverse is
// always usable.
class ElementTransforms {
 public:
  // Stores `m` and its inverse. A non-finite or non-invertible matrix is refused with an
  // error; the old transform (if any) stays and the result is false.
  bool Set(ElementId id, const glm::mat4& m);
  // The same without the error: for a caller that has its own answer to a refusal.
  bool TrySet(ElementId id, const glm::mat4& m);
  void Remove(ElementId id);
  bool Contains(ElementId id) const { return transforms_.count(id) != 0; }
  // Both require an id that has a transform.
  const glm::mat4& Transform(ElementId id) const { return transforms_.at(id); }
  const glm::mat4& InverseTransform(ElementId id) const { return inverse_transforms_.at(id); }
  // The inverse, or null for an id without a transform.
  const glm::mat4* FindInverse(ElementId id) const {
    auto it = inverse_transforms_.find(id);
    return it == inverse_transforms_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<ElementId, glm::mat4> transforms_;
  std::unordered_map<ElementId, glm::mat4> inverse_transforms_;
};

// A transform as the document stores it, read once for the whole batch it comes in:
// `places` for a usable transform other than the identity, which is `matrix`; otherwise
// the stored identity (`usable`) or a transform that places nothing (not `usable`), and
// the element stands where a load of the same stored element puts it. `form` keeps the
// stored bytes, which the scene tells again when it moves the element.
struct StoredTransform {
  bool places = false;
  bool usable = true;
  glm::mat4 matrix{1.0f};
  bool has_form = false;
  proto::AffineTransform form;

  static StoredTransform Read(const proto::AffineTransform& transform);
};

// The live store of the elements on the page. An id is *known* from its reservation for a
// uuid (GetNextPolyId) until its removal, *in the scene* from AddStroke until its
// removal, and *pending* in between. Ids are never reused. Main thread only.
//
// Every change of an element's transform, visibility, colour or spatial index is one
// mutation batch, which ends in one OnElementsMutated to the scene-graph listeners and
// then one call of the element notifier, or in nothing when no element of the scene
// changed.
class SceneGraph {
 public:
  using MutationFunction = std::function<ElementMutationType(ElementId, uint32_t)>;

  static constexpr ElementId kInvalidId = ElementId();
  // The largest serial plus one: an ElementId keeps 30 bits of serial.
  static constexpr uint32_t kSerialLimit = 1u << 30;

  SceneGraph(std::shared_ptr<GLResourceManager> gl_resources,
             std::shared_ptr<IElementListener> element_listener,
             std::shared_ptr<spatial::SpatialIndexFactoryInterface> spatial_index_factory);
  ~SceneGraph();
  SceneGraph(const SceneGraph&) = delete;
  SceneGraph& operator=(const SceneGraph&) = delete;

  // ---- Identity, addition and removal.

  // Reserves a new id for `uuid`; false (and the invalid id) when the uuid is mapped.
  bool GetNextPolyId(const std::string& uuid, ElementId* out);
  // Gives pending `id` its place in the z-order now: directly below `below`, when that
  // is an element of the scene, a pending element with a place or the invalid id (on
  // top). It lands there (LandingBelow) whatever lands or leaves before it. False, and
  // no place, for any other `below`.
  bool PlacePending(ElementId id, ElementId below);
  // Where pending `id` goes when it lands: directly below the returned element of the
  // scene, or on top for the invalid id. `requested` for an id without a place.
  ElementId LandingBelow(ElementId id, ElementId requested) const;
  // Puts the element directly below `below`, or on top when `below` is the invalid id
  // or not in the scene (logged then).
  void AddStroke(std::unique_ptr<ProcessedLine> line,
                 std::unique_ptr<SerializedElement> serialized, ElementId below);
  // Puts an element without a shape in the scene, as AddStroke puts a line: a stored
  // element whose data could not be converted. It is announced as any element is, and
  // keeps its uuid, its place in the z-order and a transform (`transform`, which must be
  // usable), so that it can be moved, removed and put back; nothing draws it, no region
  // query finds it, and it adds nothing to any bounds.
  // `stored_form`, when given, is the transform as the element is stored.
  void AddShapeless(ElementId id, const glm::mat4& transform,
                    std::unique_ptr<SerializedElement> serialized, ElementId below,
                    const proto::AffineTransform* stored_form = nullptr);

  // Removes the known ids among `ids`, pending ones included. The scene-graph listeners
  // hear of every removed id; the element notifier only of the elements that were in
  // the scene, since no addition was ever reported for a pending one.
  template <typename Range>
  void RemoveElements(const Range& ids, const SourceDetails& source) {
    std::vector<ElementId> list(std::begin(ids), std::end(ids));
    RemoveElementList(list, source);
  }
  void RemoveElements(ElementId id, const SourceDetails& source) {
    RemoveElementList(std::vector<ElementId>{id}, source);
  }
  // Every known id, pending ones included.
  void RemoveAllElements(const SourceDetails& source);

  bool IsElementInScene(ElementId id, bool log_if_missing = false) const;
  // True for an element in the scene that AddShapeless put there.
  bool IsShapeless(ElementId id) const { return shapeless_.count(id) != 0; }
  // True for an element in the scene held without a shape only because its transform
  // cannot place it: a transform that places it gives it its shape again.
  bool IsUnplaced(ElementId id) const { return unplaced_.count(id) != 0; }
  // True for an element in the scene read from a stored element, which reads stored
  // transforms as its load did.
  bool ReadsStoredTransforms(ElementId id) const { return stored_readings_.count(id) != 0; }
  bool IsKnownId(ElementId id, bool log_if_missing = false) const;
  ElementId UuidToElementId(const std::string& uuid) const;
  // The same without a warning for an unknown uuid.
  ElementId FindElementId(const std::string& uuid) const {
    auto it = uuid_to_id_.find(uuid);
    return it == uuid_to_id_.end() ? kInvalidId : it->second;
  }
  std::string ElementIdToUuid(ElementId id) const;
  UUIDGenerator* GetUUIDGenerator() { return &uuid_generator_; }
  ElementNotifier* GetElementNotifier() { return &element_notifier_; }
  // Who carries each pending element; told of a removal after the scene-graph
  // listeners, before the element notifier.
  PendingAdditions* pending_additions() { return &pending_additions_; }

  // ---- State and mutation.

  ElementMetadata GetElementMetadata(ElementId id) const;
  glm::vec4 GetColor(ElementId id) const;
  bool GetTextureUri(ElementId id, std::string* uri) const;

  // The batch core: `mutation` is called with each known id and its position in `ids`
  // (counted over every id, known or not).
  template <typename Range>
  void MutateElements(const Range& ids, const MutationFunction& mutation,
                      const SourceDetails& source) {
    std::vector<ElementMutationInfo> records;
    records.reserve(std::size(ids));
    uint32_t position = 0;
    for (const ElementId& id : ids) {
      const uint32_t i = position++;
      if (!IsKnownId(id, true)) continue;
      ElementMetadata before = GetElementMetadata(id);
      ElementMutationType type = mutation(id, i);
      if (IsElementInScene(id)) {
        records.push_back(ElementMutationInfo{type, std::move(before), GetElementMetadata(id)});
      }
    }
    FinishMutation(records, source);
  }

  void SetColor(ElementId id, const glm::vec4& color, const SourceDetails& source);

  // The matrix at position i becomes the transform of the id at position i. Ranges of
  // different lengths are refused.
  //
  // A change the document hears of (any origin but EngineInternal) is told in the form
  // it is stored in, and each element of the scene is placed where a load of that form
  // places it: a move keeps the stored scale and rotation bit for bit when the matrix
  // keeps the element's linear part, and moves only the stored translation. When a
  // matrix is not usable, or the form it is told in cannot place its element, the whole
  // batch is refused: nothing changes. For EngineInternal changes (the frames of an
  // animation) the matrix is the transform, and one that is not finite and invertible is
  // refused for its id, which keeps its transform.
  template <typename IdRange, typename MatrixRange>
  void TransformElements(const IdRange& ids, const MatrixRange& matrices,
                         const SourceDetails& source) {
    std::vector<ElementId> id_list(std::begin(ids), std::end(ids));
    std::vector<glm::mat4> matrix_list(std::begin(matrices), std::end(matrices));
    TransformElementList(id_list, matrix_list, source);
  }

  // The document's transforms, as a load of the stored elements reads them: entry i
  // places the id at position i, each on its own. For an element read from a stored path
  // or stroke a stored transform T places it at T times the line's stored unpacking, and
  // the stored identity in its own frame (see ProcessedLine); for an element the engine
  // made, or one that cannot be drawn, the stored transform is its transform. An element
  // whose stored transform cannot place it is held without a shape at the identity, as a
  // load holds it, and takes its shape again from a transform that places it. A pending
  // id keeps its stored transform until it lands. Ranges of different lengths are
  // refused.
  void PlaceAsStored(const std::vector<ElementId>& ids,
                     const std::vector<StoredTransform>& transforms, const SourceDetails& source);

  // Whether `transform`, stored for element `id`, places it: the question PlaceAsStored
  // asks, for a door that must refuse what the scene could not place. True for an id
  // that is not in the scene (a pending element is placed when it lands) and for an
  // element that cannot be drawn whose stored transform is usable.
  bool CanPlaceAsStored(ElementId id, const StoredTransform& transform) const;
  // Whether an engine change giving `id` the scene transform `matrix` can be stored and
  // placed (the question TransformElements asks of a change the document hears of).
  bool CanPlaceMoved(ElementId id, const glm::mat4& matrix) const;

  template <typename Range>
  void SetElementVisibility(const Range& ids, ElementVisibility visibility) {
    MutateElements(
        ids,
        [this, visibility](ElementId id, uint32_t) {
          visibilities_[id] = visibility;
          return kVisibility;
        },
        SourceDetails::EngineInternal());
  }
  void SetElementVisibility(ElementId id, ElementVisibility visibility) {
    SetElementVisibility(std::vector<ElementId>{id}, visibility);
  }

  // The index at position i replaces the index of the id at position i, when that id is
  // in the scene; the moved pointers are left empty, those of skipped ids stay with the
  // caller. Ranges of different lengths are refused.
  template <typename IdRange, typename IndexRange>
  void SetSpatialIndices(const IdRange& ids, IndexRange&& indices) {
    std::vector<ElementId> id_list(std::begin(ids), std::end(ids));
    std::vector<std::shared_ptr<spatial::SpatialIndex>*> slots;
    for (auto& index : indices) slots.push_back(&index);
    SetSpatialIndexList(id_list, slots);
  }
  void SetSpatialIndex(ElementId id, std::shared_ptr<spatial::SpatialIndex> index);

  // ---- Queries.

  bool IsElementVisible(ElementId id, ElementVisibility wanted) const;
  // Appends, in z-order, every id whose visibility matches.
  void GetElementIds(ElementVisibility visibility, std::vector<ElementId>* out);
  bool IsElementInRegion(ElementId id, const RegionQuery& query) const;
  // Appends, in z-order, every id in the region.
  void ElementsInRegion(const RegionQuery& query, std::vector<ElementId>* out);
  // The topmost id in the region; false (and `out` untouched) when there is none.
  bool TopElementInRegion(const RegionQuery& query, ElementId* out);

  // The element's width on screen as a fraction of the view's, in [1e-7, 1].
  float GetCoverage(const Camera& camera, ElementId id) const;
  // The mesh to draw the element with in this view, carrying its transform and colour.
  bool GetMesh(ElementId id, const Camera& camera, OptimizedMesh** out) const;
  // The world bounds of the elements in the scene among `ids`, shapeless ones left out;
  // the all-zero rect for none.
  rect GetBounds(const std::vector<ElementId>& ids) const;
  rect GetSceneBounds();

  // ---- Drawables, frame and listeners.

  void AddDrawable(std::shared_ptr<IDrawable> drawable);
  void RemoveDrawable(const IDrawable* drawable);
  const std::vector<std::shared_ptr<IDrawable>>& GetDrawables() const { return drawables_; }

  void Update(const Camera& camera);
  void AddListener(SceneGraphListener* listener);
  void RemoveListener(SceneGraphListener* listener);
  void AddUpdateListener(UpdateListener* listener);

  // The z-order of the elements in the scene.
  ElementIndex<ElementId>* element_index() { return &element_index_; }

  // Sets the serial of the next reservation.
  void SetNextSerialForTesting(uint32_t serial) { next_increasing_id_ = serial; }

 private:
  ElementId CreatePolyId();
  bool CanAddElement(ElementId id, const std::string& uuid) const;
  void RemoveElementList(const std::vector<ElementId>& ids, const SourceDetails& source);
  void RemoveElementInternal(ElementId id);
  // AddStroke and AddShapeless once their arguments are checked.
  void Insert(std::unique_ptr<ProcessedLine> line, std::unique_ptr<SerializedElement> serialized,
              ElementId below, std::shared_ptr<spatial::SpatialIndex> index);
  void FinishMutation(const std::vector<ElementMutationInfo>& records,
                      const SourceDetails& source);
  void TransformElementList(const std::vector<ElementId>& ids,
                            const std::vector<glm::mat4>& matrices, const SourceDetails& source);
  void SetSpatialIndexList(const std::vector<ElementId>& ids,
                           const std::vector<std::shared_ptr<spatial::SpatialIndex>*>& indices);
  // Where `transform` places an element whose line reads stored transforms by `reading`
  // (null: as its transform).
  // False (and the identity) when it places the element nowhere.
  struct StoredReading;
  static bool Resolve(const StoredTransform& transform, const StoredReading* reading,
                      glm::mat4* out);
  const StoredReading* ReadingOf(ElementId id) const;
  // The stored form an engine change to `matrix` of element `id` is told in, and where a
  // load of it places the element; false when that form places it nowhere.
  bool StoredFormOfMove(ElementId id, const glm::mat4& matrix, proto::AffineTransform* form,
                        glm::mat4* placed) const;
  // Gives an element held without a shape because of its transform its shape back, or
  // takes it away (the element stays in the scene, the z-order and the document).
  void SetUnplaced(ElementId id, bool unplaced);
  void TransformInternal(const std::vector<ElementId>& ids, const std::vector<glm::mat4>& matrices,
                         const SourceDetails& source);
  // The world bounds of an element in the scene.
  rect WorldBounds(ElementId id) const;
  // Records the current world bounds of an element in the scene in bounds_index_.
  void UpdateBoundsIndex(ElementId id);
  // Appends the candidates of `query` from the bounds index, in no order; false when
  // the index cannot answer this query. With `enclosed`, the candidates that the region
  // encloses, which are in it, go there instead of to `out`.
  bool IndexedCandidates(const RegionQuery& query, std::vector<ElementId>* out,
                         std::vector<ElementId>* enclosed = nullptr);
  // True when sorting this many candidates beats walking the whole z-order.
  bool FewCandidates(size_t candidates) const;
  // A candidate of a region query, and whether the region encloses it.
  struct Candidate {
    uint64_t label;
    ElementId id;
    bool enclosed;
  };
  // The candidates to test and those enclosed, bottom first.
  std::vector<Candidate> SortedCandidates(const std::vector<ElementId>& tested,
                                          const std::vector<ElementId>& enclosed) const;
  // Entry i tells whether the id at z-order position i is among `tested`, `enclosed` or
  // neither.
  enum Mark : uint8_t { kUnmarked, kTested, kEnclosed };
  std::vector<uint8_t> ZOrderMarks(const std::vector<ElementId>& tested,
                                   const std::vector<ElementId>& enclosed);
  // The exact test of the region against the element's spatial index, without the
  // visibility and filter steps.
  bool RegionTouchesElement(ElementId id, const RegionQuery& query) const;

  std::shared_ptr<spatial::SpatialIndexFactoryInterface> spatial_index_factory_;
  uint32_t next_increasing_id_ = 1;
  PolyStore poly_store_;
  ElementNotifier element_notifier_;
  PendingAdditions pending_additions_;
  std::vector<std::shared_ptr<IDrawable>> drawables_;
  ElementTransforms element_transforms_;
  std::unordered_map<ElementId, std::shared_ptr<spatial::SpatialIndex>> spatial_indices_;
  std::unordered_map<ElementId, ElementVisibility> visibilities_;
  std::unordered_map<ElementId, ElementAttributes> attributes_;
  std::unordered_map<ElementId, ElementColor> colors_;
  // The elements in the scene without a shape (AddShapeless).
  std::unordered_set<ElementId> shapeless_;
  // How stored transforms read for the elements in the scene whose line does not take
  // them as they are (paths); `packing` undoes `unpacking`, for what the document hears.
  struct StoredReading {
    glm::mat4 unpacking;
    glm::mat4 own_frame;
    glm::mat4 packing;
    bool unusable_in_own_frame;
  };
  std::unordered_map<ElementId, StoredReading> stored_readings_;
  // The elements held without a shape because their transform cannot place them, with
  // the spatial index of the shape they take back (their meshes stay in the poly store).
  std::unordered_map<ElementId, std::shared_ptr<spatial::SpatialIndex>> unplaced_;
  // Each element's transform as the document stores it, and where that form places it.
  struct StoredForm {
    proto::AffineTransform form;
    glm::mat4 placed;
  };
  std::unordered_map<ElementId, StoredForm> stored_forms_;
  // Stored transforms given to pending elements, read once they land.
  std::unordered_map<ElementId, StoredTransform> pending_stored_;
  UUIDGenerator uuid_generator_;
  std::unordered_map<std::string, ElementId> uuid_to_id_;
  std::unordered_map<ElementId, std::string> id_to_uuid_;
  ElementIndex<ElementId> element_index_;
  // The elements in the scene by world bounds, for region queries.
  ElementBoundsIndex bounds_index_;
  std::shared_ptr<EventDispatch<SceneGraphListener>> listeners_;
  std::shared_ptr<EventDispatch<UpdateListener>> update_listeners_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_SCENE_GRAPH_H_
