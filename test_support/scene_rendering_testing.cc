/*
 * Sets up a scene graph on real GL resources, fills it with coloured rectangles and reads pixels
 * back to check them. SetUp builds the parts in order of dependence and ends with a cleared
 * screen; tests then add rectangles, draw, and compare with ExpectPixel. The screen helpers all go
 * through gm_, so they work just between SetUp and TearDown.
 */
#include "test_support/scene_rendering_testing.h"

#include <cstdlib>

#include <utility>

#include "engine/scene/data/common/processed_line.h"
#include "test_support/gl_resources_testing.h"
#include "test_support/scene_builders.h"

namespace corvane {
namespace testing {

void RecordingDrawable::Draw(const Camera& camera, double time) {
  (void)camera;
  (void)time;
  log_->push_back(name_);
}

Mesh RectMesh(const rect& r, const glm::vec4& color) {
  Mesh mesh;
  for (glm::vec2 p : {r.Leftbottom(), r.Rightbottom(), r.Righttop(), r.Lefttop()}) {
    vertex v(p);
    v.color = color;
    mesh.verts.push_back(v);
  }
  // The corners run counterclockwise from the left bottom. Both triangles keep that winding and
  // share the diagonal from right bottom (1) to left top (3).
  mesh.idx = {0, 1, 3, 1, 2, 3};
  return mesh;
}

void SceneGlTest::SetUp() {
  GlContextTest::SetUp();
  ASSERT_TRUE(gl_context_->IsValid());
  platform_ = std::make_shared<FakePlatform>();
  gl_ = MakeGlResources(platform_);
  // A borrowed pointer, valid as long as gl_ holds the resources.
  gm_ = gl_->graphics_manager.Get();
  engine_listener_ = std::make_shared<RecordingEngineListener>();
  frame_state_ = std::make_shared<FrameState>(platform_, engine_listener_);
  factory_ = std::make_shared<FakeSpatialIndexFactory>();
  element_listener_ = std::make_shared<RecordingElementListener>();
  graph_ = std::make_shared<SceneGraph>(gl_, element_listener_, factory_);
  camera_ = PixelCamera(kSize, kSize);
  ResetScreen();
}

void SceneGlTest::TearDown() {
  // Released in reverse order of dependence: the graph was given gl_, and GL objects must be freed
  // before the base class takes the context down.
  graph_.reset();
  frame_state_.reset();
  gl_.reset();
  GlContextTest::TearDown();
}

ElementId SceneGlTest::Reserve(const std::string& uuid) {
  ElementId id;
  EXPECT_TRUE(graph_->GetNextPolyId(uuid, &id));
  return id;
}

void SceneGlTest::AddReservedRect(ElementId id, const std::string& uuid, const rect& r,
                                  const glm::vec4& color) {
  auto line = std::make_unique<ProcessedLine>(id);
  // This has to come before the shape is set, because adding the mesh packs it and settles the
  // transform that is inverted below.
  line->AddLod(RectMesh(r, color), VertexColored, 1.0f);
  // The element's transform unpacks the mesh; its index lives in the packed space.
  factory_->SetShape(id, r.Transform(glm::inverse(line->transform)));
  graph_->AddStroke(std::move(line), MakeSerialized(uuid, id), ElementId());
}

ElementId SceneGlTest::AddRect(const std::string& uuid, const rect& r, const glm::vec4& color) {
  const ElementId id = Reserve(uuid);
  AddReservedRect(id, uuid, r, color);
  return id;
}

void SceneGlTest::ResetScreen(const glm::vec4& color) {
  gm_->BindFramebuffer(GL_FRAMEBUFFER, 0);
  gm_->Viewport(0, 0, kSize, kSize);
  gm_->Enable(GL_BLEND);
  gm_->BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Clearing obeys the scissor box, so one left on by an earlier draw would leave old pixels
  // outside it.
  gm_->Disable(GL_SCISSOR_TEST);
  gm_->ClearColor(color.r, color.g, color.b, color.a);
  gm_->Clear(GL_COLOR_BUFFER_BIT);
}

Rgba SceneGlTest::Pixel(int x, int y) {
  std::vector<uint8_t> p = ReadPixel(gm_, x, y);
  return Rgba(p.begin(), p.end());
}

// The expected value must hold four channels, as they are indexed without a check.
void SceneGlTest::ExpectPixel(int x, int y, const Rgba& expected) {
  const Rgba actual = Pixel(x, y);
  for (size_t i = 0; i < 4; ++i) {
    // The margin absorbs rounding in blending and conversion to bytes: half intensity is 127.5, so
    // 127 and 128 both pass against 128, while 125 fails.
    EXPECT_LE(std::abs(actual[i] - expected[i]), 2) << "(" << x << ", " << y << ") channel " << i;
  }
}

}  // namespace testing
}  // namespace corvane
