// The instance's engine: the VEngine with its host controller, service definitions and
// document, and the page message target over them.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/dbg/errors.h"
#include "platform/kx/module.h"
#include "public/tolm/instance_engine.h"
#include "public/tolm/orv_tolm.h"

#include "engine/camera/camera.h"
#include "engine/input/input_predictor.h"
#include "engine/processing/element_converters/bundle_proto_converter.h"
#include "engine/input/swappable_predictor.h"
#include "engine/public/default_definitions.h"
#include "engine/public/vengine.h"
#include "engine/realtime/line_tool.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/background_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/service/definition_list.h"
#include "engine/util/time/wall_clock.h"
#include "platform/kx/fullscreen.h"
#include "public/document/passthrough_document.h"
#include "public/document/single_user_document.h"
#include "public/document/storage/in_memory_storage.h"
#include "public/mutations/mutations.h"
#include "public/tolm/page_messages.h"
#include "public/tolm/tolm_host_controller.h"

namespace corvane {

namespace {

// The host controller's view of the instance.
class InstanceBridge : public HostControllerInstance {
 public:
  explicit InstanceBridge(OrvInstance* instance) : instance_(instance) {}
  void PostMessage(const kx::Var& message) override { instance_->PostMessage(message); }
  int32_t target_fps() const override { return instance_->target_fps(); }
  void set_target_fps(int32_t fps) override { instance_->set_target_fps(fps); }
  void ScheduleFrame() override { instance_->ScheduleFrame(); }

 private:
  OrvInstance* instance_;
};

// What page messages reach: the engine, its current document and the instance.
class PageTarget : public PageMessageTarget {
 public:
  // Both pointers are borrowed, so the engine and the instance must outlive this target;
  // ComposedEngine's destructor drops the target before the engine.
  PageTarget(VEngine* engine, OrvInstance* instance) : engine_(engine), instance_(instance) {}

  void HandleCommand(const proto::Command& command) override { engine_->HandleCommand(command); }
  void Clear() override { engine_->Clear(); }
  void SetToolParams(const proto::ToolParams& params) override {
    engine_->SetToolParams(params);
  }
  void AddImageData(const proto::ImageInfo& info, const ClientBitmap& bitmap) override {
    engine_->AddImageData(info, bitmap);
  }
  input::InputPredictor* InputPredictor() override {
    return engine_->GetService<input::InputPredictor>().get();
  }

  void AddElement(const proto::ElementBundle& bundle, const std::string& below_uuid) override {
    engine_->AddElement(bundle, below_uuid);
  }
  void ApplyMutation(const proto::ElementMutation& mutation) override {
    engine_->ApplyElementMutation(mutation);
  }
  // The document is fetched from the engine on every call and not cached, so an edit that follows
  // LoadDocumentFromSnapshot lands in the newly set document.
  void RemoveElements(const std::vector<std::string>& uuids) override {
    engine_->document()->Remove(uuids);
  }
  void RemoveAll() override { engine_->document()->RemoveAll(); }
  // The false keeps the undo list in the snapshot. HasPendingMutations and ExtractMutationPacket
  // read that list, so a snapshot taken without it would look as if nothing were pending.
  void GetSnapshot(proto::Snapshot* snapshot) override {
    *snapshot = engine_->document()->GetSnapshot(false);
  }
  void LoadDocumentFromSnapshot(const proto::Snapshot& snapshot) override {
    auto storage = std::make_shared<InMemoryStorage>();
    engine_->SetDocument(std::make_shared<SingleUserDocument>(storage, snapshot));
  }
  // Chosen when the caller passes an rvalue. The snapshot is forwarded as one, so the caller must
  // not count on its contents afterwards.
  void LoadDocumentFromSnapshot(proto::Snapshot&& snapshot) override {
    auto storage = std::make_shared<InMemoryStorage>();
    engine_->SetDocument(std::make_shared<SingleUserDocument>(storage, std::move(snapshot)));
  }

  bool HasPendingMutations(const proto::Snapshot& snapshot) override {
    // The corvane:: prefix is needed: inside the class the plain name finds this member first, and
    // the call would recurse without end. The same holds for the two methods below.
    return corvane::HasPendingMutations(snapshot);
  }
  bool ExtractMutationPacket(const proto::Snapshot& snapshot,
                             proto::MutationPacket* packet) override {
    return corvane::ExtractMutationPacket(snapshot, packet);
  }
  bool ClearPendingMutations(const proto::Snapshot& snapshot, proto::Snapshot* cleared) override {
    return corvane::ClearPendingMutations(snapshot, cleared);
  }

  void SetFullscreen(bool fullscreen) override {
    kx::Fullscreen(instance_).SetFullscreen(fullscreen);
  }
  int32_t target_fps() const override { return instance_->target_fps(); }
  void set_target_fps(int32_t fps) override { instance_->set_target_fps(fps); }
  void DrawFrame() override { instance_->DrawFrame(); }
  void PostMessage(const kx::Var& message) override { instance_->PostMessage(message); }

