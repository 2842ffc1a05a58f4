/*
 * Turns the input of one pointer into a finished stroke. Each accepted sample goes through the
 * modeler into the main builder; when its outline grows long enough, it is moved into a list of
 * segments and one combined mesh, and the builder carries on from its end. While the pen is down,
 * a second builder draws a predicted continuation. Pen-up closes the last segment and gives the
 * result to the data sink, whereas a cancel or a hover drops the whole line. ResetLine brings all
 * of this shared state back to empty and runs before each new stroke.
 */
#include "engine/realtime/line_tool.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/brushes/line_modifier_factory.h"
#include "engine/camera/camera.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/input/input_dispatch.h"
#include "engine/input/input_modeler.h"
#include "engine/realtime/line_tool_data_sink.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/service/registry.h"
#include "engine/settings/flags.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace {

// The world bounds of a mesh's vertices, through its object matrix.
rect WorldBounds(const Mesh& mesh) {
  // Starting from inverted infinities lets the first vertex set all four limits.
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = min_x;
  float max_x = -min_x;
  float max_y = -min_x;
  for (const vertex& v : mesh.verts) {
    min_x = std::min(min_x, v.position.x);
    min_y = std::min(min_y, v.position.y);
    max_x = std::max(max_x, v.position.x);
    max_y = std::max(max_y, v.position.y);
  }
  // Without vertices the limits are still infinite, so an empty rect is returned before they reach
  // the transform.
  if (mesh.verts.empty()) return rect();
  return rect(min_x, min_y, max_x, max_y).Transform(mesh.object_matrix);
}

}  // namespace

LineTool::LineTool(const service::Registry& registry)
    : Tool(0),
      gl_resources_(registry.Get<GLResourceManager>()),
      data_sink_(registry.Get<LineToolDataSink>()),
      modeler_(registry.Get<input::InputModeler>()),
      modifier_factory_(registry.Get<LineModifierFactory>()),
      page_bounds_(registry.Get<PageBounds>()),
      renderer_(registry),
      main_builder_(registry.Get<SceneGraph>(), registry.Get<settings::Flags>(), gl_resources_,
                    false),
      prediction_builder_(registry.Get<SceneGraph>(), registry.Get<settings::Flags>(),
                          gl_resources_, true),
      particles_(registry),
      outline_(kCircle),
      shape_drawer_(registry),
      input_points_(std::make_unique<InputPoints>()) {
  outline_.SetBorderColors(glm::vec4(1, 1, 1, 1), glm::vec4(0.6f, 0.6f, 0.6f, 1));
  outline_.SetFillVisible(false);
  RegisterInputHandler(registry.Get<input::InputDispatch>());
  ResetLine();
}

LineTool::~LineTool() = default;

void LineTool::SetBrushParams(const BrushParams& brush) {
  brush_ = brush;
  // The modeler takes the new sizes at once; the builders keep the copy of the brush they got at
  // pen-down.
  SetModelerBrush(brush_, modeler_->GetCamera());
}

void LineTool::SetModelerBrush(const BrushParams& brush, const Camera& camera) {
  // The brush size depends on the camera, which is why BeginLine calls this again with the
  // pen-down camera.
  modeler_->SetBrushParams(brush.aspect, brush.speed_scale, brush.speed_offset, brush.size_mode,
                           GetBrushSize(brush, camera));
}

void LineTool::SetColor(const glm::vec4& rgba) { rgba_ = rgba; }

void LineTool::Enable(bool on) {
  // The line is dropped before the tool goes off, so no half-drawn stroke remains on screen.
  if (!on) ResetLine();
  Tool::Enable(on);
}

