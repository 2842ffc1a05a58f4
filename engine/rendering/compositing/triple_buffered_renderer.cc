#include "engine/rendering/compositing/triple_buffered_renderer.h"

#include <algorithm>
#include <utility>

#include "engine/geometry/primitives/rect.h"
#include "engine/input/input_dispatch.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace {

constexpr uint32_t kLockRate = 30;
// What drawing the smallest element costs in the back's budget (see Cost).
constexpr double kLeastCost = 0.25;

float Area(const rect& r) { return r.Width() * r.Height(); }

// Share of `of`'s area that `other` covers; 0 when `of` has no area.
float OverlapOf(const rect& of, const rect& other) {
  const float area = Area(of);
  if (!(area > 0)) return 0.0f;
  const rect both = rect::Intersection(of, other);
  return Area(both) / area;
}

// All 16 values of the world-to-NDC matrices equal (a NaN makes them differ).
bool ViewMatrixEquals(const Camera& a, const Camera& b) { return a.WorldToNdc() == b.WorldToNdc(); }

// Whether a back in progress for an old view should be dropped for a new one: only
// while little of an average whole back has been spent on it.
bool ShouldRestartInProgress(float overlap, double average, double elapsed) {
  const float f = std::min((overlap - 0.8f) / -0.7f, 1.0f);
  const float factor = f < 0 ? 0.2f : 0.2f + 0.4f * f;
  return factor * average > elapsed;
}

}  // namespace

void ViewOverlapFilter::Update(const Camera& current, const Camera& previous) {
  const double ratio = OverlapOf(current.WorldWindow(), previous.WorldWindow());
  smoothed_overlap_ =
      static_cast<float>(weight_ * smoothed_overlap_ + (1.0 - weight_) * ratio);
}

Camera ViewOverlapFilter::FilteredCamera(const Camera& camera) const {
  Camera filtered = camera;
  if (smoothed_overlap_ < 0.93f) {
    filtered.Scale(std::max(smoothed_overlap_ * 0.5f, 0.3f), camera.WorldWindow().Center());
  }
  return filtered;
}

TripleBufferedRenderer::TripleBufferedRenderer(std::shared_ptr<FrameState> frame_state,
                                               std::shared_ptr<GLResourceManager> gl_resources,
                                               std::shared_ptr<input::InputDispatch> input_dispatch,
                                               std::shared_ptr<SceneGraph> scene_graph,
                                               std::shared_ptr<WallClockInterface> clock)
    : element_renderer_(gl_resources),
      frame_state_(std::move(frame_state)),
      input_dispatch_(std::move(input_dispatch)),
      scene_graph_(std::move(scene_graph)),
      clock_(clock),
      double_buffer_(clock, std::move(gl_resources), NEAREST),
      draw_timer_(std::move(clock), false) {
  new_elements_.max_load_factor(1.0f);
  back_query_.region = rect(0, 0, 0, 0);
  back_query_.visibility = kVisibilityAll;
  scene_graph_->AddListener(this);
}

TripleBufferedRenderer::~TripleBufferedRenderer() { scene_graph_->RemoveListener(this); }

void TripleBufferedRenderer::TakeUpdateLock(const char* reason) {
  update_lock_ = frame_state_->AcquireFramerateLock(kLockRate, reason);
}

double TripleBufferedRenderer::Cost(ElementId id) const {
  const double coverage = scene_graph_->GetCoverage(*back_camera_, id);
  return kLeastCost + 0.75 * std::clamp(coverage / 0.4, 0.0, 1.0);
}

void TripleBufferedRenderer::Draw(const Camera& camera, double time) {
  SLOG(kLogRendering, "triple buffer draw request blitting to window: %s",
       camera.WorldWindow().ToString().c_str());
  const Camera* last = frame_state_->GetLastFrameCamera();
  // The frame may be drawn upside down (single-buffered pages) while the frame state keeps
  // the upright camera: only a change of view counts as movement, not the flip.
  bool moved = false;
  if (last != nullptr) {
    Camera previous = *last;
    if (previous.IsYFlipped() != camera.IsYFlipped()) previous.FlipY();
    moved = !ViewMatrixEquals(previous, camera);
  }
  if (!front_shown_) {
    // Nothing to show yet (first frames, or just resized).
  } else if (moved) {
    if (blur_lock_ == nullptr) blur_lock_ = frame_state_->AcquireFramerateLock(kLockRate, "blurring");
    MotionBlurEffect blur;
    blur.transform = RectToRectTransform(camera.WorldWindow(), last->WorldWindow());
    double_buffer_.BlitFront(camera, blur);
  } else {
    blur_lock_.reset();
    double_buffer_.BlitFront(camera, TextureFilter(kFilterPlain));
  }

  // Elements added since the last update, over the front, bottom first.
  for (ElementId id : LiveUnshown()) {
    element_renderer_.Draw(id, *scene_graph_, camera, back_start_time_);
    ++front_draws_;
  }
  // Copied: a drawable may take itself out of the list while it is drawn.
  const std::vector<std::shared_ptr<IDrawable>> drawables = scene_graph_->GetDrawables();
  for (const auto& drawable : drawables) drawable->Draw(camera, time);
}

