#include "engine/scene/graph/scene_graph.h"

#include <algorithm>
#include <cmath>

#include "engine/util/dbg/errors.h"
#include "engine/util/random.h"
#include "glm/gtc/matrix_inverse.hpp"

namespace corvane {

namespace {

// The index of an element without a shape: no query touches it, and its bounds are
// never asked for (SceneGraph::GetBounds leaves it out).
class ShapelessIndex : public spatial::SpatialIndex {
 public:
  bool Intersects(const rect&, const glm::mat4&) const override { return false; }
  rect Bounds(const glm::mat4&) override { return rect(); }
  Mesh DebugMesh() override { return Mesh(); }
  bool HitsOnlyOnShape() const override { return true; }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// StoredTransform

StoredTransform StoredTransform::Read(const proto::AffineTransform& transform) {
  StoredTransform stored;
  glm::mat4 matrix(1.0f);
  stored.usable = util::ReadUsableTransform(transform, &matrix);
  stored.places = stored.usable && matrix != glm::mat4(1.0f);
  if (stored.places) stored.matrix = matrix;
  stored.has_form = true;
  stored.form = transform;
  return stored;
}

// ---------------------------------------------------------------------------------------
// ElementTransforms

bool ElementTransforms::Set(ElementId id, const glm::mat4& m) {
  if (TrySet(id, m)) return true;
  SLOG(kLogError, "refusing transform of id %s: the matrix is not finite and invertible",
       id.ToString().c_str());
  return false;
}

bool ElementTransforms::TrySet(ElementId id, const glm::mat4& m) {
  glm::mat4 inverse;
  if (!InvertUsableTransform(m, &inverse)) return false;
  transforms_[id] = m;
  inverse_transforms_[id] = inverse;
  return true;
}

void ElementTransforms::Remove(ElementId id) {
  transforms_.erase(id);
  inverse_transforms_.erase(id);
}

// ---------------------------------------------------------------------------------------
// Construction

SceneGraph::SceneGraph(std::shared_ptr<GLResourceManager> gl_resources,
                       std::shared_ptr<IElementListener> element_listener,
                       std::shared_ptr<spatial::SpatialIndexFactoryInterface> spatial_index_factory)
    : spatial_index_factory_(std::move(spatial_index_factory)),
      next_increasing_id_(1),
      poly_store_(std::move(gl_resources)),
      element_notifier_(std::move(element_listener)),
      uuid_generator_(RandomUint64()),
      listeners_(std::make_shared<EventDispatch<SceneGraphListener>>()),
      update_listeners_(std::make_shared<EventDispatch<UpdateListener>>()) {
  if (spatial_index_factory_) spatial_index_factory_->SetSceneGraph(this);
}

SceneGraph::~SceneGraph() {
  if (spatial_index_factory_) spatial_index_factory_->SetSceneGraph(nullptr);
  SLOG(kLogInfo, "sceneGraph dtor");
}

// ---------------------------------------------------------------------------------------
// Identity

ElementId SceneGraph::CreatePolyId() {
  const uint32_t n = next_increasing_id_;
  // An ElementId keeps 30 bits of serial: a larger one would alias an earlier id.
  Expect(n < kSerialLimit, "n < kSerialLimit", "CreatePolyId", __FILE__, __LINE__);
  Expect(++next_increasing_id_ > n, "++next_increasing_id_ > n", "CreatePolyId", __FILE__,
         __LINE__);
  return ElementId(ElementId::kPoly, n);
}

bool SceneGraph::GetNextPolyId(const std::string& uuid, ElementId* out) {
  *out = kInvalidId;
  if (uuid_to_id_.count(uuid) != 0) {
    SLOG(kLogError, "attempting to remap uuid %s to a new poly", uuid.c_str());
    return false;
  }
  const ElementId id = CreatePolyId();
  uuid_to_id_.emplace(uuid, id);
  id_to_uuid_.emplace(id, uuid);
  *out = id;
  return true;
}

bool SceneGraph::PlacePending(ElementId id, ElementId below) {
  if (IsElementInScene(id) || pending_additions_.IsPlaced(id)) return false;
  if (below != kInvalidId && !element_index_.Contains(below) &&
      !pending_additions_.IsPlaced(below)) {
    return false;
  }
  pending_additions_.PlaceBelow(id, below);
  return true;
}

ElementId SceneGraph::LandingBelow(ElementId id, ElementId requested) const {
  return pending_additions_.IsPlaced(id) ? pending_additions_.LandingBelow(id) : requested;
}

bool SceneGraph::CanAddElement(ElementId id, const std::string& uuid) const {
  if (IsElementInScene(id)) {
    SLOG(kLogError, "Got a repeat add for the same UUID = %s", uuid.c_str());
    return false;
  }
  if (id == kInvalidId || uuid.empty()) {
    SLOG(kLogError, "Attempting to add an invalid id!");
    return false;
  }
  auto by_id = id_to_uuid_.find(id);
  if (by_id != id_to_uuid_.end() && by_id->second != uuid) {
    SLOG(kLogError, "Attempting to remap id %s to uuid %s! (id already mapped)",
         id.ToString().c_str(), uuid.c_str());
    return false;
  }
  auto by_uuid = uuid_to_id_.find(uuid);
  if (by_uuid != uuid_to_id_.end() && by_uuid->second != id) {
    SLOG(kLogError, "Attempting to remap id %s to uuid %s! (uuid already mapped)",
         id.ToString().c_str(), uuid.c_str());
    return false;
  }
  return true;
}

bool SceneGraph::IsElementInScene(ElementId id, bool log_if_missing) const {
  if (spatial_indices_.count(id) != 0) return true;
  if (log_if_missing) {
    SLOG(kLogWarning, "attempted operation on id %s, but it was not found",
         id.ToString().c_str());
  }
  return false;
}

bool SceneGraph::IsKnownId(ElementId id, bool log_if_missing) const {
  if (id_to_uuid_.count(id) != 0) return true;
  if (log_if_missing) {
    SLOG(kLogWarning, "looking for id %s, but it was not found", id.ToString().c_str());
  }
  return false;
}

ElementId SceneGraph::UuidToElementId(const std::string& uuid) const {
  auto it = uuid_to_id_.find(uuid);
  if (it == uuid_to_id_.end()) {
    SLOG(kLogWarning,
         "Attempting to find the ElementId corresponding to uuid %s, but no mapping was found. "
         "(Did you call getNext*Id(uuid)?",
         uuid.c_str());
    return kInvalidId;
  }
  return it->second;
}

std::string SceneGraph::ElementIdToUuid(ElementId id) const {
  auto it = id_to_uuid_.find(id);
  if (it == id_to_uuid_.end()) {
    SLOG(kLogWarning,
         "Attempting to find the uuid corresponding to ElementId %s, but no mapping was found.",
         id.ToString().c_str());
    return std::string();
  }
  return it->second;
}

// ---------------------------------------------------------------------------------------
// Addition and removal

void SceneGraph::AddStroke(std::unique_ptr<ProcessedLine> line,
                           std::unique_ptr<SerializedElement> serialized, ElementId below) {
  if (!line || line->meshes.empty() || !serialized) {
    SLOG(kLogError, "bad args to addStroke");
    return;
  }
  std::shared_ptr<spatial::SpatialIndex> index;
  // The index is made once the element is known to go in.
  Insert(std::move(line), std::move(serialized), below, std::move(index));
}

void SceneGraph::AddShapeless(ElementId id, const glm::mat4& transform,
                              std::unique_ptr<SerializedElement> serialized, ElementId below,
                              const proto::AffineTransform* stored_form) {
  if (!serialized) {
    SLOG(kLogError, "bad args to addShapeless");
    return;
  }
  auto line = std::make_unique<ProcessedLine>(id);
  line->transform = transform;
  if (stored_form != nullptr) {
    line->has_stored_form = true;
    line->stored_form = *stored_form;
  }
  Insert(std::move(line), std::move(serialized), below, std::make_shared<ShapelessIndex>());
}

void SceneGraph::Insert(std::unique_ptr<ProcessedLine> line,
                        std::unique_ptr<SerializedElement> serialized, ElementId below,
                        std::shared_ptr<spatial::SpatialIndex> index) {
  const ElementId id = line->id;
  if (!CanAddElement(id, serialized->uuid)) return;
  if (serialized->id != id) {
    SLOG(kLogError, "line id %s doesn't match serializedLine id %s", id.ToString().c_str(),
         serialized->id.ToString().c_str());
    return;
  }
  SLOG(kLogInfo, "Adding line to scene graph, id: %s, uuid %s, belowId: %s",
       id.ToString().c_str(), serialized->uuid.c_str(), below.ToString().c_str());

  // How the line reads stored transforms, kept for the moves the document relays. Even
  // while its transform cannot place it: a later one may.
  std::unique_ptr<StoredReading> reading;
  if (line->reads_stored || line->stored_unpacking != glm::mat4(1.0f) ||
      line->own_frame != glm::mat4(1.0f)) {
    reading = std::make_unique<StoredReading>(
        StoredReading{line->stored_unpacking, line->own_frame,
                      glm::inverse(line->stored_unpacking), line->unusable_in_own_frame});
  }
  // The transform as the document stores it, for an element read from storage. An
  // element the engine made is announced with its first level's matrix, which need not be
  // the one it is drawn with: its first move is told from the matrix it is drawn with.
  bool has_form = line->has_stored_form;
  proto::AffineTransform form = line->stored_form;
  // A transform set while the element was pending wins over the line's; a stored one is
  // read now, as the line reads it. A line that its own transform cannot place could be
  // neither drawn nor hit: the element goes in without a shape at the identity, as a
  // stored element that cannot be converted does, so that it is still announced, placed
  // in the z-order, moved and removed; its shape is kept for a transform that places it.
  glm::mat4 placement = line->transform;
  bool placeable = true;
  auto stored = pending_stored_.find(id);
  if (stored != pending_stored_.end()) {
    placeable = Resolve(stored->second, reading.get(), &placement);
    has_form = stored->second.has_form;
    form = stored->second.form;
    pending_stored_.erase(stored);
  }
  const bool has_shape = index == nullptr;
  bool unplaced = false;
  // A transform the engine gave the element while it was pending is told from its matrix.
  if (element_transforms_.Contains(id)) has_form = false;
  if (!element_transforms_.Contains(id) &&
      !(placeable && element_transforms_.TrySet(id, placement))) {
    SLOG(kLogError, "element %s cannot be placed: it is kept without a shape",
         serialized->uuid.c_str());
    unplaced = has_shape;
    element_transforms_.TrySet(id, glm::mat4(1.0f));
  }
  if (reading != nullptr) stored_readings_.emplace(id, *reading);
  if (has_form) stored_forms_[id] = StoredForm{form, element_transforms_.Transform(id)};

  listeners_->Send(&SceneGraphListener::PreElementAdded, this, line.get(), serialized.get(),
                   element_transforms_.Transform(id));

  if (has_shape) index = spatial_index_factory_->CreateIndex(*line);
  if (unplaced) {
    unplaced_[id] = std::move(index);
    index = std::make_shared<ShapelessIndex>();
  }
  if (!has_shape || unplaced) shapeless_.insert(id);
  spatial_indices_[id] = std::move(index);

  uuid_to_id_.emplace(serialized->uuid, id);
  id_to_uuid_.emplace(id, serialized->uuid);

  attributes_[id] = line->attributes;
  poly_store_.Add(std::move(line));

  if (element_index_.Contains(below)) {
    element_index_.AddBelow(id, below);
    pending_additions_.Landed(id, below);
  } else {
    if (below != kInvalidId) {
      SLOG(kLogError, "request to add below id %s, but it was not found",
           below.ToString().c_str());
    }
    element_index_.AddToTop(id);
    pending_additions_.Landed(id, kInvalidId);
  }
  UpdateBoundsIndex(id);

  listeners_->Send(&SceneGraphListener::OnElementAdded, this, id);
  element_notifier_.ElementAdded(*serialized);
}

void SceneGraph::RemoveElementList(const std::vector<ElementId>& ids,
                                   const SourceDetails& source) {
  // Sized once, before the elements' memory is given back one element at a time.
  std::vector<ElementId> removed_ids;
  std::vector<std::string> removed_uuids;
  removed_ids.reserve(ids.size());
  removed_uuids.reserve(ids.size());
  for (const ElementId& id : ids) {
    SLOG(kLogInfo, "removing element %s", id.ToString().c_str());
    if (IsKnownId(id, true)) {
      removed_ids.push_back(id);
      // Only an element that entered the scene was ever reported as added. A pending one
      // leaves without a word to the outside: its adder hears of the removal through the
      // pending additions and drops it, so no addition follows either.
      if (IsElementInScene(id)) removed_uuids.push_back(id_to_uuid_.at(id));
      RemoveElementInternal(id);
    } else {
      SLOG(kLogWarning, "%s is NOT a known id", id.ToString().c_str());
    }
  }
  listeners_->Send(&SceneGraphListener::OnElementsRemoved, this, removed_ids);
  pending_additions_.ElementsRemoved(this, removed_ids);
  if (!removed_uuids.empty()) element_notifier_.ElementsRemoved(removed_uuids, source);
}

void SceneGraph::RemoveAllElements(const SourceDetails& source) {
  SLOG(kLogInfo, "removing all elements");
  std::vector<ElementId> ids;
  ids.reserve(id_to_uuid_.size());
  for (const auto& entry : id_to_uuid_) ids.push_back(entry.first);
  RemoveElementList(ids, source);
}

void SceneGraph::RemoveElementInternal(ElementId id) {
  SLOG(kLogInfo, "scenegraph removing element %s", id.ToString().c_str());
  if (id.Kind() != ElementId::kPoly) {
    RuntimeError(FormatErrorLocation(
        StringPrintf("Can't handle elements this type! (%s)", id.ToString().c_str()),
        "RemoveElementInternal", __FILE__, __LINE__));
  }
  // A pending element has no meshes and no place in the z-order yet.
  const bool in_scene = IsElementInScene(id);
  if (in_scene) poly_store_.Remove(id);
  spatial_indices_.erase(id);
  colors_.erase(id);
  shapeless_.erase(id);
  unplaced_.erase(id);
  stored_forms_.erase(id);
  stored_readings_.erase(id);
  pending_stored_.erase(id);
  // Ids are never reused: nothing else can read these entries again.
  visibilities_.erase(id);
  attributes_.erase(id);
  element_transforms_.Remove(id);
  bounds_index_.Remove(id);
  auto it = id_to_uuid_.find(id);
  if (it != id_to_uuid_.end()) {
    uuid_to_id_.erase(it->second);
    id_to_uuid_.erase(it);
  }
  if (in_scene) {
    // The pending elements placed under it keep their place: under the element above.
    if (pending_additions_.HasGap(id)) {
      ElementId above = kInvalidId;
      element_index_.KeyAbove(id, &above);
      pending_additions_.LeftScene(id, above);
    }
    element_index_.Remove(id);
  } else {
    pending_additions_.Unplace(id);
  }
}

// ---------------------------------------------------------------------------------------
// State and mutation

ElementMetadata SceneGraph::GetElementMetadata(ElementId id) const {
  if (!IsKnownId(id, true)) {
    SLOG(kLogError, "%s id not known id", id.ToString().c_str());
    return ElementMetadata();
  }
  ElementMetadata m;
  m.id = id;
  m.uuid = id_to_uuid_.at(id);
  if (element_transforms_.Contains(id)) m.transform = element_transforms_.Transform(id);
  auto vis = visibilities_.find(id);
  m.visibility = vis == visibilities_.end() ? kVisibilityAll : vis->second;
  auto attr = attributes_.find(id);
  if (attr != attributes_.end()) m.attributes = attr->second;
  auto color = colors_.find(id);
  if (color != colors_.end()) m.color = color->second;
  return m;
}

glm::vec4 SceneGraph::GetColor(ElementId id) const {
  ElementColor color;
  auto it = colors_.find(id);
  if (it != colors_.end()) color = it->second;
  if (color.multiplier == glm::vec4(0, 0, 0, 0)) return color.addend;
  if (!IsElementInScene(id, true) || IsShapeless(id)) return glm::vec4(0, 0, 0, 0);
  OptimizedMesh* mesh = nullptr;
  if (!poly_store_.GetMesh(id, 0.0f, &mesh)) return glm::vec4(0, 0, 0, 0);
  return color.addend + color.multiplier * mesh->color;
}

bool SceneGraph::GetTextureUri(ElementId id, std::string* uri) const {
  if (!IsElementInScene(id, true) || IsShapeless(id)) return false;
  OptimizedMesh* mesh = nullptr;
  if (!poly_store_.GetMesh(id, 0.0f, &mesh)) return false;
  if (mesh->type != Textured || !mesh->texture) return false;
  *uri = mesh->texture->uri;
  return true;
}

void SceneGraph::FinishMutation(const std::vector<ElementMutationInfo>& records,
                                const SourceDetails& source) {
  if (records.empty()) return;
  listeners_->Send(&SceneGraphListener::OnElementsMutated, this, records);
  // Only transforms reach the document, each as it stores it: the form the scene placed
  // the element by, or else what a load reads back as this transform.
  const bool any_transform =
      std::any_of(records.begin(), records.end(),
                  [](const ElementMutationInfo& record) { return record.type == kTransform; });
  if (!any_transform) {
    element_notifier_.ElementsMutated(records, source);
    return;
  }
  // Nothing is told of this source (the document's own relays): no forms to write.
  if (!element_notifier_.GetCallbackFlags(source).any) return;
  std::vector<proto::AffineTransform> forms(records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    const ElementMutationInfo& record = records[i];
    if (record.type != kTransform) continue;
    auto form = stored_forms_.find(record.after.id);
    if (form != stored_forms_.end() && form->second.placed == record.after.transform) {
      forms[i] = form->second.form;
      continue;
    }
    const StoredReading* reading = ReadingOf(record.after.id);
    util::WriteToProto(&forms[i], reading == nullptr ? record.after.transform
                                                     : record.after.transform * reading->packing);
  }
  element_notifier_.ElementsMutated(records, forms, source);
}

const SceneGraph::StoredReading* SceneGraph::ReadingOf(ElementId id) const {
  auto reading = stored_readings_.find(id);
  return reading == stored_readings_.end() ? nullptr : &reading->second;
}

bool SceneGraph::Resolve(const StoredTransform& transform, const StoredReading* reading,
                         glm::mat4* out) {
  *out = glm::mat4(1.0f);
  if (reading == nullptr) {
    if (!transform.usable) return false;
    *out = transform.matrix;
    return true;
  }
  if (transform.places) {
    *out = transform.matrix * reading->unpacking;
  } else if (transform.usable || reading->unusable_in_own_frame) {
    *out = reading->own_frame;
  } else {
    return false;
  }
  if (IsUsableTransform(*out)) return true;
  *out = glm::mat4(1.0f);
  return false;
}

bool SceneGraph::CanPlaceAsStored(ElementId id, const StoredTransform& transform) const {
  if (!IsElementInScene(id)) return true;
  glm::mat4 placed;
  if (IsShapeless(id) && !IsUnplaced(id)) return transform.usable;
  return Resolve(transform, ReadingOf(id), &placed);
}

namespace {

// Whether two element transforms share their linear part (all but the translation).
bool SameLinearPart(const glm::mat4& a, const glm::mat4& b) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (c == 3 && r < 2) continue;
      if (!(a[c][r] == b[c][r])) return false;
    }
  }
  return true;
}

}  // namespace

