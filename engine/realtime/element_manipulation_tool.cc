#include "engine/realtime/element_manipulation_tool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/input/input_dispatch.h"
#include "engine/realtime/hit_sizes.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/types/source_details.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {

std::string Mat4ToString(const glm::mat4& m) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    text += StringPrintf("%10.4f %10.4f %10.4f %10.4f\n", m[0][i], m[1][i], m[2][i], m[3][i]);
  }
  return text;
}

namespace tools {

namespace {

// The area, in world units squared, below which a selection may still grow and above
// which its smallest element may still shrink when precision runs out.
constexpr float kPrecisionAreaThreshold = 1.0f;

const char* BoolText(bool b) { return b ? "true" : "false"; }

// Side k of r: left, bottom, right, top.
float SideOf(const rect& r, int k) {
  switch (k) {
    case 0:
      return r.Left();
    case 1:
      return r.Bottom();
    case 2:
      return r.Right();
    default:
      return r.Top();
  }
}

bool ExactlyEqual(const glm::mat4& a, const glm::mat4& b) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      // A NaN never equals anything, itself included.
      if (!(a[c][r] == b[c][r])) return false;
    }
  }
  return true;
}

}  // namespace

bool IsScaleWithinPrecision(const glm::mat4& p, const rect& r) {
  const rect q = r.Transform(p);
  if (!(q.Width() > 0 && q.Height() > 0)) return false;
  Camera camera;
  camera.SetWorldWindow(q);
  return camera.IsZoomInWorkingRange();
}

ElementManipulationTool::ElementManipulationTool(
    const service::Registry& registry, bool register_input, CancelCallback on_cancel,
    TapCallback on_tap, std::unique_ptr<ElementManipulationToolRendererInterface> renderer)
    : Tool(kInputPriority),
      on_cancel_(std::move(on_cancel)),
      on_tap_(std::move(on_tap)),
      scene_graph_(registry.Get<SceneGraph>()),
      flags_(registry.Get<settings::Flags>()),
      renderer_(std::move(renderer)) {
  CV_EXPECT_NOT_NULL(scene_graph_.get());
  CV_EXPECT_NOT_NULL(flags_.get());
  CV_EXPECT_NOT_NULL(renderer_.get());
  tracker_.set_one_finger_mode(true);
  scene_graph_->AddListener(this);
  if (register_input) RegisterInputHandler(registry.Get<input::InputDispatch>());
}

ElementManipulationTool::~ElementManipulationTool() {
  SLOG(kLogTasks, "ElementManipulationTool dtor");
  scene_graph_->RemoveListener(this);
}

void ElementManipulationTool::Draw(const Camera& camera, double time) {
  // What a removal left owed was made in the frame's Update: the re-selection draws off
  // screen, which must not happen while the frame itself is drawn.
  if (enabled_) renderer_->Draw(camera, time, transform_);
}

void ElementManipulationTool::Update(const Camera& camera, double time) {
  if (!enabled_) return;
  Refresh();
  // The re-selection may have found nothing on screen and ended the selection.
  if (enabled_) renderer_->Update(camera, time, selection_bounds_, transform_);
}

void ElementManipulationTool::Enable(bool on) {
  Tool::Enable(on);
  renderer_->Enable(on);
  // Disabled by now, so the commit does not re-select.
  if (!on && !elements_.empty()) Commit();
  Reset();
}

void ElementManipulationTool::SetElements(const Camera& camera,
                                          const std::vector<ElementId>& ids) {
  Select(camera, ids);
}