void TripleBufferedRenderer::Update(const Deadline& deadline, const Camera& camera,
                                    double time) {
  SLOG(kLogRendering, "triple buffer renderer updating");
  const double left = deadline.TimeLeft();
  Camera drawing = camera;
  if (!(left > average_draw_time_)) {
    // Before the first frame has ended there is no previous view to compare with: draw
    // for the camera itself and leave the 5-frame rule out.
    const Camera* last = frame_state_->GetLastFrameCamera();
    if (last != nullptr) {
      overlap_filter_.Update(camera, *last);
      drawing = overlap_filter_.FilteredCamera(camera);
      if (front_valid_ && input_dispatch_ != nullptr &&
          input_dispatch_->PointersInContact() > 0 && frame_state_->GetFrameNumber() % 5 != 0) {
        DrawUnshownToFront(camera);
        return;
      }
    }
  }
  UpdateBackBuffer(time, deadline, drawing);
  if (!ViewMatrixEquals(drawing, camera)) TakeUpdateLock("TBR update draw with different camera");
}

void TripleBufferedRenderer::UpdateBackBuffer(double time, const Deadline& deadline,
                                              const Camera& camera) {
  // Before the first Resize (or after one to an empty size) there is nothing to draw into.
  const glm::ivec2 size = double_buffer_.GetSize();
  if (size.x <= 0 || size.y <= 0) return;
  const rect window = camera.WorldWindow();
  const rect back_bounds = double_buffer_.BackWorldBounds();
  if (window != back_bounds) {
    bool restart;
    if (new_elements_.empty() && back_complete()) {
      restart = true;
    } else {
      restart = ShouldRestartInProgress(OverlapOf(back_bounds, window), average_draw_time_,
                                        draw_timer_.Elapsed());
    }
    if (restart) {
      back_started_ = false;
      TakeUpdateLock("TBR !backEqCurrentWnd");
    }
  }
  draw_timer_.Resume();
  if (DrawToBack(time, deadline, camera)) back_uncopied_ = true;
  draw_timer_.Pause();
  const bool finished = new_elements_.empty() && back_complete();
  if (finished && (back_uncopied_ || !front_valid_ || front_stale_)) {
    SLOG(kLogRendering, "tiled renderer completed back, resolving...");
    double_buffer_.BlitBackToFront();
    back_uncopied_ = false;
    front_valid_ = true;
    front_shown_ = true;
    front_stale_ = false;
    // Each of them is in the back now, or cannot be drawn.
    unshown_.clear();
    if (window == double_buffer_.BackWorldBounds()) update_lock_.reset();
    const double elapsed = draw_timer_.Elapsed();
    average_draw_time_ = 0.9 * average_draw_time_ + 0.1 * elapsed;
    draw_timer_.Reset();
  } else {
    DrawUnshownToFront(camera);
    // The front shows the finished back and nothing is left to draw (what landed since
    // left again, or has nothing to draw): no more frames are needed for it.
    if (finished && window == double_buffer_.BackWorldBounds()) update_lock_.reset();
  }
}

const std::vector<ElementId>& TripleBufferedRenderer::LiveUnshown() {
  unshown_sorted_.clear();
  ElementIndex<ElementId>* index = scene_graph_->element_index();
  for (ElementId id : unshown_) {
    if (new_elements_.count(id) != 0 && index->Contains(id)) unshown_sorted_.push_back(id);
  }
  index->SortByZIndex(&unshown_sorted_);
  // An element that left and came back is listed twice.
  unshown_sorted_.erase(std::unique(unshown_sorted_.begin(), unshown_sorted_.end()),
                        unshown_sorted_.end());
  return unshown_sorted_;
}