bool SceneGraph::StoredFormOfMove(ElementId id, const glm::mat4& matrix,
                                  proto::AffineTransform* form, glm::mat4* placed) const {
  const StoredReading* reading = ReadingOf(id);
  auto current = stored_forms_.find(id);
  if (current != stored_forms_.end() && SameLinearPart(matrix, current->second.placed)) {
    // A translation: the stored scale and rotation stay as they are, bit for bit.
    *form = current->second.form;
    const float dx = matrix[3][0] - current->second.placed[3][0];
    const float dy = matrix[3][1] - current->second.placed[3][1];
    if (dx != 0.0f) form->set_tx(form->tx() + dx);
    if (dy != 0.0f) form->set_ty(form->ty() + dy);
  } else {
    util::WriteToProto(form, reading == nullptr ? matrix : matrix * reading->packing);
  }
  const StoredTransform stored = StoredTransform::Read(*form);
  return stored.usable && Resolve(stored, reading, placed);
}

bool SceneGraph::CanPlaceMoved(ElementId id, const glm::mat4& matrix) const {
  if (!IsUsableTransform(matrix)) return false;
  if (!IsElementInScene(id)) return true;
  proto::AffineTransform form;
  glm::mat4 placed;
  return StoredFormOfMove(id, matrix, &form, &placed);
}

