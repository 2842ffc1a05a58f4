#ifndef CORVANE_ENGINE_SETTINGS_FLAGS_H_
#define CORVANE_ENGINE_SETTINGS_FLAGS_H_

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/public/host/iengine_listener.h"
#include "engine/scene/types/event_dispatch.h"

namespace corvane {
namespace settings {

// The engine's flag numbers. The page numbers the same flags from 1: page flag n is
// engine flag n - 1.
enum class Flag : int32_t {
  kReadOnlyMode = 0,
  kPanZoomEnabled = 1,  // Initially on; every other flag is initially off.
  kAllowRotation = 2,
  kAutoDetectStylus = 3,
  kStylusDetected = 4,
  kCoarseHitTesting = 5,
  kOpaquePrediction = 6,
  kCropMode = 7,
  kFlipY = 8,
};

class FlagListener : public EventListener<FlagListener> {
 public:
  ~FlagListener() override = default;
  // `flag` was set to `value` (also when it had that value already).
  virtual void OnFlagChanged(Flag flag, bool value) = 0;
};

// The engine's boolean switches. Setting a flag tells every flag listener and then the
// engine listener (in page numbering). Main thread only.
class Flags {
 public:
  explicit Flags(std::shared_ptr<IEngineListener> engine_listener);
  Flags(const Flags&) = delete;
  Flags& operator=(const Flags&) = delete;

  // The stored value; false for a number that has none.
  bool GetFlag(Flag flag) const;
  void SetFlag(Flag flag, bool value);

  // The page's command: `which` is the page's flag number, 1 to 9. Another number is
  // logged and changes nothing.
  void AssignFlag(int32_t which, bool value);

  // A listener leaves when it is destroyed.
  void AddListener(FlagListener* listener);

  // The page's number of `flag`; 0, with a logged error, for a number outside 0 to 8.
  static int32_t ToMessageFlag(Flag flag);

 private:
  std::unordered_map<Flag, bool> values_;
  std::shared_ptr<EventDispatch<FlagListener>> dispatch_;
  std::shared_ptr<IEngineListener> engine_listener_;
};

}  // namespace settings
}  // namespace corvane

#endif  // CORVANE_ENGINE_SETTINGS_FLAGS_H_