void ElementManipulationTool::Select(const Camera& camera, std::vector<ElementId> ids) {
  reselect_ = false;
  elements_ = std::move(ids);
  IndexElements();
  const size_t n = elements_.size();
  element_transforms_.resize(n);
  element_bounds_.resize(n);
  bounded_.assign(n, 0);
  removed_.assign(n, 0);
  live_ = n;
  sides_sorted_ = false;
  live_elements_.clear();
  // Elements still held from an earlier selection are hidden already: only the others
  // change their visibility, so a re-selection after a removal costs no scene mutation.
  std::vector<ElementId> to_hide;
  selection_bounds_ = rect();
  bool first = true;
  smallest_bounds_ = rect();
  float smallest_area = std::numeric_limits<float>::max();
  std::vector<ElementId> one(1);
  for (size_t i = 0; i < n; ++i) {
    const ElementId id = elements_[i];
    const ElementMetadata metadata = scene_graph_->GetElementMetadata(id);
    element_transforms_[i] = metadata.transform;
    if (metadata.visibility != kVisibilityManipulated) to_hide.push_back(id);
    one[0] = id;
    const rect b = scene_graph_->GetBounds(one);
    element_bounds_[i] = b;
    // The selection's bounds are those SceneGraph::GetBounds gives for all of them.
    if (scene_graph_->IsElementInScene(id) && !scene_graph_->IsShapeless(id)) {
      bounded_[i] = 1;
      selection_bounds_ = first ? b : rect::Join(selection_bounds_, b);
      first = false;
    }
    if (b.Area() < smallest_area) {
      smallest_area = b.Area();
      smallest_bounds_ = b;
    }
  }

  const rect visible = rect::Intersection(selection_bounds_, camera.WorldWindow());
  if (visible.Area() == 0) {
    SLOG(kLogManipulation, "All selected elements have been moved offscreen. Deselecting.");
    Cancel();
    return;
  }
  transform_ = glm::mat4(1.0f);
  camera_ = camera;
  if (!to_hide.empty()) scene_graph_->SetElementVisibility(to_hide, kVisibilityManipulated);
  renderer_->SetElements(camera_, elements_, visible);
}

void ElementManipulationTool::Refresh() {
  if (reselect_) Select(camera_, LiveElements());
}

std::vector<ElementId> ElementManipulationTool::LiveElements() const {
  std::vector<ElementId> ids;
  ids.reserve(live_);
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (!removed_[i]) ids.push_back(elements_[i]);
  }
  return ids;
}

const std::vector<ElementId>& ElementManipulationTool::elements() const {
  if (live_ == elements_.size()) return elements_;
  live_elements_ = LiveElements();
  return live_elements_;
}

rect ElementManipulationTool::smallest_bounds() const {
  if (live_ == elements_.size()) return smallest_bounds_;
  rect smallest;
  float smallest_area = std::numeric_limits<float>::max();
  for (size_t i = 0; i < elements_.size(); ++i) {
    if (removed_[i] || !(element_bounds_[i].Area() < smallest_area)) continue;
    smallest_area = element_bounds_[i].Area();
    smallest = element_bounds_[i];
  }
  return smallest;
}

input::CaptureResult ElementManipulationTool::OnInput(const InputData& data,
                                                      const Camera& camera) {
  // A gesture step needs the smallest element of what is left.
  Refresh();
  const TapInfo tap = tap_detector_.OnInput(data);
  if (data.Get(input::Right)) {
    Cancel();
    return input::CaptureResult::kRefuse;
  }
  if (tap.IsTap() && tap.down.Get(input::Primary)) {
    if (on_tap_) on_tap_(camera);
    Cancel();
    return input::CaptureResult::kRefuse;
  }
  if (!manipulating_ && data.Get(input::InContact)) {
    if (start_inside_check_) {
      const float d = 1.5f * TouchRadiusCm(data.type);
      const glm::vec2 grow =
          camera.ConvertPoint(glm::vec2(d, d), CoordType::kCentimeters, CoordType::kWorldDistance);
      const rect frame = selection_bounds_.Transform(transform_).Inset(-grow);
      if (!frame.Contains(data.world_pos)) {
        Cancel();
        return input::CaptureResult::kRefuse;
      }
    }
    manipulating_ = true;
    tracker_.Reset();
  }
  if (data.pointers_down == 0) {
    if (manipulating_) {
      // Re-select through the view of the final sample: the view may have changed since
      // the selection was made.
      camera_ = camera;
      Commit();
    }
    manipulating_ = false;
    return input::CaptureResult::kCapture;
  }
  if (manipulating_) {
    tracker_.OnInput(data, camera);
    TouchTransform step;
    if (tracker_.GetTransform(&step)) ApplyGestureStep(step);
  }
  return input::CaptureResult::kCapture;
}

void ElementManipulationTool::ApplyGestureStep(const TouchTransform& step) {
  const rect smallest = smallest_bounds_.Transform(transform_);
  const rect largest = selection_bounds_.Transform(transform_);
  const bool rotation_allowed = flags_->GetFlag(settings::Flag::kAllowRotation);
  transform_ = ComputeStepTransform(step, smallest, largest, rotation_allowed) * transform_;
}