void SceneGraph::SetUnplaced(ElementId id, bool unplaced) {
  if (unplaced == IsUnplaced(id)) return;
  std::shared_ptr<spatial::SpatialIndex>& slot = spatial_indices_.at(id);
  if (unplaced) {
    unplaced_[id] = std::move(slot);
    slot = std::make_shared<ShapelessIndex>();
    shapeless_.insert(id);
    return;
  }
  auto it = unplaced_.find(id);
  slot = std::move(it->second);
  unplaced_.erase(it);
  shapeless_.erase(id);
}

void SceneGraph::PlaceAsStored(const std::vector<ElementId>& ids,
                               const std::vector<StoredTransform>& transforms,
                               const SourceDetails& source) {
  if (ids.size() != transforms.size()) {
    SLOG(kLogError, "PlaceAsStored: refusing %u ids with %u transforms",
         static_cast<unsigned>(ids.size()), static_cast<unsigned>(transforms.size()));
    return;
  }
  // Elements of the scene are placed as one batch; a pending one reads its stored
  // transform when it lands; an unknown id goes through the batch, which logs it.
  std::vector<ElementId> batch_ids;
  std::vector<const StoredTransform*> batch;
  batch_ids.reserve(ids.size());
  batch.reserve(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    const ElementId id = ids[i];
    if (IsKnownId(id) && !IsElementInScene(id)) {
      element_transforms_.Remove(id);
      pending_stored_[id] = transforms[i];
      continue;
    }
    batch_ids.push_back(id);
    batch.push_back(&transforms[i]);
  }
  MutateElements(
      batch_ids,
      [this, &batch](ElementId id, uint32_t i) {
        const StoredTransform& stored = *batch[i];
        glm::mat4 placement;
        const bool placed = Resolve(stored, ReadingOf(id), &placement);
        // A load holds an element its stored transform cannot place without a shape, at
        // the identity; one that places it has its shape.
        if (!placed && !IsShapeless(id)) {
          SLOG(kLogError, "element %s cannot be placed by its stored transform: it is kept "
               "without a shape", ElementIdToUuid(id).c_str());
        }
        if (IsUnplaced(id) || !IsShapeless(id)) SetUnplaced(id, !placed);
        element_transforms_.Set(id, placement);
        if (stored.has_form) {
          stored_forms_[id] = StoredForm{stored.form, placement};
        } else {
          stored_forms_.erase(id);
        }
        UpdateBoundsIndex(id);
        return kTransform;
      },
      source);
}

