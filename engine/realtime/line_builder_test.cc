/*
 * Exercises the line builder without a GL context: builders get a null scene graph and null GL
 * resources, and the tests read back the outline, the mesh or the log. Samples go in as world
 * units while the outline is kept in screen pixels, so expected sizes depend on the camera scale.
 * A line has to be set up with a modifier before points are added, and a mesh has to be built
 * before its vertices mean anything. The prediction tests either set the outline radius by hand or
 * feed samples, then compare the fade factor with worked values.
 */
#include "engine/realtime/line_builder.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/brushes/airbrush_modifier.h"
#include "engine/colors/colors.h"
#include "engine/settings/flags.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"
#include "test_support/pen_paths.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// 160 ppi: centimetres to pixels.
constexpr float kPxPerCm = 160.0f / 2.54f;

// A pen stroke in world units of the given camera, from a fixed pen path.
std::vector<ModeledInput> Samples(const Camera& camera, size_t n, float radius_px) {
  // The path is in screen pixels, whereas the builder takes world units, so position and size are
  // both converted. A request for more samples than the path holds returns the whole path.
  const auto& path = testing::PenPaths()[0].samples;
  std::vector<ModeledInput> out;
  for (size_t i = 0; i < n && i < path.size(); ++i) {
    ModeledInput s;
    s.position = camera.ConvertPoint(glm::vec2(path[i].x, path[i].y),
                                     CoordType::kScreenPosition, CoordType::kWorldPosition);
    s.time = path[i].time;
    // With the fixture camera at 2 px per world unit, a radius of 6 px becomes a size of 3.
    const float r = camera.ConvertDistance(radius_px, CoordType::kScreenDistance,
                                           CoordType::kWorldDistance);
    s.size = glm::vec2(r, r);
    s.pressure = 0.5f;
    out.push_back(s);
  }
  return out;
}

// Gives the builders of one test a common camera and common flags. The flags are built from the
// listener, so listener_ must stay declared before flags_: members are initialised in declaration
// order.
class LineBuilderTest : public ::testing::Test {
 protected:
  LineBuilderTest()
      : listener_(std::make_shared<testing::RecordingEngineListener>()),
        flags_(std::make_shared<settings::Flags>(listener_)) {
    camera_.SetWorldWindow(rect(-250, -250, 250, 250));  // 2 px per world unit.
  }

  std::unique_ptr<LineBuilder> Make(bool prediction) {
    return std::make_unique<LineBuilder>(nullptr, flags_, nullptr, prediction);
  }
  // The default colour is opaque blue, whose premultiplied form is the same as the plain one;
  // tests of blending pass their own.
  std::unique_ptr<LineModifier> Plain(glm::vec4 rgba = glm::vec4(0, 0, 1, 1)) {
    return std::make_unique<LineModifier>(LineMeshSettings(), rgba);
  }

  std::shared_ptr<testing::RecordingEngineListener> listener_;
  std::shared_ptr<settings::Flags> flags_;
  Camera camera_;
};

TEST_F(LineBuilderTest, SetupNewLineConfiguresTheOutline) {
  auto b = Make(false);
  BrushParams brush = GetBrushParams(10, false);  // Chisel.
  b->SetupNewLine(camera_, brush, 3.0, input::InputType::Pen, Plain());
  EXPECT_EQ(b->line().min_dist(), 2.5f);
  EXPECT_EQ(b->line().tip_type(), 3);
  EXPECT_EQ(b->line().camera().WorldWindow(), camera_.WorldWindow());
  // The outline is in pixels of the pen-down camera, so the matrix that draws it has to be that
  // camera's screen-to-world transform.
  EXPECT_EQ(b->live_line().object_matrix(), camera_.ScreenToWorld());
  EXPECT_EQ(b->brush().tip_type, 3);
  EXPECT_TRUE(b->live_line().dirty());

  // A tip type the extruder does not know is refused and logged, not fatal.
  for (int tip : {0, 4, -7}) {
    // A fresh capture for each pass keeps the messages apart, so the matcher below demands exactly
    // one error per bad tip. The values lie just below, just above and far below the valid range
    // 1..3.
    testing::LogCapture log;
    brush.tip_type = tip;
    b->SetupNewLine(camera_, brush, 3.0, input::InputType::Pen, Plain());
    EXPECT_EQ(b->line().tip_type(), 1);
    EXPECT_THAT(log.Messages(orel::base::kError),
                ElementsAre(::testing::StartsWith("Invalid tip type ")));
  }
}