void TripleBufferedRenderer::DrawUnshownToFront(const Camera& camera) {
  if (unshown_.empty()) return;
  const std::vector<ElementId>& ids = LiveUnshown();
  unshown_.clear();
  if (ids.empty()) return;
  if (!front_shown_) {
    // Before the first finished back: the elements alone, for the back's view.
    double_buffer_.ClearFront(back_camera_ != nullptr ? *back_camera_ : camera);
    front_shown_ = true;
  }
  SLOG(kLogRendering, "tbr drawing %zu new elements into the front", ids.size());
  double_buffer_.BindFront();
  const Camera& front_camera = double_buffer_.FrontCamera();
  for (ElementId id : ids) {
    element_renderer_.Draw(id, *scene_graph_, front_camera, back_start_time_);
    ++front_draws_;
  }
}

bool TripleBufferedRenderer::DrawIntoBack(ElementId id) {
  ++back_draws_;
  return element_renderer_.Draw(id, *scene_graph_, *back_camera_, back_start_time_);
}

void TripleBufferedRenderer::StartBack(double time, const Camera& camera) {
  SLOG(kLogRendering, "tiled renderer clearing back buffer");
  back_camera_ = std::make_unique<Camera>(camera);
  back_query_ = RegionQuery();
  back_query_.region = back_camera_->WorldWindow();
  back_query_.visibility = kVisibilityRenderer;
  back_start_time_ = time;
  double_buffer_.ClearBack(*back_camera_);
  draw_timer_.Reset();
  draw_timer_.Resume();
  back_ids_.clear();
  ForgetListed();
  scene_graph_->ElementsInRegion(back_query_, &back_ids_);
  back_additions_ = scene_graph_->element_index()->additions();
  next_ = 0;
  back_started_ = true;
}

bool TripleBufferedRenderer::DrawToBack(double time, const Deadline& deadline,
                                        const Camera& camera) {
  SLOG(kLogRendering, "tiled renderer drawing to back");
  double_buffer_.BindBack();
  bool drew = false;
  if (!back_started_) {
    StartBack(time, camera);
    drew = back_ids_.empty();
  }
  // Past the deadline the back still takes a little, and while elements land as much as
  // drawing them into the front would cost at least: a back that finishes takes them
  // in, and then they are not drawn into the front at all.
  const double least = std::max(4.0, kLeastCost * static_cast<double>(unshown_.size()));
  double work = 0;
  while (next_ < back_ids_.size()) {
    const ElementId id = back_ids_[next_];
    if (DrawIntoBack(id)) {
      work += Cost(id);
    }
    ++next_;
    drew = true;
    if (work > least && deadline.HasPassed()) return drew;
  }
  TransferNewElements(&drew);
  return drew;
}

void TripleBufferedRenderer::TransferNewElements(bool* drew) {
  transfer_.clear();
  ElementIndex<ElementId>* index = scene_graph_->element_index();
  for (ElementId id : new_elements_) {
    if (!IsListed(id) && index->Contains(id)) transfer_.push_back(id);
  }
  index->SortByZIndex(&transfer_);
  if (back_camera_ != nullptr) {
    for (ElementId id : transfer_) {
      if (!DrawIntoBack(id)) continue;
      SLOG(kLogRendering, "transferring id %s from newelements to the backbuffer",
           id.ToString().c_str());
      back_ids_.push_back(id);
      *drew = true;
    }
  }
  new_elements_.clear();
  next_ = back_ids_.size();
}

void TripleBufferedRenderer::Resize(glm::ivec2 size) {
  double_buffer_.Resize(size);
  back_ids_.clear();
  ForgetListed();
  next_ = 0;
  back_started_ = false;
  front_valid_ = false;
  // The front may have lost what was drawn into it: the new elements go in again.
  front_shown_ = false;
  front_stale_ = false;
  unshown_.assign(new_elements_.begin(), new_elements_.end());
  TakeUpdateLock("TBR resize");
}

void TripleBufferedRenderer::Invalidate() {
  TakeUpdateLock("TBR invalidate");
  back_started_ = false;
}

void TripleBufferedRenderer::SyncPoint(const Camera& camera, double time) {
  const Deadline deadline = Deadline::FromNow(clock_, 2.0);
  UpdateBackBuffer(time, deadline, camera);
  if (!new_elements_.empty() || !back_complete()) {
    SLOG(kLogWarning, "giving up on tbr sync point after %.2f seconds", 2.0);
  }
  frame_state_->Poke();
}

