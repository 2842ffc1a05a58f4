#ifndef CORVANE_TEST_SUPPORT_SCENE_RENDERING_TESTING_H_
#define CORVANE_TEST_SUPPORT_SCENE_RENDERING_TESTING_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/geometry/mesh/mesh.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/idrawable.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "glm/glm.hpp"
#include "test_support/fake_platform.h"
#include "test_support/fake_spatial_index.h"
#include "test_support/gl_context.h"
#include "test_support/recording_element_listener.h"
#include "test_support/recording_engine_listener.h"

namespace corvane {
namespace testing {

using Rgba = std::vector<int>;

// A drawable that appends its name to a shared log each time it is drawn, and
// optionally paints a solid rectangle (world units) through a mesh renderer.
class RecordingDrawable : public IDrawable {
 public:
  RecordingDrawable(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}
  void Draw(const Camera& camera, double time) override;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// A mesh of one world rectangle (two triangles) in a straight colour.
Mesh RectMesh(const rect& r, const glm::vec4& color);

// GL drawing of a scene graph on the 64 x 64 pbuffer of a real context: world units
// are pixels. The scene graph runs over the fake spatial index (an element's index is
// its rectangle) and real GL resources.
class SceneGlTest : public GlContextTest {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override;
  void TearDown() override;

  // Reserves an id for `uuid` and adds a packed rectangle element in `color`.
  ElementId AddRect(const std::string& uuid, const rect& r, const glm::vec4& color);
  // Adds the element of an id reserved earlier.
  void AddReservedRect(ElementId id, const std::string& uuid, const rect& r,
                       const glm::vec4& color);
  ElementId Reserve(const std::string& uuid);

  // Binds framebuffer 0 with the viewport, premultiplied blending on, and clears it.
  void ResetScreen(const glm::vec4& color = glm::vec4(0, 0, 0, 0));
  Rgba Pixel(int x, int y);
  // Each channel of the pixel at (x, y) within 2 of `expected`.
  void ExpectPixel(int x, int y, const Rgba& expected);

  std::shared_ptr<FakePlatform> platform_;
  std::shared_ptr<GLResourceManager> gl_;
  orel::gfx::GraphicsManager* gm_ = nullptr;
  std::shared_ptr<RecordingEngineListener> engine_listener_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<FakeSpatialIndexFactory> factory_;
  std::shared_ptr<RecordingElementListener> element_listener_;
  std::shared_ptr<SceneGraph> graph_;
  Camera camera_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SCENE_RENDERING_TESTING_H_