TEST_F(LineBuilderTest, ExtrudesInScreenPixelsAndDrawsInTheWorld) {
  auto b = Make(false);
  b->SetupNewLine(camera_, BrushParams(), 1.0, input::InputType::Pen,
                  Plain(glm::vec4(0, 0, 1, 0.5f)));
  const auto samples = Samples(camera_, 30, 6);
  b->AddPoints(camera_, samples, false);
  // The samples carry a size of 3 world units; at 2 px per unit the extruder must see 6 px again.
  EXPECT_EQ(b->line().radius(), glm::vec2(6, 6));
  EXPECT_EQ(b->line().arc_segments(), 20);
  EXPECT_NEAR(b->modifier()->screen_radius(), 6, 1e-4);
  const Mesh& mesh = b->BuildMesh();
  ASSERT_FALSE(mesh.idx.empty());
  EXPECT_EQ(mesh.idx.size() % 3, 0u);
  EXPECT_EQ(mesh.object_matrix, camera_.ScreenToWorld());
  // Every vertex carries the modifier's premultiplied colour, and maps back into the
  // world within the stroke's reach of some sample.
  for (const vertex& v : mesh.verts) {
    // Premultiplied: blue 1 times alpha 0.5 gives 0.5, and alpha itself stays 0.5.
    EXPECT_EQ(v.color, glm::vec4(0, 0, 0.5f, 0.5f));
    // The fourth component is 1 so that the matrix's translation applies to the position.
    const glm::vec4 w = mesh.object_matrix * glm::vec4(v.position, 0, 1);
    float best = std::numeric_limits<float>::infinity();
    for (const auto& s : samples) best = std::min(best, glm::length(glm::vec2(w) - s.position));
    EXPECT_LT(best, 3.5f);  // 6 px = 3 world units, plus rounding.
  }
}

TEST_F(LineBuilderTest, RebuildsOnlyAfterAChangeOrNewSettings) {
  auto b = Make(false);
  b->SetupNewLine(camera_, BrushParams(), 1.0, input::InputType::Pen, Plain());
  b->AddPoints(camera_, Samples(camera_, 10, 6), false);
  // Set before the first build, so the built mesh carries the animated metadata that the later
  // checks look for.
  b->mutable_live_line()->set_shader_metadata(ShaderMetadata::Animated(2.0));
  b->BuildMesh();
  // Mark the built mesh: an unchanged line and settings must hand it back untouched.
  b->mutable_live_line()->mutable_mesh()->verts.push_back(vertex(1e6f, 1e6f));
  // The count includes the marker vertex. A rebuild starts the mesh over and loses the marker, so
  // the count tells whether one took place.
  const size_t marked = b->live_line().mesh().verts.size();
  // Changing the metadata does not by itself cause a rebuild; the new value reaches the mesh with
  // the next one.
  b->mutable_live_line()->set_shader_metadata(ShaderMetadata::Default());
  EXPECT_EQ(b->BuildMesh().verts.size(), marked);
  EXPECT_TRUE(b->live_line().mesh().shader_metadata.is_animated);  // Not yet rebuilt.

  // Other settings (refinement on) force a rebuild of the unchanged outline.
  b->modifier()->mutable_mesh_settings()->refine = true;
  const Mesh& rebuilt = b->BuildMesh();
  // One less than the marked count: the marker is gone, and refinement is expected to add no
  // vertices to this outline.
  EXPECT_EQ(rebuilt.verts.size(), marked - 1);
  EXPECT_FALSE(rebuilt.shader_metadata.is_animated);

  // Without a modifier the defaults apply; a cleared line gives an empty mesh.
  b->Clear();
  // From here BuildMesh has no modifier to take mesh settings from and must still work.
  EXPECT_EQ(b->modifier(), nullptr);
  EXPECT_TRUE(b->BuildMesh().idx.empty());
  EXPECT_FALSE(b->live_line().dirty());
}

TEST_F(LineBuilderTest, EndCapAndRefinedColourPasses) {
  auto b = Make(false);
  b->SetupNewLine(camera_, GetBrushParams(7, false), 1.0, input::InputType::Pen,
                  std::make_unique<AirbrushModifier>(glm::vec4(1, 0, 0, 1)));
  b->AddPoints(camera_, Samples(camera_, 5, 8), false);
  // The count is copied out because BuildMesh returns a reference to the live mesh, which the
  // build after FinishLine changes.
  const size_t open = b->BuildMesh().verts.size();
  b->FinishLine();
  EXPECT_TRUE(b->live_line().end_cap());
  // The cap alters the outline, so the line must count as changed or the next build would hand
  // back the open mesh.
  EXPECT_TRUE(b->live_line().dirty());
  const Mesh& closed = b->BuildMesh();
  EXPECT_GT(closed.verts.size(), open);
  for (const vertex& v : closed.verts) {
    // The colour passes run over the refined mesh; a division by a zero length in them would show
    // up here as a NaN or an infinity.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(v.color[i]));
  }
}