void SceneGraph::SetColor(ElementId id, const glm::vec4& color, const SourceDetails& source) {
  MutateElements(
      std::vector<ElementId>{id},
      [this, color](ElementId element, uint32_t) {
        ElementColor& entry = colors_[element];
        entry.multiplier = glm::vec4(0, 0, 0, 0);
        entry.addend = color;
        return kColor;
      },
      source);
}

void SceneGraph::TransformElementList(const std::vector<ElementId>& ids,
                                      const std::vector<glm::mat4>& matrices,
                                      const SourceDetails& source) {
  if (ids.size() != matrices.size()) {
    SLOG(kLogError, "TransformElements: refusing %u ids with %u matrices",
         static_cast<unsigned>(ids.size()), static_cast<unsigned>(matrices.size()));
    return;
  }
  if (source.origin == SourceDetails::Origin::EngineInternal) {
    TransformInternal(ids, matrices, source);
    return;
  }
  // A change the document hears of: every matrix must give a stored form that places
  // its element, or nothing changes.
  std::vector<proto::AffineTransform> forms(ids.size());
  std::vector<glm::mat4> placed(ids.size());
  // The transform each form was found from; an id listed again finds its form anew from
  // the one the batch gave it.
  std::vector<glm::mat4> before(ids.size());
  std::vector<bool> found(ids.size(), false);
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!IsUsableTransform(matrices[i])) {
      SLOG(kLogError, "refusing transform of id %s: the matrix is not finite and invertible",
           ids[i].ToString().c_str());
      return;
    }
    if (!IsElementInScene(ids[i])) continue;
    if (!StoredFormOfMove(ids[i], matrices[i], &forms[i], &placed[i])) {
      SLOG(kLogError, "refusing transform of id %s: its stored form cannot place it",
           ids[i].ToString().c_str());
      return;
    }
    before[i] = element_transforms_.Transform(ids[i]);
    found[i] = true;
  }
  MutateElements(
      ids,
      [&](ElementId id, uint32_t i) {
        if (!IsElementInScene(id)) {
          element_transforms_.Set(id, matrices[i]);
          pending_stored_.erase(id);  // The latest transform wins.
          return kTransform;
        }
        // Placed where a load of the stored form puts it.
        const bool fresh = found[i] && element_transforms_.Transform(id) == before[i];
        if ((fresh || StoredFormOfMove(id, matrices[i], &forms[i], &placed[i])) &&
            element_transforms_.Set(id, placed[i])) {
          stored_forms_[id] = StoredForm{forms[i], placed[i]};
          SetUnplaced(id, false);
          UpdateBoundsIndex(id);
        }
        return kTransform;
      },
      source);
}