 private:
  VEngine* engine_;
  OrvInstance* instance_;
};

// Owns the objects behind the InstanceEngine interface. Input goes directly to the engine, page
// messages go through page_target_, and render targets go to the host controller.
class ComposedEngine : public InstanceEngine {
 public:
  ComposedEngine(OrvInstance* instance, const EngineConfig& config)
      : bridge_(instance),
        host_(std::make_shared<TolmHostController>(&bridge_, config.platform_id)) {
    std::unique_ptr<service::DefinitionList> definitions = MakeDefaultServiceDefinitions();
    // Must come before the definitions are moved into the engine below, as the pointer is empty
    // after that. Requests for InputPredictor are then met by a SwappablePredictor.
    definitions->Define<input::InputPredictor, input::SwappablePredictor>();
    std::shared_ptr<Document> document;
    if (config.passthrough_document) {
      document = std::make_shared<PassthroughDocument>();
    } else {
      document = std::make_shared<SingleUserDocument>(std::make_shared<InMemoryStorage>());
    }
    engine_ = std::make_unique<VEngine>(host_, config.viewport, config.seed, document,
                                        std::move(definitions));
    page_target_ = std::make_unique<PageTarget>(engine_.get(), instance);
  }
  // The engine goes first (it holds the host controller), then the controller.
  ~ComposedEngine() override {
    // The page target holds a bare engine pointer, so it goes before the engine. bridge_ is
    // destroyed after this body, once host_ has let go of the controller that was given its
    // address.
    page_target_.reset();
    engine_.reset();
    host_.reset();
  }

  VEngine* vengine() override { return engine_.get(); }
  void OnCreated() override { engine_->OnCreated(); }
  void Draw() override { engine_->Draw(); }
  void SetViewport(const proto::Viewport& viewport) override { engine_->SetViewport(viewport); }
  void AssignFlag(int32_t flag, bool value) override { engine_->AssignFlag(flag, value); }
  void DispatchInput(int32_t type, uint32_t id, uint32_t flags, double time, float screen_x,
                     float screen_y, float wheel_delta, float pressure, float tilt,
                     float orientation) override {
    engine_->DispatchInput(static_cast<input::InputType>(type), id, flags, time, screen_x,
                           screen_y, wheel_delta, pressure, tilt, orientation);
  }
  void DispatchInputWithoutPressure(int32_t type, uint32_t id, uint32_t flags, double time,
                                    float screen_x, float screen_y) override {
    engine_->DispatchInputWithoutPressure(static_cast<input::InputType>(type), id, flags, time,
                                          screen_x, screen_y);
  }

  // The instance argument is unused because page_target_ already holds the instance given at
  // construction.
  void HandleMessage(OrvInstance* /*instance*/, const kx::Var& message) override {
    HandlePageMessage(message, page_target_.get());
  }
  void SetRenderTarget(std::shared_ptr<RenderTarget> target) override {
    host_->SetRenderTarget(std::move(target));
  }

  // The reference outlives the temporary pointer it comes from, so it is valid only while the
  // engine keeps the service; callers must not hold it past the engine.
  Camera& camera() override { return *engine_->GetService<Camera>(); }
  std::shared_ptr<GLResourceManager> gl_resources() override {
    return engine_->GetService<GLResourceManager>();
  }
  std::unique_ptr<IDrawable> MakeBackgroundRenderer() override {
    return std::make_unique<BackgroundRenderer>(engine_->GetService<GLResourceManager>(),
                                                engine_->GetService<PageBounds>());
  }
  bool LineToolPoints(std::vector<FatLinePoint>* current,
                      std::vector<FatLinePoint>* first_segment,
                      std::vector<FatLinePoint>* prediction) override {
    LineTool* tool = FindLineTool();
    // Without a line tool the three output vectors are left as they were.
    if (!tool) return false;
    *current = tool->CurrentLinePoints();
    *first_segment = tool->FirstSegmentPoints();
    *prediction = tool->PredictionPoints();
    return true;
  }
  rect PageDrawingRect() override {
    std::shared_ptr<PageBounds> page = engine_->GetService<PageBounds>();
    const rect& second = page->CropDisplayBounds();
    const float width = second.Width();
    // A width of 0 selects the page's own bounds and a width of 12.5 the crop rectangle. NaN is
    // unequal to everything, 0 and itself included, so it selects the crop rectangle too.
    return (width != 0 || width != width) ? second : page->Bounds();
  }
  double CurrentTime() override {
    return engine_->GetService<WallClockInterface>()->CurrentTime();
  }
  // The order matters: the line tool draws after the scene, with the same camera and time. Without
  // a line tool only the scene is drawn.
  void DrawSceneAndLineTool(const Camera& camera, double time) override {
    engine_->GetService<SceneGraphRenderer>()->Draw(camera, time);
    if (LineTool* tool = FindLineTool()) tool->Draw(camera, time);
  }

 private:
  // Looks the tool up anew on each call and returns a pointer the caller does not own, or nullptr
  // when the controller has no line tool. Both users test for nullptr.
  LineTool* FindLineTool() {
    LineTool* tool = nullptr;
    if (!engine_->GetService<ToolController>()->GetTool<LineTool>(ToolType::Line, &tool)) {
      return nullptr;
    }
    return tool;
  }

  // Declared before host_ because members are built in declaration order and destroyed in reverse:
  // the controller is given this object's address in the constructor.
  InstanceBridge bridge_;
  std::shared_ptr<TolmHostController> host_;
  std::unique_ptr<VEngine> engine_;
  std::unique_ptr<PageTarget> page_target_;
};

}  // namespace

std::unique_ptr<InstanceEngine> ComposeDefaultEngine(OrvInstance* instance,
                                                     const EngineConfig& config) {
  return std::make_unique<ComposedEngine>(instance, config);
}


// Delegates to the constructor that takes a composer, so the same module class can also be built
// around a different engine composition.
OrvModule::OrvModule() : OrvModule(&ComposeDefaultEngine) {}

}  // namespace corvane

namespace kx {

// The caller receives the new module and its ownership; nothing here keeps a pointer to it.
Module* CreateModule() { return new corvane::OrvModule(); }

}  // namespace kx
