#ifndef CORVANE_TEST_SUPPORT_RECORDING_MANIPULATION_RENDERER_H_
#define CORVANE_TEST_SUPPORT_RECORDING_MANIPULATION_RENDERER_H_

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/realtime/element_manipulation_tool_renderer_interface.h"
#include "engine/util/element_id.h"

namespace corvane {
namespace testing {

// A manipulation renderer that draws nothing and keeps every call: the call names in
// order in `calls` ("Draw", "Update", "Enable(1)", "Enable(0)", "ReleaseElements",
// "SetElements"), and the arguments of the latest calls. The recording outlives the
// renderer when the test keeps a pointer to a `Record` it passed in.
class RecordingManipulationRenderer : public tools::ElementManipulationToolRendererInterface {
 public:
  struct Record {
    std::vector<std::string> calls;
    // Arguments of the latest SetElements.
    Camera set_camera;
    std::vector<ElementId> set_ids;
    rect set_visible_part;
    // Arguments of the latest Draw and Update.
    glm::mat4 draw_transform{1.0f};
    rect update_bounds;
    glm::mat4 update_transform{1.0f};

    size_t Count(const std::string& name) const {
      size_t n = 0;
      for (const std::string& c : calls) n += (c == name) ? 1 : 0;
      return n;
    }
  };

  // Records into `record`, which must outlive the renderer.
  explicit RecordingManipulationRenderer(Record* record) : record_(record) {}

  void Draw(const Camera&, double, const glm::mat4& transform) override {
    record_->calls.push_back("Draw");
    record_->draw_transform = transform;
  }
  void Update(const Camera&, double, const rect& selection_bounds,
              const glm::mat4& transform) override {
    record_->calls.push_back("Update");
    record_->update_bounds = selection_bounds;
    record_->update_transform = transform;
  }
  void Enable(bool enable) override {
    record_->calls.push_back(enable ? "Enable(1)" : "Enable(0)");
  }
  void ReleaseElements() override { record_->calls.push_back("ReleaseElements"); }
  void SetElements(const Camera& camera, const std::vector<ElementId>& ids,
                   const rect& visible_part) override {
    record_->calls.push_back("SetElements");
    record_->set_camera = camera;
    record_->set_ids = ids;
    record_->set_visible_part = visible_part;
  }

 private:
  Record* record_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_RECORDING_MANIPULATION_RENDERER_H_