void SceneGraph::TransformInternal(const std::vector<ElementId>& ids,
                                   const std::vector<glm::mat4>& matrices,
                                   const SourceDetails& source) {
  // Refused matrices leave their ids out of the batch, keeping the pairing of the rest.
  std::vector<ElementId> accepted_ids;
  std::vector<const glm::mat4*> accepted;
  accepted_ids.reserve(ids.size());
  accepted.reserve(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!IsUsableTransform(matrices[i])) {
      SLOG(kLogError, "refusing transform of id %s: the matrix is not finite and invertible",
           ids[i].ToString().c_str());
      continue;
    }
    accepted_ids.push_back(ids[i]);
    accepted.push_back(&matrices[i]);
  }
  MutateElements(
      accepted_ids,
      [this, &accepted](ElementId id, uint32_t i) {
        if (element_transforms_.Set(id, *accepted[i])) {
          if (IsElementInScene(id)) {
            UpdateBoundsIndex(id);
          } else {
            pending_stored_.erase(id);  // The latest transform wins.
          }
        }
        return kTransform;
      },
      source);
}

void SceneGraph::SetSpatialIndexList(
    const std::vector<ElementId>& ids,
    const std::vector<std::shared_ptr<spatial::SpatialIndex>*>& indices) {
  if (ids.size() != indices.size()) {
    SLOG(kLogError, "SetSpatialIndices: refusing %u ids with %u indices",
         static_cast<unsigned>(ids.size()), static_cast<unsigned>(indices.size()));
    return;
  }
  MutateElements(
      ids,
      [this, &indices](ElementId id, uint32_t i) {
        // A pending element gets its index from AddStroke; creating the entry here
        // would put it "in the scene" without meshes or z-order.
        if (IsElementInScene(id, true)) {
          // An element held without a shape keeps the index for its shape.
          auto unplaced = unplaced_.find(id);
          if (unplaced != unplaced_.end()) {
            unplaced->second = std::move(*indices[i]);
          } else {
            spatial_indices_[id] = std::move(*indices[i]);
          }
          UpdateBoundsIndex(id);
        }
        return kSpatialIndex;
      },
      SourceDetails::EngineInternal());
}

