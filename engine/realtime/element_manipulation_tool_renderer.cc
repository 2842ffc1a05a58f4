/*
 * Shows a selection under manipulation, either as an off-screen picture moved by the transform or,
 * in the simpler renderer, as one element drawn directly. SetElements starts a new partition and
 * draws it at once under a long budget; later Updates place the frames, refine the picture for the
 * part in view and rebuild the veil, each under a short budget. Draw then composes what the last
 * Update left, so Update has to run first in a frame. The frames take their place from the
 * transform given to Update and the picture from the one given to Draw, so both calls need the
 * same transform to stay together.
 */
#include "engine/realtime/element_manipulation_tool_renderer.h"

#include <utility>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "engine/public/vinput.h"
#include "engine/rendering/baseGL/rect_mesh.h"
#include "engine/rendering/baseGL/textured_quad_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/mesh_vbo_provider.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace tools {

namespace {

// Straight alpha; the shapes premultiply them.
const glm::vec4 kThinFrameColor(0.259f, 0.522f, 0.957f, 0.3f);
// Opaque, so the band hides the veil under it, while the thin line at 0.3 alpha just tints the
// band it lies on.
const glm::vec4 kThickFrameColor(0.631f, 0.761f, 0.98f, 1.0f);
// Straight alpha; premultiplied before it is put into the mesh.
const glm::vec4 kVeilColor(0.9f, 0.9f, 0.9f, 0.5f);

// Frame widths in dp.
constexpr float kThinFrameDp = 1.0f;
constexpr float kThickFrameDp = 4.0f;

}  // namespace

// ---- ElementManipulationToolRenderer

ElementManipulationToolRenderer::ElementManipulationToolRenderer(
    const service::Registry& registry)
    : scene_graph_(registry.Get<SceneGraph>()),
      frame_state_(registry.Get<FrameState>()),
      scene_renderer_(registry.Get<SceneGraphRenderer>()),
      clock_(registry.Get<WallClockInterface>()),
      resources_(registry.Get<GLResourceManager>()),
      thin_frame_(kRectangle),
      thick_frame_(kRectangle),
      shape_drawer_(registry),
      partition_renderer_(clock_, resources_),
      mesh_renderer_(registry) {
  // clock_ and resources_ have to stay declared ahead of partition_renderer_ in the class: members
  // are initialised in declaration order, and the partition renderer is built from these two.
  CV_EXPECT_NOT_NULL(scene_graph_.get());
  CV_EXPECT_NOT_NULL(frame_state_.get());
  CV_EXPECT_NOT_NULL(scene_renderer_.get());
  CV_EXPECT_NOT_NULL(clock_.get());
  CV_EXPECT_NOT_NULL(resources_.get());
  // With the fill off, the veil and the scene still show inside the frame where the picture has no
  // pixels.
  thin_frame_.SetFillVisible(false);
  thin_frame_.SetBorderColor(kThinFrameColor);
  thick_frame_.SetFillVisible(false);
  thick_frame_.SetBorderColor(kThickFrameColor);
}

ElementManipulationToolRenderer::~ElementManipulationToolRenderer() = default;

// Back to front: the veil, the wide band, the line on top of the band, and the picture last, so
// the frames do not cover the elements.
void ElementManipulationToolRenderer::Draw(const Camera& camera, double time,
                                           const glm::mat4& transform) {
  mesh_renderer_.Draw(camera, veil_, time);
  shape_drawer_.Draw(camera, thick_frame_, time);
  shape_drawer_.Draw(camera, thin_frame_, time);
  // The picture holds the elements where they are in the scene; the transform moves it
  // to the previewed place.
  partition_renderer_.DrawTransformed(camera, TexturedQuadEffect(), transform);
}

void ElementManipulationToolRenderer::Update(const Camera& camera, double time,
                                             const rect& selection_bounds,
                                             const glm::mat4& transform) {
  UpdateView(time, camera, selection_bounds, transform,
             Deadline::FromNow(clock_, kFrameBudgetSeconds));
}

// Hides or shows the frames and takes or drops the framerate locks. SetElements shows the frames
// again whatever was set here.
void ElementManipulationToolRenderer::Enable(bool enable) {
  thin_frame_.SetVisible(enable);
  thick_frame_.SetVisible(enable);
  if (enable) {
    partition_renderer_.EnableFramerateLocks(frame_state_);
  } else {
    partition_renderer_.DisableFramerateLocks();
  }
}

// No camera is passed in, so the camera and time of the last finished frame stand for what is on
// screen now.
void ElementManipulationToolRenderer::ReleaseElements() {
  // Before the first frame there is nothing on screen to bring in step.
  const Camera* last = frame_state_->GetLastFrameCamera();
  if (last == nullptr) return;
  scene_renderer_->SyncPoint(*last, frame_state_->GetLastFrameTime());
}

