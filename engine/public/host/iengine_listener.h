#ifndef CORVANE_ENGINE_PUBLIC_HOST_IENGINE_LISTENER_H_
#define CORVANE_ENGINE_PUBLIC_HOST_IENGINE_LISTENER_H_

#include <cstdint>
#include <vector>

#include "engine/scene/types/event_dispatch.h"

namespace corvane {

namespace proto {
class ToolEvent;
}  // namespace proto

// Engine events meant for the page. The service registry holds the public event hub
// under this interface; it forwards every call to the host's engine listeners.
class IEngineListener : public EventListener<IEngineListener> {
 public:
  ~IEngineListener() override = default;

  // An image export finished: `pixels` are RGBA, premultiplied, top row first.
  virtual void ImageExportComplete(uint32_t width, uint32_t height,
                                   const std::vector<uint8_t>& pixels,
                                   uint64_t fingerprint) = 0;
  // A tool produced an event for the page.
  virtual void ToolEventEmitted(const proto::ToolEvent& event) = 0;
  // Everything queued before the page's sequence point `id` is done.
  virtual void SequencePointReached(int32_t id) = 0;
  virtual void UndoRedoStateChanged(bool can_undo, bool can_redo) = 0;
  // A flag was set; `which` is the page's flag number (engine flag + 1).
  virtual void FlagChanged(const int32_t& which, bool enabled) = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_HOST_IENGINE_LISTENER_H_