glm::mat4 ElementManipulationTool::ComputeStepTransform(const TouchTransform& step,
                                                        const rect& smallest,
                                                        const rect& largest,
                                                        bool rotation_allowed) {
  const glm::mat4 identity(1.0f);
  glm::mat4 p = glm::translate(identity, glm::vec3(step.pivot.x, step.pivot.y, 1));
  if (rotation_allowed) p = glm::rotate(p, step.rotation, glm::vec3(0, 0, 1));
  p = glm::scale(p, glm::vec3(step.scale, step.scale, 1));
  p = glm::translate(p, glm::vec3(-step.pivot.x, -step.pivot.y, -1));
  const glm::mat4 t =
      glm::translate(identity, glm::vec3(step.translation.x, step.translation.y, 0));

  const rect smallest_moved = smallest.Transform(t);
  const rect largest_moved = largest.Transform(t);
  const bool allow_larger = IsScaleWithinPrecision(p, largest_moved);
  if (!allow_larger) {
    SLOG(kLogManipulation, "scale violates largest precision. largest: %s, scale: \n%s",
         largest_moved.ToString().c_str(), Mat4ToString(p).c_str());
  }
  const bool allow_smaller = IsScaleWithinPrecision(p, smallest_moved);
  if (!allow_smaller) {
    SLOG(kLogManipulation, "scale violates smallest precision. smallest: %s, scale: \n%s",
         smallest_moved.ToString().c_str(), Mat4ToString(p).c_str());
  }
  if (allow_larger && allow_smaller) return p * t;

  const bool larger_ok = allow_larger || largest_moved.Area() < kPrecisionAreaThreshold;
  const bool smaller_ok = allow_smaller || smallest_moved.Area() > kPrecisionAreaThreshold;
  bool allow_scale = false;
  if (step.scale < 1.0f) {
    allow_scale = smaller_ok;
  } else if (step.scale > 1.0f) {
    allow_scale = larger_ok;
  }
  SLOG(kLogManipulation,
       "manipulation tooling fp precision exceeded. final allowScale: %s, allowSmaller: %s, "
       "allowLarger: %s, scale factor: %s",
       BoolText(allow_scale), BoolText(smaller_ok), BoolText(larger_ok),
       StringPrintf("%.2f", step.scale).c_str());
  return allow_scale ? p * t : t;
}

void ElementManipulationTool::Commit() {
  SLOG(kLogManipulation, "Committing move.");
  // An unchanged selection is no change: nothing reaches the page or the undo history.
  const bool changed = !ExactlyEqual(transform_, glm::mat4(1.0f));
  std::vector<ElementId> ids = LiveElements();
  if (changed && !ids.empty()) {
    std::vector<glm::mat4> transforms;
    transforms.reserve(ids.size());
    // Kept here too, so that the scene's report of the batch is no change to this tool.
    for (size_t i = 0; i < elements_.size(); ++i) {
      if (removed_[i]) continue;
      element_transforms_[i] = transform_ * element_transforms_[i];
      transforms.push_back(element_transforms_[i]);
    }
    scene_graph_->TransformElements(ids, transforms, SourceDetails::FromEngine());
  }
  if (enabled_) Select(camera_, std::move(ids));
}

void ElementManipulationTool::Cancel() {
  SLOG(kLogManipulation, "Cancelling element manipulation.");
  Reset();
  if (on_cancel_) on_cancel_();
}

void ElementManipulationTool::Reset() {
  tap_detector_.Reset();
  tracker_.Reset();
  manipulating_ = false;
  scene_graph_->SetElementVisibility(LiveElements(), kVisibilityAll);
  // Also when the last elements just left the scene: the renderer shows the selection
  // until it is released.
  if (enabled_ && !elements_.empty()) renderer_->ReleaseElements();
  elements_.clear();
  element_transforms_.clear();
  element_bounds_.clear();
  bounded_.clear();
  removed_.clear();
  next_copy_.clear();
  positions_.clear();
  live_ = 0;
  live_elements_.clear();
  sides_sorted_ = false;
  reselect_ = false;
  transform_ = glm::mat4(1.0f);
  camera_ = Camera();
}