// Works on a copy of the sample, because the filter may rewrite its flags. A pen-down is handled
// before the filter: BeginLine resets the tool, which lifts a refusal left over from the previous
// stroke.
input::CaptureResult LineTool::OnInput(const InputData& data, const Camera& camera) {
  InputData d = data;
  if (d.Get(input::Primary) && d.Get(input::TDown)) BeginLine(d, camera);
  if (FilterRefusedInput(&d)) return input::CaptureResult::kRefuse;
  // Input from other pointers is left to other handlers while a line is being drawn.
  if (!line_active_ || d.id != line_pointer_) return input::CaptureResult::kNone;
  if (!d.Get(input::InContact) && !d.Get(input::TUp)) {
    // A hover of the line's pointer: the line is dropped.
    ResetLine();
    return input::CaptureResult::kRefuse;
  }
  ExtrudeInput(&d);
  if (d.Get(input::InContact)) {
    const LineModifier* modifier = main_builder_.modifier();
    const LineMeshSettings settings =
        modifier != nullptr ? modifier->mesh_settings() : LineMeshSettings();
    // The split comes before the prediction, so the prediction continues from the outline as it
    // stands after the split.
    if (main_builder_.line().pts().size() >= static_cast<size_t>(settings.split_points)) {
      SplitOffSegment();
    }
    UpdatePrediction();
    const float radius =
        SplitSizeByAspect(GetBrushSize(brush_, modeler_->GetCamera()), brush_.aspect).x;
    UpdateBrushOutline(d, radius, camera);
  }
  if (d.Get(input::TUp)) {
    outline_.SetVisible(false);
    EndLine();
  }
  return input::CaptureResult::kCapture;
}

// Counts the meshes as last built; points added since then show up after the next build.
size_t LineTool::IndexCount() const {
  return segments_mesh_.idx.size() + main_builder_.live_line().mesh().idx.size() +
         prediction_builder_.live_line().mesh().idx.size();
}

bool LineTool::FilterRefusedInput(InputData* d) {
  if (refusing_) return true;
  // A cancel or the right button discards the line without handing anything over.
  if (d->Get(input::Cancel) || d->Get(input::Right)) {
    ResetLine();
    return true;
  }
  if (IndexCount() > kMaxIndices) {
    // The stroke is as large as it may get: this sample ends it as if the pen went up.
    d->Set(input::TUp, true);
    d->Set(input::InContact, false);
    // This sample still passes. The ones after it are refused until ResetLine clears the flag,
    // normally at the next pen-down.
    refusing_ = true;
  }
  return false;
}

void LineTool::BeginLine(const InputData& d, const Camera& camera) {
  const BrushParams brush = brush_;
  // Has to come before the particles start, since it resets them too.
  ResetLine();
  if (brush.particles) particles_.Start(rgba_);

  std::unique_ptr<LineModifier> main_modifier = modifier_factory_->Make(brush, rgba_);
  main_modifier->Reset(d, camera);
  // Each builder owns its modifier, so the prediction can be given refinement and full smoothing
  // without changing the settings of the real line.
  std::unique_ptr<LineModifier> prediction_modifier = modifier_factory_->Make(brush, rgba_);
  prediction_modifier->Reset(d, camera);
  prediction_modifier->mutable_mesh_settings()->refine = true;
  prediction_modifier->mutable_mesh_settings()->smooth_all = true;

  line_active_ = true;
  line_pointer_ = d.id;
  // Read here because the modifier is moved into the main builder further down.
  conversion_flags_.smooth_all_colors = main_modifier->mesh_settings().smooth_all;
  conversion_flags_.smooth_listed_colors = main_modifier->mesh_settings().smooth_listed;
  conversion_flags_.end_cap_every_line = false;

  InputModelParams params;
  params.num_interpolation_pts = 3;
  params.max_sample_hz = d.type == input::InputType::Mouse ? 90.0 : 80.0;
  // Touch is predicted 25 ms ahead, other input about 11 ms.
  params.prediction_horizon_s = d.type == input::InputType::Touch ? 0.025 : 1.0 / 90;
  params.speed_mod_for_stroke_end = 0.75f;
  params.max_points_after_up = 20;
  params.drag = 0.4f;
  params.mass = 11.0f;
  params.smoothing_window_samples = 2.4f;
  params.smoothing_slow_speed = 1.31f;
  params.smoothing_fast_speed = 1.44f;
  modeler_->Reset(camera, params);
  SetModelerBrush(brush, camera);

  // The same matrix the builders use for this camera, so split-off outlines stay in the pixel
  // space they were built in.
  segments_mesh_.object_matrix = camera.ScreenToWorld();
  // The shader metadata needs a frame time, which the next Update supplies.
  shader_refresh_pending_ = true;

  main_builder_.SetupNewLine(camera, brush, d.time, d.type, std::move(main_modifier));
  prediction_builder_.SetupNewLine(camera, brush, d.time, d.type,
                                   std::move(prediction_modifier));
}