void ElementManipulationToolRenderer::SetElements(const Camera& camera,
                                                  const std::vector<ElementId>& ids,
                                                  const rect& visible_part) {
  // The picture has to match the screen's pixel size, and a resize is skipped while the size is
  // unchanged.
  if (partition_renderer_.GetSize() != camera.ScreenDim()) {
    partition_renderer_.Resize(camera.ScreenDim());
  }
  // The id goes up by one for each selection, even when the same elements are selected again, so
  // the new list counts as a new partition.
  partition_renderer_.AssignPartition(PartitionData{partition_renderer_.PartitionId() + 1, ids});

  const Deadline deadline = Deadline::FromNow(clock_, kSelectBudgetSeconds);
  // Nothing has been moved yet at selection time, hence the identity transform.
  UpdateView(frame_state_->GetFrameTime(), camera, visible_part, glm::mat4(1.0f), deadline);
  // Running late is only logged: the selection goes on, and later Updates keep refining the
  // picture.
  if (clock_->CurrentTime() > deadline.start + kSelectBudgetSeconds) {
    SLOG(kLogWarning, "time expired while attempting to select elements");
  }
  thin_frame_.SetVisible(true);
  thick_frame_.SetVisible(true);
  // The scene renderer redraws now without the elements just hidden, so they never show
  // twice.
  if (!ids.empty()) scene_renderer_->SyncPoint(camera, frame_state_->GetFrameTime());
}

void ElementManipulationToolRenderer::PlaceFrames(const Camera& camera, const rect& r) {
  // Converting dp to world distance on every call keeps the frames equally wide on screen at any
  // zoom: where 1 dp is one world unit at zoom 1, it is half a unit at zoom 2.
  const glm::vec2 b1 = camera.ConvertPoint(glm::vec2(kThinFrameDp), CoordType::kDp,
                                           CoordType::kWorldDistance);
  const glm::vec2 b4 = camera.ConvertPoint(glm::vec2(kThickFrameDp), CoordType::kDp,
                                           CoordType::kWorldDistance);
  rect thin = r;
  thin_frame_.SetRectAndBorder(thin, b1, true);
  // The band reaches 1.5 dp outside r and 2.5 dp inside, so the line lies on it.
  rect thick = r.Inset(-(b4 - b1) / 2.0f);
  thick_frame_.SetRectAndBorder(thick, b4, true);
}

// The view is worked out in the untransformed coordinates of the elements, because the picture is
// drawn there and transformed only in Draw.
void ElementManipulationToolRenderer::UpdateView(double time, const Camera& camera,
                                                 const rect& bounds,
                                                 const glm::mat4& transform,
                                                 const Deadline& deadline) {
  PlaceFrames(camera, bounds.Transform(transform));

  const rect window = camera.WorldWindow();
  // The screen's window in the elements' own, untransformed coordinates.
  const rect seen = window.Transform(glm::inverse(transform));
  const rect target = seen.ContainingRectWithAspectRatio(window.AspectRatio());
  // With no overlap the partition step is skipped, and the picture and partition_camera_ stay as
  // the last step left them.
  if (rect::Intersects(target, bounds)) {
    rect view = rect::InteriorRectWithin(bounds, target);
    if (view == bounds) {
      // The whole selection is in view: draw it at the density it has on screen.
      const float scale = GetAverageScale(transform);
      // Scaled up 2x, a 64-unit window becomes 32 units: drawn through it, the picture has twice
      // the pixels per unit and stays sharp once Draw enlarges it.
      const rect screen_sized = window.Scale(1.0f / scale);
      // A selection larger than that window keeps its own bounds as the view, so no part of it is
      // cut off.
      if (bounds.Width() <= screen_sized.Width() && bounds.Height() <= screen_sized.Height()) {
        view = screen_sized.SetCenter(bounds.Center());
      }
    }
    // Starts from a copy of the screen's camera and replaces just the world window.
    partition_camera_ = camera;
    partition_camera_.SetWorldWindow(view);
    has_partition_camera_ = true;
    partition_renderer_.Update(deadline, partition_camera_, *scene_graph_, time);
  }

  // Premultiplied, the veil is (0.45, 0.45, 0.45, 0.5). The mesh is rebuilt and uploaded each time
  // because it has to cover the camera's current window.
  glm::vec4 veil_color = kVeilColor;
  veil_color.r *= veil_color.a;
  veil_color.g *= veil_color.a;
  veil_color.b *= veil_color.a;
  MakeColoredRectMesh(&veil_, window, veil_color);
  resources_->mesh_vbo_provider->ReplaceVBO(&veil_, GL_DYNAMIC_DRAW);
}

// ---- SingleElementManipulationToolRenderer

SingleElementManipulationToolRenderer::SingleElementManipulationToolRenderer(
    const service::Registry& registry)
    : scene_graph_(registry.Get<SceneGraph>()), element_renderer_(registry) {
  CV_EXPECT_NOT_NULL(scene_graph_.get());
}

SingleElementManipulationToolRenderer::~SingleElementManipulationToolRenderer() = default;

void SingleElementManipulationToolRenderer::Draw(const Camera& camera, double time,
                                                 const glm::mat4& transform) {
  // has_element_ is the guard: after an empty selection element_ still holds the previous id.
  if (has_element_) element_renderer_.Draw(element_, *scene_graph_, camera, transform, time);
}

// Nothing to prepare ahead: Draw reads the element from the scene graph and takes the transform
// directly.
void SingleElementManipulationToolRenderer::Update(const Camera&, double, const rect&,
                                                   const glm::mat4&) {}

void SingleElementManipulationToolRenderer::Enable(bool) {}

void SingleElementManipulationToolRenderer::ReleaseElements() {}

void SingleElementManipulationToolRenderer::SetElements(const Camera&,
                                                        const std::vector<ElementId>& ids,
                                                        const rect&) {
  has_element_ = !ids.empty();
  if (has_element_) element_ = ids.front();
}

}  // namespace tools
}  // namespace corvane