void SceneGraph::SetSpatialIndex(ElementId id, std::shared_ptr<spatial::SpatialIndex> index) {
  std::vector<std::shared_ptr<spatial::SpatialIndex>> indices;
  indices.push_back(std::move(index));
  SetSpatialIndices(std::vector<ElementId>{id}, indices);
}

// ---------------------------------------------------------------------------------------
// Queries

bool SceneGraph::IsElementVisible(ElementId id, ElementVisibility wanted) const {
  auto it = visibilities_.find(id);
  return VisibilityMatches(wanted, it == visibilities_.end() ? kVisibilityAll : it->second);
}

void SceneGraph::GetElementIds(ElementVisibility visibility, std::vector<ElementId>* out) {
  for (const ElementId& id : element_index_.GetIds()) {
    if (IsElementVisible(id, visibility)) out->push_back(id);
  }
}

bool SceneGraph::IsElementInRegion(ElementId id, const RegionQuery& query) const {
  if (!IsElementVisible(id, query.visibility)) return false;
  if (query.filter && !query.filter(id)) return false;
  return RegionTouchesElement(id, query);
}

bool SceneGraph::RegionTouchesElement(ElementId id, const RegionQuery& query) const {
  auto index = spatial_indices_.find(id);
  const glm::mat4* inverse = element_transforms_.FindInverse(id);
  if (index == spatial_indices_.end() || inverse == nullptr) {
    SLOG(kLogWarning, "attempted operation on id %s, but it was not found",
         id.ToString().c_str());
    return false;
  }
  const glm::mat4 m = *inverse * query.transform;
  return index->second->Intersects(query.region, m);
}