void LineTool::ExtrudeInput(InputData* d) {
  modeler_->AddInput(*d);
  input_points_->AddInputSample(d->world_pos, d->time);
  std::vector<ModeledInput>& modeled = modeled_;
  modeled.clear();
  // One input can yield no modelled sample or several; the queue is emptied each time so none is
  // left over for the next input.
  while (modeler_->HasModeled()) {
    const ModeledInput m = modeler_->PopModeled();
    input_points_->AddModelerOutput(m.position, m.time, m.size.x);
    modeled.push_back(m);
  }
  if (modeled.empty()) return;
  // Uses the modeler's camera, set at pen-down, so a camera change during the stroke does not
  // shift the outline. The last flag marks the batch that ends the line.
  main_builder_.AddPoints(modeler_->GetCamera(), modeled, d->Get(input::TUp));
  if (brush_.particles) particles_.Emit(modeled);
}

void LineTool::SplitOffSegment() {
  // The mesh is taken before the builder restarts, which would otherwise lose these triangles.
  segments_mesh_.Append(main_builder_.BuildMesh());
  if (gl_resources_ != nullptr) {
    gl_resources_->mesh_vbo_provider->UpdateVBO(&segments_mesh_, GL_DYNAMIC_DRAW);
  }
  segments_.push_back(main_builder_.line());
  // The builder continues from the stored copy, because restarting empties its own outline.
  const FatLine& segment = segments_.back();
  if (segment.pts().empty()) {
    main_builder_.Clear();
  } else {
    main_builder_.ContinueFrom(segment);
  }
}

void LineTool::UpdatePrediction() {
  const FatLine& line = main_builder_.line();
  // A prediction needs an outline with at least two vertices on both sides to continue from; until
  // then the previous one stays as it is.
  if (line.fwd().size() <= 1 || line.back().size() <= 1) return;
  const std::vector<ModeledInput> predicted = modeler_->Predict();
  // Restarting from the current end replaces the old prediction instead of adding to it.
  prediction_builder_.ContinueFrom(line);
  prediction_builder_.AddPoints(modeler_->GetCamera(), predicted, true);
  prediction_builder_.FinishLine();
}

void LineTool::UpdateBrushOutline(const InputData& d, float radius, const Camera& camera) {
  if (d.Get(input::TUp) || !brush_.show_outline) {
    outline_.SetVisible(false);
    return;
  }
  outline_.SetVisible(true);
  // One dp converted to world units keeps the border equally thick on screen at any zoom.
  const glm::vec2 border =
      camera.ConvertPoint(glm::vec2(1, 1), CoordType::kDp, CoordType::kWorldDistance);
  rect r(d.world_pos.x - radius, d.world_pos.y - radius, d.world_pos.x + radius,
         d.world_pos.y + radius);
  outline_.SetRectAndBorder(r, border, true);
}