void ElementManipulationTool::IndexElements() {
  positions_.clear();
  positions_.reserve(elements_.size());
  next_copy_.assign(elements_.size(), kNoCopy);
  for (size_t i = 0; i < elements_.size(); ++i) {
    auto entry = positions_.emplace(elements_[i], Positions{i, i});
    if (entry.second) continue;
    // A repeated id is looked up at its first position: every copy holds the same
    // transform.
    next_copy_[entry.first->second.last] = i;
    entry.first->second.last = i;
  }
}

void ElementManipulationTool::SortSides() {
  sides_sorted_ = true;
  first_bounded_ = 0;
  const std::vector<rect>& bounds = element_bounds_;
  for (int k = 0; k < 4; ++k) {
    Side& side = sides_[k];
    side.order.clear();
    side.next = 0;
    for (size_t i = 0; i < elements_.size(); ++i) {
      if (bounded_[i] && !std::isnan(SideOf(bounds[i], k))) {
        side.order.push_back(static_cast<uint32_t>(i));
      }
    }
    // Outermost first; of two on the same line the earlier, as rect::Join keeps the
    // earlier of two equal sides.
    std::sort(side.order.begin(), side.order.end(), [&](uint32_t a, uint32_t b) {
      const float va = k < 2 ? SideOf(bounds[a], k) : -SideOf(bounds[a], k);
      const float vb = k < 2 ? SideOf(bounds[b], k) : -SideOf(bounds[b], k);
      return va < vb || (va == vb && a < b);
    });
  }
}

rect ElementManipulationTool::LiveBounds() {
  if (!sides_sorted_) SortSides();
  // Each cursor moves on past the entries removed: a removal costs what it removes,
  // whatever the size of the selection.
  const size_t n = elements_.size();
  while (first_bounded_ < n && (removed_[first_bounded_] || !bounded_[first_bounded_])) {
    ++first_bounded_;
  }
  if (first_bounded_ == n) return rect();
  float sides[4];
  for (int k = 0; k < 4; ++k) {
    // rect::Join keeps a side that is not a number in the first bounds it joins, and
    // takes none from the others.
    sides[k] = SideOf(element_bounds_[first_bounded_], k);
    if (std::isnan(sides[k])) continue;
    Side& side = sides_[k];
    while (removed_[side.order[side.next]]) ++side.next;
    sides[k] = SideOf(element_bounds_[side.order[side.next]], k);
  }
  return rect::FromSides(sides[0], sides[1], sides[2], sides[3]);
}

void ElementManipulationTool::OnElementAdded(SceneGraph*, ElementId) {}

void ElementManipulationTool::OnElementsRemoved(SceneGraph*,
                                                const std::vector<ElementId>& removed) {
  if (live_ == 0) return;
  bool any = false;
  for (ElementId id : removed) {
    auto it = positions_.find(id);
    if (it == positions_.end()) continue;
    for (size_t i = it->second.first; i != kNoCopy; i = next_copy_[i]) {
      removed_[i] = 1;
      --live_;
    }
    positions_.erase(it);
    any = true;
  }
  if (!any) return;
  SLOG(kLogManipulation, "Element removed from manipulation tool.");
  if (live_ == 0) {
    Cancel();
    return;
  }
  // What the re-selection of the elements left decides now, the rest at the next frame.
  selection_bounds_ = LiveBounds();
  const rect visible = rect::Intersection(selection_bounds_, camera_.WorldWindow());
  if (visible.Area() == 0) {
    SLOG(kLogManipulation, "All selected elements have been moved offscreen. Deselecting.");
    Cancel();
    return;
  }
  transform_ = glm::mat4(1.0f);
  reselect_ = true;
}

void ElementManipulationTool::OnElementsMutated(
    SceneGraph*, const std::vector<ElementMutationInfo>& mutations) {
  if (live_ == 0) return;
  Expect(elements_.size() == element_transforms_.size(),
         "elements_.size() == element_transforms_.size()", "OnElementsMutated", __FILE__,
         __LINE__);
  for (const ElementMutationInfo& mutation : mutations) {
    auto it = positions_.find(mutation.after.id);
    if (it == positions_.end()) continue;
    if (!ExactlyEqual(mutation.after.transform, element_transforms_[it->second.first])) {
      Select(camera_, LiveElements());
      return;
    }
  }
}

}  // namespace tools
}  // namespace corvane