void SceneGraph::UpdateBoundsIndex(ElementId id) {
  const std::shared_ptr<spatial::SpatialIndex>& index = spatial_indices_.at(id);
  const glm::mat4* inverse = element_transforms_.FindInverse(id);
  // An element without a shape is in no region.
  if (IsShapeless(id)) {
    bounds_index_.Remove(id);
    return;
  }
  // Without an index or a transform the element is tested by every query, as every
  // element was before there were bounds to go by.
  if (index == nullptr || inverse == nullptr) {
    bounds_index_.SetApart(id);
    return;
  }
  // The index-space bounds first: the index remembers the last matrix it was asked
  // with, and the world bounds are asked again when the element is drawn.
  const glm::mat4& transform = element_transforms_.Transform(id);
  const rect index_bounds = index->Bounds(glm::mat4(1.0f));
  bounds_index_.Set(id, index_bounds, index->Bounds(transform), transform, *inverse,
                    index->HitsOnlyOnShape(), index->HitsWhenCovered());
}

bool SceneGraph::IndexedCandidates(const RegionQuery& query, std::vector<ElementId>* out,
                                   std::vector<ElementId>* enclosed) {
  // A query frame that leaves the page plane, or a region that is not finite: every
  // element is tested.
  if (!ElementBoundsIndex::KeepsPagePlane(query.transform)) return false;
  const rect world = ElementBoundsIndex::Grow(query.region.Transform(query.transform));
  if (!std::isfinite(world.Left()) || !std::isfinite(world.Right()) ||
      !std::isfinite(world.Top()) || !std::isfinite(world.Bottom())) {
    return false;
  }
  const bool clear_area = ElementBoundsIndex::HasClearArea(query.region, world);
  if (enclosed == nullptr) {
    bounds_index_.Query(world, clear_area, out);
    return true;
  }
  const ElementBoundsIndex::Enclosure enclosure =
      ElementBoundsIndex::Enclosure::Of(query.region, query.transform);
  bounds_index_.Query(world, clear_area, &enclosure, out, enclosed);
  return true;
}

bool SceneGraph::FewCandidates(size_t candidates) const {
  // Sorting most of the scene costs more than walking it.
  return candidates <= element_index_.size() / 4 + 16;
}

std::vector<SceneGraph::Candidate> SceneGraph::SortedCandidates(
    const std::vector<ElementId>& tested, const std::vector<ElementId>& enclosed) const {
  std::vector<Candidate> sorted;
  sorted.reserve(tested.size() + enclosed.size());
  for (const ElementId& id : tested) sorted.push_back(Candidate{element_index_.Label(id), id, false});
  for (const ElementId& id : enclosed) sorted.push_back(Candidate{element_index_.Label(id), id, true});
  std::sort(sorted.begin(), sorted.end(),
            [](const Candidate& a, const Candidate& b) { return a.label < b.label; });
  return sorted;
}

std::vector<uint8_t> SceneGraph::ZOrderMarks(const std::vector<ElementId>& tested,
                                             const std::vector<ElementId>& enclosed) {
  const std::vector<ElementId>& ids = element_index_.GetIds();
  std::vector<uint8_t> marks(ids.size(), kUnmarked);
  // Marked by serial, then read off in z-order: a look-up of each candidate's position
  // would reach into the z-order's map once per candidate. Only while the serials in
  // use are not far more than the elements.
  const size_t most = 4 * ids.size() + 4096;
  std::vector<uint8_t> by_serial;
  bool dense = true;
  for (const std::vector<ElementId>* list : {&tested, &enclosed}) {
    const uint8_t mark = list == &tested ? kTested : kEnclosed;
    for (const ElementId& id : *list) {
      const size_t serial = id.Serial();
      if (serial >= most) {
        dense = false;
        break;
      }
      if (serial >= by_serial.size()) {
        by_serial.resize(std::min(most, std::max(serial + 1, 2 * by_serial.size())), kUnmarked);
      }
      by_serial[serial] = mark;
    }
    if (!dense) break;
  }
  if (dense) {
    for (size_t i = 0; i < ids.size(); ++i) {
      const size_t serial = ids[i].Serial();
      if (serial < by_serial.size()) marks[i] = by_serial[serial];
    }
    return marks;
  }
  for (const ElementId& id : tested) marks[element_index_.ZIndexOf(id)] = kTested;
  for (const ElementId& id : enclosed) marks[element_index_.ZIndexOf(id)] = kEnclosed;
  return marks;
}

void SceneGraph::ElementsInRegion(const RegionQuery& query, std::vector<ElementId>* out) {
  // The candidates the bounds index finds enclosed are in the region; the others are
  // tested exactly.
  std::vector<ElementId> candidates, enclosed;
  const bool indexed = IndexedCandidates(query, &candidates, &enclosed);
  if (indexed && !query.filter && FewCandidates(candidates.size() + enclosed.size())) {
    for (const Candidate& c : SortedCandidates(candidates, enclosed)) {
      if (!IsElementVisible(c.id, query.visibility)) continue;
      if (c.enclosed || RegionTouchesElement(c.id, query)) out->push_back(c.id);
    }
    return;
  }
  // Every element in z-order. A filter hears every element whose visibility matched,
  // as the region test promises; the bounds index then only spares exact tests.
  const std::vector<uint8_t> marks =
      indexed ? ZOrderMarks(candidates, enclosed) : std::vector<uint8_t>();
  const std::vector<ElementId>& ids = element_index_.GetIds();
  for (size_t i = 0; i < ids.size(); ++i) {
    const ElementId id = ids[i];
    if (!IsElementVisible(id, query.visibility)) continue;
    if (query.filter && !query.filter(id)) continue;
    if (indexed && marks[i] == kUnmarked) continue;
    if ((indexed && marks[i] == kEnclosed) || RegionTouchesElement(id, query)) out->push_back(id);
  }
}

