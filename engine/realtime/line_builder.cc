/*
 * Builds the mesh of a stroke, or of its predicted continuation, from modeled samples.
 * SetupNewLine comes first: it configures the line and stores the modifier that AddPoints uses
 * without a check. AddPoints extrudes the samples in screen coordinates, the line's vertices pass
 * through OnVertex for shape and colour, and BuildMesh brings the mesh up to date. ContinueFrom
 * ties a builder to the end of another line, and the point it keeps steers the fade in
 * PredictionAlpha.
 */
#include "engine/realtime/line_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/settings/flags.h"
#include "engine/util/dbg/log.h"

namespace corvane {

LineBuilder::LineBuilder(std::shared_ptr<SceneGraph> scene_graph,
                         std::shared_ptr<settings::Flags> flags,
                         std::shared_ptr<GLResourceManager> gl_resources, bool prediction)
    : scene_graph_(std::move(scene_graph)),
      flags_(std::move(flags)),
      live_line_(std::move(gl_resources)),
      prediction_(prediction) {}

LineBuilder::~LineBuilder() = default;

// The modifier goes too, so SetupNewLine must run again before AddPoints. OnVertex and BuildMesh
// cope without one.
void LineBuilder::Clear() {
  tessellator_.Clear();
  live_line_.Clear();
  modifier_.reset();
}

void LineBuilder::SetupNewLine(const Camera& camera, const BrushParams& brush,
                               double start_time, input::InputType input_type,
                               std::unique_ptr<LineModifier> modifier) {
  brush_ = brush;
  FatLine* line = live_line_.mutable_line();
  // Read from the parameter while it still holds the modifier, which is moved into modifier_
  // below.
  line->set_min_dist(modifier->MinPointDistance(camera));
  line->set_camera(camera);
  line->SetTipType(IsValidTipType(brush.tip_type) ? brush.tip_type : 1);
  live_line_.set_object_matrix(camera.ScreenToWorld());
  modifier_ = std::move(modifier);
  // The callback keeps this, so the builder must not move in memory while its line is in use.
  line->set_vertex_modifier([this, start_time, input_type](
                                const vertex& in, float radius, double time, float pressure,
                                vertex* out, std::vector<vertex>* side) {
    OnVertex(start_time, input_type, in, radius, time, pressure, out, side);
  });
}

void LineBuilder::ContinueFrom(const FatLine& other) {
  live_line_.Clear();
  live_line_.mutable_line()->SetStartCapToLineBack(other);
  if (!other.pts().empty()) {
    // The point is kept from sample to sample and only overwritten.
    if (continuation_point_ != nullptr) {
      *continuation_point_ = other.pts().back();
    } else {
      continuation_point_ = std::make_unique<FatLinePoint>(other.pts().back());
    }
  }
}

void LineBuilder::AddPoints(const Camera& camera,
                            const std::vector<ModeledInput>& samples, bool last) {
  for (const ModeledInput& s : samples) {
    const glm::vec2 sizes = modifier_->ToScreenSizes(s.size, camera);
    // The second extent is the chisel's corner radius: a negative or NaN one would
    // break the outline.
    if (!(sizes.x >= 0 && sizes.y >= 0) || std::isinf(sizes.x) || std::isinf(sizes.y)) {
      SLOG(kLogError, "Invalid tip size (%f, %f)", static_cast<double>(sizes.x),
           static_cast<double>(sizes.y));
      continue;
    }
    const glm::vec2 screen =
        camera.ConvertPoint(s.position, CoordType::kWorldPosition, CoordType::kScreenPosition);
    // Runs before Extrude, so the modifier knows this sample when the vertices made from it arrive
    // in OnVertex.
    modifier_->TrackInput(scene_graph_.get(), screen, camera, sizes, s.time);
    FatLine* line = live_line_.mutable_line();
    line->set_radius(sizes);
    line->set_pressure(s.pressure);
    line->set_tilt(s.tilt);
    line->set_orientation(s.orientation);
    line->set_arc_segments(ArcSegmentsForRadius(modifier_->mesh_settings(), sizes.x));
    line->Extrude(vertex(screen), s.time, last, true);
  }
}

void LineBuilder::FinishLine() {
  live_line_.mutable_line()->BuildEndCap();
  live_line_.SetEndCap(true);
}

const Mesh& LineBuilder::BuildMesh() {
  return live_line_.UpdateMesh(&tessellator_,
                               modifier_ ? modifier_->mesh_settings() : LineMeshSettings());
}

// The alpha comes last because it depends on the position the modifier wrote. AnimateVertex gets
// the time since start_time, not the absolute time.
void LineBuilder::OnVertex(double start_time, input::InputType input_type, const vertex& in,
                           float radius, double time, float pressure, vertex* out,
                           std::vector<vertex>* side) {
  if (!modifier_) return;
  modifier_->ModifyVertex(out, in, radius, pressure);
  modifier_->AnimateVertex(out, in, side, radius, time - start_time);
  if (prediction_) out->color *= PredictionAlpha(input_type, out->position);
}

float LineBuilder::PredictionAlpha(input::InputType input_type, glm::vec2 q) const {
  if (flags_ && flags_->GetFlag(settings::Flag::kOpaquePrediction)) return 1.0f;
  const FatLine& line = live_line_.line();
  const float r = line.camera().ConvertDistance(line.radius().x, CoordType::kScreenDistance,
                                                CoordType::kCentimeters);
  if (input_type != input::InputType::Touch) {
    // The two ramps meet at 0.7 where r = 0.2: r = 0.1 gives 0.35, r = 0.6 gives 0.7 + 0.3 * 0.5 =
    // 0.85, and from r = 1 the line is opaque.
    if (r <= 0.2f) return 0.7f * std::clamp(r / 0.2f, 0.0f, 1.0f);
    return 0.7f + 0.3f * std::clamp((r - 0.2f) / 0.8f, 0.0f, 1.0f);
  }
  // Touch stays fainter: 0.15 rising to 0.3 at r = 0.2, then to about 0.4 at r = 0.5.
  const float b = r <= 0.2f ? 0.15f + 0.15f * std::clamp(r / 0.2f, 0.0f, 1.0f)
                            : 0.3f + 0.099999994f * std::clamp((r - 0.2f) / 0.3f, 0.0f, 1.0f);
  if (!continuation_point_) return b;
  const glm::vec2 c = continuation_point_->position();
  const float rc = continuation_point_->radius.x;
  const glm::vec2 qc = q - c;
  const float len = glm::length(qc);
  // A vertex on the continuation centre is where the prediction leaves the stroke.
  float d = 0;
  // The distance runs to the nearest point of the circle around the continuation point, not to its
  // centre. The test keeps a zero length out of the division.
  if (len > 0) {
    const glm::vec2 on_circle = c + rc * (qc / len);
    d = line.camera().ConvertDistance(glm::length(q - on_circle), CoordType::kWorldDistance,
                                      CoordType::kCentimeters);
  }
  // Smoothstep from opaque at d = 0 to b at d = 0.2. With b = 0.3 and d = 0.1, s is 0.5 and the
  // alpha 1 - 0.7 * 0.5 = 0.65.
  const double u = std::clamp(static_cast<double>(d) / 0.2, 0.0, 1.0);
  const double s = u * u * (3.0 - 2.0 * u);
  const float f = static_cast<float>(1.0 + (static_cast<double>(b) - 1.0) * s);
  // A NaN distance passes through clamp, so such a vertex falls back to b.
  return std::isnan(f) ? b : f;
}

}  // namespace corvane
