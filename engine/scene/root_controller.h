#ifndef CORVANE_ENGINE_SCENE_ROOT_CONTROLLER_H_
#define CORVANE_ENGINE_SCENE_ROOT_CONTROLLER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/geometry/primitives/rect.h"
#include "engine/scene/types/element_attributes.h"
#include "engine/scene/types/source_details.h"
#include "engine/settings/flags.h"
#include "proto/elements.pb.h"
#include "proto/vengine.pb.h"

namespace corvane {

namespace service {
class DefinitionList;
class Registry;
}  // namespace service

namespace input {
class InputDispatch;
}  // namespace input

namespace tools {
class CropController;
}  // namespace tools

class Camera;
class CameraController;
class CropMode;
class FrameState;
class FramerateLimiter;
class GLResourceManager;
class GridManager;
class IPlatform;
class ITaskRunner;
class PageBorder;
class PageBounds;
class RootRenderer;
class SceneGraph;
class SceneGraphRenderer;
class TimingStat;
class ToolController;
class UnsafeSceneHelper;
class UpdateLoop;
class WallClockInterface;
struct ExportedImage;
struct StoredTransform;

// The engine's composition root and frame driver. Completes the service definitions with
// the host, builds the registry that creates every engine service, creates the tools and
// hands them to the tool controller (the line tool selected), and runs one frame per
// Draw. Also applies the page's tool parameters, follows the flip-y and pen flags and the
// viewport, and forwards page decoration settings to their renderers. Main thread only.
class RootController : public settings::FlagListener {
 public:
  // The two tool numbers outside which no tool exists (ToolType MinTool and MaxTool).
  static constexpr int32_t kMinTool = 0;
  static constexpr int32_t kMaxTool = 9;

  RootController(std::shared_ptr<IPlatform> platform,
                 std::unique_ptr<service::DefinitionList> definitions);
  ~RootController() override;
  RootController(const RootController&) = delete;
  RootController& operator=(const RootController&) = delete;

  // One frame at `time` (wall-clock seconds): frame start, the update loop within the
  // budget of the platform's target rate, the root renderer (flipped vertically while
  // flag 8 is set), frame end.
  void Draw(double time);

  // Viewport changes. Reshape also re-applies the view when the size is unchanged.
  void SetPPI(float ppi);
  void Reshape(int32_t width, int32_t height);

  // Tool choice, colour and, for the line tool, brush. Outside input: a refused value is
  // logged and the stored parameters stay.
  void SetToolParams(const proto::ToolParams& params);

  void OnFlagChanged(settings::Flag flag, bool value) override;

  // Forwarders to the page decorations (premultiplied colour).
  void SetOutOfBoundsColor(const glm::vec4& color);
  void SetPageBorder(const std::string& uri, float scale);
  void ClearPageBorder();
  void SetGrid(const proto::GridInfo& grid);
  void ClearGrid();

  // Scene requests on behalf of the document and the page; defined with the scene
  // requests, in their own source file.
  void AddElementBelow(const proto::ElementBundle& unsafe_bundle, const SourceDetails& source,
                       const std::string& below_uuid);
  // The same for a bundle shared with its owner, which must not change it meanwhile: the
  // scene reads it, on the worker, instead of a copy.
  void AddElementBelow(std::shared_ptr<const proto::ElementBundle> unsafe_bundle,
                       const SourceDetails& source, const std::string& below_uuid);
  void RemoveElement(const std::string& uuid, const SourceDetails& source);
  // The elements of `uuids` in one removal, which the scene's listeners hear as one batch;
  // unknown uuids are logged and skipped, as RemoveElement skips them. For a source whose
  // removals the scene reports outside the engine (the page can ask for that), one
  // RemoveElement per uuid, so that each is reported on its own.
  void RemoveElements(const std::vector<std::string>& uuids, const SourceDetails& source);
  std::string AddImageRect(rect bounds, const std::string& uri, ElementAttributes attributes,
                           float rotation);
  void SetTransforms(const std::vector<std::string>& uuids,
                     const std::vector<glm::mat4>& transforms, const SourceDetails& source);
  // The document's stored transforms, each read as a load reads it
  // (SceneGraph::PlaceAsStored).
  void PlaceAsStored(const std::vector<std::string>& uuids,
                     const std::vector<StoredTransform>& transforms, const SourceDetails& source);
  // False, with the exporter's error, when the world window to export cannot be shown.
  bool ExportImage(uint32_t max_dimension, bool draw_background, ExportedImage* out);
  void AddSequencePoint(int32_t id);
  void Deselect();

  // Every engine service, by interface type.
  service::Registry* registry() const { return registry_.get(); }
  // The helper that applies the document's changes to the scene.
  UnsafeSceneHelper* scene_helper() const { return scene_helper_.get(); }

  // The last tool parameters applied without error.
  const proto::ToolParams& tool_params() const { return tool_params_; }
  bool flip_y() const { return flip_y_; }
  // The last size applied by Reshape, (0, 0) before the first.
  glm::ivec2 size() const { return size_; }

 private:
  void CreateTools();

  std::unique_ptr<UnsafeSceneHelper> scene_helper_;
  std::unique_ptr<service::Registry> registry_;
  glm::ivec2 size_{0, 0};
  std::unique_ptr<TimingStat> draw_timer_;
  std::unique_ptr<TimingStat> blit_timer_;
  std::unique_ptr<FramerateLimiter> framerate_limiter_;
  proto::ToolParams tool_params_;
  bool flip_y_ = false;

  // References to the services the root controller drives; released, last first, before
  // the registry goes.
  std::shared_ptr<input::InputDispatch> input_dispatch_;
  std::shared_ptr<ToolController> tool_controller_;
  std::shared_ptr<FrameState> frame_state_;
  std::shared_ptr<SceneGraphRenderer> scene_graph_renderer_;
  std::shared_ptr<CameraController> camera_controller_;
  std::shared_ptr<IPlatform> platform_;
  std::shared_ptr<Camera> camera_;
  std::shared_ptr<SceneGraph> scene_graph_;
  std::shared_ptr<PageBounds> page_bounds_;
  std::shared_ptr<GLResourceManager> gl_resources_;
  std::shared_ptr<ITaskRunner> task_runner_;
  std::shared_ptr<RootRenderer> root_renderer_;
  std::shared_ptr<WallClockInterface> clock_;
  std::shared_ptr<UpdateLoop> update_loop_;
  std::shared_ptr<GridManager> grid_manager_;
  std::shared_ptr<PageBorder> page_border_;
  std::shared_ptr<settings::Flags> flags_;
  std::shared_ptr<CropMode> crop_mode_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_ROOT_CONTROLLER_H_