TEST_F(LineBuilderTest, BadTipSizesAreDroppedAndLogged) {
  auto b = Make(false);
  b->SetupNewLine(camera_, GetBrushParams(10, false), 1.0, input::InputType::Pen, Plain());
  auto samples = Samples(camera_, 4, 6);
  // Sample 0 stays valid and the other three each get one bad size: negative, not a number and
  // infinite. That leaves 1 point and 3 logged errors, and shows that a bad sample does not stop
  // the ones after it.
  samples[1].size.y = -1;
  samples[2].size.y = std::numeric_limits<float>::quiet_NaN();
  samples[3].size.x = std::numeric_limits<float>::infinity();
  testing::LogCapture log;
  b->AddPoints(camera_, samples, false);
  EXPECT_EQ(b->line().pts().size(), 1u);
  EXPECT_EQ(log.Messages(orel::base::kError).size(), 3u);
}

TEST_F(LineBuilderTest, ContinueFromKeepsTheLastContinuationPoint) {
  auto main = Make(false);
  main->SetupNewLine(camera_, BrushParams(), 1.0, input::InputType::Touch, Plain());
  main->AddPoints(camera_, Samples(camera_, 12, 6), false);
  auto pred = Make(true);
  pred->SetupNewLine(camera_, BrushParams(), 1.0, input::InputType::Touch, Plain());
  // Setting up a line gives no continuation point; it first exists after ContinueFrom.
  EXPECT_EQ(pred->continuation_point(), nullptr);
  pred->ContinueFrom(main->line());
  ASSERT_NE(pred->continuation_point(), nullptr);
  EXPECT_EQ(pred->continuation_point()->position(), main->line().pts().back().position());
  EXPECT_TRUE(pred->line().start_from_line_back());
  // Copied by value, since the next ContinueFrom could replace the point behind the pointer.
  const glm::vec2 kept = pred->continuation_point()->position();
  // A line without points leaves the old continuation point in place.
  FatLine empty(glm::vec2(3, 3), 20, 1);
  pred->ContinueFrom(empty);
  ASSERT_NE(pred->continuation_point(), nullptr);
  EXPECT_EQ(pred->continuation_point()->position(), kept);
  // Clear empties the line but must not take the continuation point with it.
  pred->Clear();
  EXPECT_NE(pred->continuation_point(), nullptr);
}

// One row of the fade table. The radius is in centimetres because the factor follows physical
// size, and the test turns it into pixels at 160 ppi.
struct AlphaCase {
  const char* name;
  input::InputType type;
  float radius_cm;
  bool opaque_flag;
  float expected;
};

TEST_F(LineBuilderTest, PredictionAlphaWithoutContinuation) {
  // 0.15 + 0.15 * 0.5 = 0.225, the factor expected for a touch radius of 0.1 cm. The touch rows
  // level off at 0.4, while the pen rows reach 1.
  const float third = 0.15f + 0.15f * 0.5f;
  const std::vector<AlphaCase> cases = {
      {"mouse 0.1 cm", input::InputType::Mouse, 0.1f, false, 0.35f},
      {"pen 0.2 cm", input::InputType::Pen, 0.2f, false, 0.7f},
      {"pen 0.6 cm", input::InputType::Pen, 0.6f, false, 0.85f},
      {"pen 2 cm", input::InputType::Pen, 2.0f, false, 1.0f},
      {"pen zero", input::InputType::Pen, 0.0f, false, 0.0f},
      {"touch 0.1 cm", input::InputType::Touch, 0.1f, false, third},
      {"touch 0.5 cm", input::InputType::Touch, 0.5f, false, 0.4f},
      {"touch 3 cm", input::InputType::Touch, 3.0f, false, 0.4f},
      {"opaque mouse", input::InputType::Mouse, 0.1f, true, 1.0f},
      {"opaque touch", input::InputType::Touch, 0.1f, true, 1.0f},
  };
  for (const AlphaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags outlive the pass, so each case sets its own value, false included, instead of
    // inheriting that of the case before it.
    flags_->SetFlag(settings::Flag::kOpaquePrediction, c.opaque_flag);
    auto b = Make(true);
    b->SetupNewLine(Camera(), BrushParams(), 1.0, c.type, Plain());
    // The radius is written straight to the outline, so no samples are needed: 0.1 cm is 0.1 *
    // 62.99 = 6.3 px. The builder is new in each pass and therefore has no continuation point.
    b->mutable_live_line()->mutable_line()->set_radius(
        glm::vec2(c.radius_cm * kPxPerCm, c.radius_cm * kPxPerCm));
    EXPECT_NEAR(b->PredictionAlpha(c.type, glm::vec2(10, 10)), c.expected, 1e-5);
  }
}