bool SceneGraph::TopElementInRegion(const RegionQuery& query, ElementId* out) {
  std::vector<ElementId> candidates, enclosed;
  const bool indexed = IndexedCandidates(query, &candidates, &enclosed);
  if (indexed && !query.filter && FewCandidates(candidates.size() + enclosed.size())) {
    const std::vector<Candidate> sorted = SortedCandidates(candidates, enclosed);
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
      if (!IsElementVisible(it->id, query.visibility)) continue;
      if (it->enclosed || RegionTouchesElement(it->id, query)) {
        *out = it->id;
        return true;
      }
    }
    return false;
  }
  const std::vector<uint8_t> marks =
      indexed ? ZOrderMarks(candidates, enclosed) : std::vector<uint8_t>();
  const std::vector<ElementId>& ids = element_index_.GetIds();
  for (size_t i = ids.size(); i-- > 0;) {
    const ElementId id = ids[i];
    if (!IsElementVisible(id, query.visibility)) continue;
    if (query.filter && !query.filter(id)) continue;
    if (indexed && marks[i] == kUnmarked) continue;
    if ((indexed && marks[i] == kEnclosed) || RegionTouchesElement(id, query)) {
      *out = id;
      return true;
    }
  }
  return false;
}

rect SceneGraph::WorldBounds(ElementId id) const {
  return spatial_indices_.at(id)->Bounds(element_transforms_.Transform(id));
}

float SceneGraph::GetCoverage(const Camera& camera, ElementId id) const {
  if (!IsElementInScene(id, true)) return camera.WorldWidthFraction(0.0f);
  return camera.WorldWidthFraction(WorldBounds(id).Width());
}

bool SceneGraph::GetMesh(ElementId id, const Camera& camera, OptimizedMesh** out) const {
  // An element held without a shape keeps its meshes only for a transform that places it.
  if (!IsElementInScene(id, true) || IsShapeless(id)) return false;
  const float coverage = GetCoverage(camera, id);
  OptimizedMesh* mesh = nullptr;
  if (!poly_store_.GetMesh(id, coverage, &mesh)) return false;
  mesh->object_matrix = element_transforms_.Transform(id);
  auto color = colors_.find(id);
  if (color != colors_.end()) {
    mesh->mul_color_modifier = color->second.multiplier;
    mesh->add_color_modifier = color->second.addend;
  }
  *out = mesh;
  return true;
}

rect SceneGraph::GetBounds(const std::vector<ElementId>& ids) const {
  rect result;
  bool first = true;
  for (const ElementId& id : ids) {
    // An element still being converted has no index and perhaps no transform yet.
    if (!IsElementInScene(id, true) || IsShapeless(id)) continue;
    const rect b = WorldBounds(id);
    result = first ? b : rect::Join(result, b);
    first = false;
  }
  return result;
}

rect SceneGraph::GetSceneBounds() {
  std::vector<ElementId> ids;
  GetElementIds(kVisibilityAll, &ids);
  return GetBounds(ids);
}

// ---------------------------------------------------------------------------------------
// Drawables, frame and listeners

void SceneGraph::AddDrawable(std::shared_ptr<IDrawable> drawable) {
  SLOG(kLogInfo, "adding drawable %p", static_cast<const void*>(drawable.get()));
  for (const auto& existing : drawables_) {
    if (existing.get() == drawable.get()) {
      SLOG(kLogError, "attempting to add drawable %p to the scene, but it's already been added!",
           static_cast<const void*>(drawable.get()));
      return;
    }
  }
  drawables_.push_back(std::move(drawable));
}

void SceneGraph::RemoveDrawable(const IDrawable* drawable) {
  SLOG(kLogInfo, "removing drawable %p", static_cast<const void*>(drawable));
  for (auto it = drawables_.begin(); it != drawables_.end(); ++it) {
    if (it->get() == drawable) {
      drawables_.erase(it);
      return;
    }
  }
}

void SceneGraph::Update(const Camera& camera) {
  update_listeners_->Send(static_cast<void (UpdateListener::*)(const Camera&)>(&IUpdatable::Update),
                          camera);
}

void SceneGraph::AddListener(SceneGraphListener* listener) {
  listener->RegisterOnDispatch(listeners_);
}

void SceneGraph::RemoveListener(SceneGraphListener* listener) {
  listener->UnregisterFrom(listeners_);
}

void SceneGraph::AddUpdateListener(UpdateListener* listener) {
  listener->RegisterOnDispatch(update_listeners_);
}

}  // namespace corvane