void LineTool::EndLine() {
  // A line without a point of its own has no end cap and nothing to split off; its
  // modifier, which the hand-over needs, stays with the builder.
  if (!main_builder_.line().pts().empty()) {
    // The cap must be in place before the split, or it would be missing from the combined mesh.
    main_builder_.FinishLine();
    SplitOffSegment();
  }
  // Only the stroke's own triangles count: a prediction is never part of it.
  LineModifier* modifier = main_builder_.modifier();
  if (modifier != nullptr && !segments_mesh_.idx.empty()) {
    // Runs before Finalize, so the sink gets the segments in their finished form.
    modifier->FinishLines(&segments_);
    Finalize();
  }
  // Particles are committed even when the line itself is not handed over, and then end by their
  // own time.
  if (brush_.particles) particles_.Commit();
  prediction_builder_.Clear();
  while (!segments_.empty()) segments_.pop_back();
  line_active_ = false;
}

void LineTool::Finalize() {
  // The sink takes ownership of a copy, leaving segments_mesh_ free for the next stroke.
  auto mesh = std::make_unique<Mesh>(segments_mesh_);
  const rect bounds = WorldBounds(*mesh);
  // Without page bounds each line counts as on the page. With bounds, a line wholly outside them
  // never reaches the sink.
  bool on_page = true;
  if (page_bounds_->HasBounds()) {
    // The crop area while one is being cropped, otherwise the page.
    on_page = rect::Intersects(page_bounds_->DisplayBounds(), bounds);
  }
  if (on_page) {
    data_sink_->Accept(segments_, std::move(input_points_), std::move(mesh),
                       main_builder_.modifier()->GetShaderType(), conversion_flags_);
  }
  // The old object may have been moved away, and ExtrudeInput and ResetLine use the pointer
  // without a check.
  input_points_ = std::make_unique<InputPoints>();
  segments_mesh_.Clear();
  SLOG(kLogInfo, "linetool finalized line");
}

void LineTool::ResetLine() {
  refusing_ = false;
  line_active_ = false;
  main_builder_.Clear();
  prediction_builder_.Clear();
  while (!segments_.empty()) segments_.pop_back();
  if (brush_.particles) particles_.Reset();
  outline_.SetVisible(false);
  input_points_->Clear();
  segments_mesh_.Clear();
  shader_refresh_pending_ = false;
}

void LineTool::Update(const Camera&, double time) {
  // Runs once per line: the flag is set at pen-down and cleared at the end of this method or by
  // ResetLine.
  if (!shader_refresh_pending_) return;
  ShaderMetadata metadata = ShaderMetadata::Default();
  if (brush_.animate || brush_.modifier_kind == 2) {
    metadata = ShaderMetadata::Animated(time);
  } else if (brush_.modifier_kind == 5) {
    metadata = ShaderMetadata::Erase();
  }
  // All three meshes get the same metadata, so the split-off part, the live part and the
  // prediction share one start time.
  main_builder_.mutable_live_line()->set_shader_metadata(metadata);
  prediction_builder_.mutable_live_line()->set_shader_metadata(metadata);
  segments_mesh_.shader_metadata = metadata;
  if (brush_.particles) particles_.SetStartTime(time);
  shader_refresh_pending_ = false;
}

void LineTool::Draw(const Camera& camera, double time) {
  renderer_.Draw(camera, segments_mesh_, time);
  // Brings the live mesh up to date while drawing; an unchanged line gives back the mesh it
  // already has.
  renderer_.Draw(camera, main_builder_.BuildMesh(), time);
  renderer_.Draw(camera, prediction_builder_.BuildMesh(), time);
  // The brush outline comes last, after the stroke it belongs to.
  shape_drawer_.Draw(camera, outline_, time);
}

std::vector<FatLinePoint> LineTool::FirstSegmentPoints() const {
  // Empty until the first split, and again once the line has ended.
  if (segments_.empty()) return {};
  return segments_.front().pts();
}

std::vector<FatLinePoint> LineTool::CurrentLinePoints() const {
  // Holds just the part since the last split, not the whole stroke.
  return main_builder_.line().pts();
}

std::vector<FatLinePoint> LineTool::PredictionPoints() const {
  return prediction_builder_.line().pts();
}

}  // namespace corvane
