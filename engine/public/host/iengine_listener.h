#ifndef CORVANE_ENGINE_PUBLIC_HOST_IENGINE_LISTENER_H_
#define CORVANE_ENGINE_PUBLIC_HOST_IENGINE_LISTENER_H_

#include <cstdint>
#include <vector>

#include "engine/scene/types/event_dispatch.h"

namespace corvane {

namespace proto {
class ToolEvent;
}  // namespace proto

// Engine events meant for the page. This is the one declaration of the interface; the
// page host, the public event hub and every test listener implement exactly these five
// operations, in this order.
//
// The service registry holds the public event hub under this interface: FrameState,
// settings::Flags and the tools send through it, and it forwards every call to the
// host. The engine facade sends ImageExportComplete and UndoRedoStateChanged straight
// to the host.
class IEngineListener : public EventListener<IEngineListener> {
 public:
  ~IEngineListener() override = default;

  // An image export finished: `pixels` are RGBA, top row first. A refused export comes
  // as one without pixels (width and height 0, fingerprint 0).
  virtual void ImageExportComplete(int32_t width, int32_t height,
                                   const std::vector<uint8_t>& pixels,
                                   uint64_t fingerprint) = 0;
  // A tool produced an event for the page (pusher position, query result, selection).
  virtual void ToolEventEmitted(const proto::ToolEvent& event) = 0;
  // The frame in which the page's sequence point `id` was reached has ended.
  virtual void SequencePointReached(int32_t id) = 0;
  virtual void UndoRedoStateChanged(bool can_undo, bool can_redo) = 0;
  // A flag was set; `which` is the page's flag number (engine flag + 1).
  virtual void FlagChanged(const int32_t& which, bool enabled) = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_HOST_IENGINE_LISTENER_H_