TEST_F(LineBuilderTest, TouchPredictionFadesAwayFromTheContinuation) {
  Camera cam;  // 1 px = 1 world unit, 160 ppi.
  FatLine main(glm::vec2(0, 0), 20, 1);
  main.set_radius(glm::vec2(10, 10));
  // A single point at (100, 100) with a radius of 10 px makes the continuation circle, whose right
  // edge is at x = 110.
  main.Extrude(vertex(100.0f, 100.0f), 1.0, true, false);
  auto b = Make(true);
  b->SetupNewLine(cam, BrushParams(), 1.0, input::InputType::Touch, Plain());
  b->ContinueFrom(main);
  // A touch radius of 0.5 cm gives the plain factor 0.4, the base the fade has to end at.
  b->mutable_live_line()->mutable_line()->set_radius(glm::vec2(0.5f * kPxPerCm));
  const float base = 0.4f;
  const float fade_px = 0.2f * kPxPerCm;
  // On the continuation circle the prediction is opaque; 0.2 cm beyond it the base.
  EXPECT_NEAR(b->PredictionAlpha(input::InputType::Touch, {110, 100}), 1.0f, 1e-5);
  EXPECT_NEAR(b->PredictionAlpha(input::InputType::Touch, {110 + fade_px, 100}), base, 1e-5);
  // 42.6 px from the centre is well past the end of the fade at 22.6 px, so the factor must hold
  // at the base and not fall further.
  EXPECT_NEAR(b->PredictionAlpha(input::InputType::Touch, {100, 130 + fade_px}), base, 1e-5);
  const float mid = b->PredictionAlpha(input::InputType::Touch, {110 + fade_px / 2, 100});
  // Halfway through the fade the factor is halfway between 1 and 0.4: 1 - 0.6 * 0.5 = 0.7.
  EXPECT_NEAR(mid, 1 + (base - 1) * 0.5f, 1e-4);
  // A vertex on the continuation centre (a zero radius stroke) is finite and opaque.
  const float centre = b->PredictionAlpha(input::InputType::Touch, {100, 100});
  EXPECT_TRUE(std::isfinite(centre));
  EXPECT_EQ(centre, 1.0f);
}

TEST_F(LineBuilderTest, PredictionBuilderFadesItsVertexColours) {
  auto b = Make(true);
  b->SetupNewLine(camera_, BrushParams(), 1.0, input::InputType::Mouse,
                  Plain(glm::vec4(1, 0, 0, 1)));
  // 0.1 cm radius: factor 0.35 for mouse strokes.
  const float r_px = 0.1f * kPxPerCm;
  b->AddPoints(camera_, Samples(camera_, 10, r_px), false);
  const Mesh& mesh = b->BuildMesh();
  ASSERT_FALSE(mesh.verts.empty());
  for (const vertex& v : mesh.verts) {
    // Red and alpha shrink by the same factor, as premultiplied colour requires; fading alpha
    // alone would leave the stroke too bright.
    EXPECT_NEAR(v.color.r, 0.35f, 1e-4);
    EXPECT_NEAR(v.color.a, 0.35f, 1e-4);
  }
}

TEST_F(LineBuilderTest, AnimationTimesAreRelativeToTheLineStart) {
  auto b = Make(false);
  auto m = Plain();
  // The third-last argument is the 0.5 s that must separate the two timings of a vertex below.
  m->set_animation(std::make_unique<LinearPathAnimation>(glm::vec4(1), glm::vec4(0, 0, 0, 1),
                                                         0.5, 1.0f, 0));
  const auto samples = Samples(camera_, 10, 6);
  // The line starts at the first sample's time, so the timings run from 0 to the span of the
  // stroke whatever clock the path uses.
  b->SetupNewLine(camera_, BrushParams(), samples[0].time, input::InputType::Pen,
                  std::move(m));
  b->AddPoints(camera_, samples, false);
  const Mesh& mesh = b->BuildMesh();
  ASSERT_FALSE(mesh.verts.empty());
  // Subtracted as doubles and only then narrowed, which keeps the small difference exact even for
  // large times.
  const float span = static_cast<float>(samples.back().time - samples[0].time);
  for (const vertex& v : mesh.verts) {
    EXPECT_GE(v.color_timings.x, 0.0f);
    EXPECT_LE(v.color_timings.x, span + 1e-4f);
    EXPECT_NEAR(v.color_timings.y - v.color_timings.x, 0.5f, 1e-4);
  }
}

}  // namespace
}  // namespace corvane