void TripleBufferedRenderer::OnElementAdded(SceneGraph* graph, ElementId id) {
  if (!graph->IsElementInRegion(id, back_query_)) {
    SLOG(kLogRendering, "tbr saw addition of %s, but the visibility test didn't pass. Ignoring.",
         id.ToString().c_str());
    return;
  }
  SLOG(kLogRendering, "tbr adding %s, id %s ", "POLY", id.ToString().c_str());
  if (new_elements_.insert(id).second) unshown_.push_back(id);
  TakeUpdateLock("TBR onElementAdded");
  if (back_ids_.empty()) return;
  bool redraw = !back_started_;
  if (!redraw) {
    // The last listed id may have left the scene since the back was listed; then the
    // back holds a stale picture and is drawn again.
    ElementIndex<ElementId>* index = graph->element_index();
    const ElementId last = back_ids_.back();
    redraw = !index->Contains(last) || !index->Contains(id) || index->IsBelow(id, last);
  }
  if (redraw) Invalidate();
}

void TripleBufferedRenderer::RemoveId(ElementId id) {
  SLOG(kLogRendering, "tbr removing element id %s", id.ToString().c_str());
  const bool was_new = new_elements_.erase(id) != 0;
  // An id can be both new and already listed in a back started after it was added;
  // the back then holds it and must be drawn again without it.
  if (!was_new || IsListed(id)) {
    Invalidate();
  } else if (front_shown_) {
    // It may have been drawn into the front, which the back, finished, replaces.
    front_stale_ = true;
  }
  TakeUpdateLock("TBR onElementRemoved");
}

void TripleBufferedRenderer::OnElementsRemoved(SceneGraph* graph,
                                               const std::vector<ElementId>& removed) {
  (void)graph;
  for (ElementId id : removed) RemoveId(id);
}

void TripleBufferedRenderer::ForgetListed() {
  marked_ = 0;
  if (++listed_stamp_ == 0) {
    // After 2^32 listings a stamp would come round again: every mark is dropped.
    std::fill(listed_.begin(), listed_.end(), ListedMark());
    listed_stamp_ = 1;
  }
}

bool TripleBufferedRenderer::IsListed(ElementId id) {
  for (; marked_ < back_ids_.size(); ++marked_) {
    const ElementId listed = back_ids_[marked_];
    const uint32_t serial = listed.Serial();
    // Serials are the scene's own, handed out one after another: the marks grow with
    // the ids the scene has made.
    if (serial >= listed_.size()) {
      listed_.resize(std::max<size_t>(serial + 1, listed_.size() + listed_.size() / 2));
    }
    listed_[serial] = ListedMark{listed_stamp_, listed.Word()};
  }
  const uint32_t serial = id.Serial();
  return serial < listed_.size() && listed_[serial].stamp == listed_stamp_ &&
         listed_[serial].word == id.Word();
}

bool TripleBufferedRenderer::IsComposited(ElementId id) const {
  if (back_complete()) return true;
  // While the back is incomplete it holds the elements listed below the next one to
  // draw, in the order of the scene when the back was started. An element added since
  // is not in it; the order of the others has not changed since.
  const ElementIndex<ElementId>& index = *scene_graph_->element_index();
  if (!index.Contains(id) || index.AddedAt(id) >= back_additions_) return false;
  const ElementId next = back_ids_[next_];
  if (index.Contains(next)) return index.IsBelow(id, next);
  // The next one left the scene: its removal has the back drawn again (RemoveId), or
  // will once the renderer hears of it, whatever is answered here.
  return true;
}

void TripleBufferedRenderer::OnElementsMutated(SceneGraph* graph,
                                               const std::vector<ElementMutationInfo>& mutations) {
  bool redraw = false;
  for (const ElementMutationInfo& m : mutations) {
    const ElementId id = m.before.id;
    const bool tracked = VisibilityMatches(m.before.visibility, kVisibilityRenderer) &&
                         (new_elements_.count(id) != 0 || IsListed(id));
    const bool inside = graph->IsElementInRegion(id, back_query_);
    if (tracked && !inside) {
      SLOG(kLogRendering, "tbr saw visibility mutation of %s. Treating as a remove",
           id.ToString().c_str());
      RemoveId(id);
      continue;
    }
    if (!tracked && !inside) continue;
    if (!tracked && inside) {
      SLOG(kLogRendering, "tbr saw visibility mutation of %s. Treating as a add",
           id.ToString().c_str());
      OnElementAdded(graph, id);
    }
    if (!redraw) {
      const bool changed = m.before.transform != m.after.transform ||
                           m.before.color.multiplier != m.after.color.multiplier ||
                           m.before.color.addend != m.after.color.addend;
      if (changed && IsComposited(id)) redraw = true;
    }
  }
  if (redraw) Invalidate();
}

}  // namespace corvane
