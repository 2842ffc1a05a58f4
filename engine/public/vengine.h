#ifndef CORVANE_ENGINE_PUBLIC_VENGINE_H_
#define CORVANE_ENGINE_PUBLIC_VENGINE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "engine/input/input_data.h"
#include "engine/public/host/ihost.h"
#include "engine/service/registry.h"
#include "proto/animations.pb.h"
#include "proto/elements.pb.h"
#include "proto/vengine.pb.h"
#include "public/document/document.h"

namespace corvane {

class ClientBitmap;
class RootController;
struct ElementAttributes;

namespace service {
class DefinitionList;
}  // namespace service

// The engine's one face toward its host. The host makes one per plug-in instance and
// passes it every page command, pointer sample, view change and frame. Everything that
// arrives here is outside input: bad values are logged and dropped.
//
// Owns the root controller (and through it every engine service); shares the host and
// the current document with the host module. Main thread only.
class VEngine : public IDocumentListener {
 public:
  // Seeds the random engine, builds the root controller over `definitions`, joins the
  // host to the public event hub (element, engine, page-property events), applies the
  // viewport and attaches the document.
  VEngine(std::shared_ptr<Host> host, const proto::Viewport& viewport, uint64_t seed,
          std::shared_ptr<Document> document, std::unique_ptr<service::DefinitionList> definitions);
  ~VEngine() override;
  VEngine(const VEngine&) = delete;
  VEngine& operator=(const VEngine&) = delete;

  // Called once by the host right after construction; does nothing.
  void OnCreated();

  // Pixels per inch and screen size; each part is applied only when it is in range.
  void SetViewport(const proto::Viewport& viewport);
  // Detaches the current document (and clears the scene), attaches `document` and
  // replays its page properties and elements into the scene.
  void SetDocument(std::shared_ptr<Document> document);
  // Empties the scene (not the document) and cancels every pointer in contact.
  void Clear();
  // Runs one frame at the wall clock's current time.
  void Draw();

  // One pointer sample; x and y in screen pixels, y measured from the top.
  void DispatchInput(input::InputType type, uint32_t id, uint32_t flags, double time, float x,
                     float y, float wheel_delta, float pressure, float tilt, float orientation);
  // The same without pressure: wheel delta 0, pressure -1, tilt 0, orientation 0.
  void DispatchInput(input::InputType type, uint32_t id, uint32_t flags, double time, float x,
                     float y);
  void DispatchInputWithoutPressure(input::InputType type, uint32_t id, uint32_t flags, double time,
                                    float x, float y) {
    DispatchInput(type, id, flags, time, x, y);
  }
  // Replays a batch of samples captured on another screen on this one.
  void DispatchInputStream(proto::VInputStream stream);

  // Applies every part present in `command`, in the engine's fixed order.
  void HandleCommand(const proto::Command& command);

  // Tool choice, colour and brush.
  void SetToolParams(const proto::ToolParams& params);
  // `flag` is the page's flag number (1..9).
  void AssignFlag(int32_t flag, bool enabled);
  // Hands decoded pixels for `info.uri()` to the texture manager.
  void AddImageData(const proto::ImageInfo& info, const ClientBitmap& bitmap);

  // IDocumentListener: the undo/redo state goes straight to the host.
  void UndoRedoStateChanged(bool can_undo, bool can_redo) override;
  void EmptyStatusChanged(bool is_empty) override;

  // The parts of a command (see HandleCommand).
  std::string AddPath(const proto::AddPath& message);
  void SetCameraPosition(const proto::Rect& position);
  void ExportImage(const proto::ImageExport& message);
  void SetOutOfBoundsColor(const proto::OutOfBoundsColor& message);
  void SetCameraBoundsConfig(const proto::CameraBoundsConfig& message);
  std::string AddImageRect(const proto::ImageRect& message);
  void SetCallbackFlags(const proto::SetCallbackFlags& message);
  void EvictImageData(const std::string& uri);
  void ReplaceElements(const proto::ReplaceElementsCommand& message);
  void CommitCrop();
  void AddElementAnimation(const proto::ElementAnimation& animation);
  void RemoveGrid();
  // A new element on top made of `path`: identity transform, new uuid.
  proto::ElementBundle PathToElementBundle(const proto::Path& path);

  RootController* root_controller() const { return root_controller_.get(); }
  const service::Registry& registry() const;
  // The engine's service of interface T.
  template <typename T>
  std::shared_ptr<T> GetService() const {
    return registry().Get<T>();
  }
  const std::shared_ptr<Document>& document() const { return document_; }
  // Hands the mutation to the document unless one of its transforms cannot place its
  // element in the scene (IsUsableTransform of what the scene would place it with); then
  // the whole mutation is refused, with an error.
  void ApplyElementMutation(const proto::ElementMutation& mutation);
  // Hands a page's element to the document (a path at the identity given its own frame)
  // unless its transform cannot place it in the scene; then it is refused, with an error.
  void AddElement(const proto::ElementBundle& bundle, const std::string& below_uuid);
  // Whether the bundle's transform places its element as the scene will convert it.
  static bool AddedElementPlaces(const proto::ElementBundle& bundle);

 private:
  // Puts the page properties back to their start values, before a document's own are
  // replayed.
  void ResetPageProperties();

  std::unique_ptr<RootController> root_controller_;
  std::shared_ptr<Host> host_;
  std::shared_ptr<Document> document_;
};

namespace util {

// Copies the four flags without looking at their presence bits. Always true.
bool ReadFromProto(const proto::ElementAttributes& in, ElementAttributes* out);

}  // namespace util
}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_VENGINE_H_
