/*
 * Holds the overlay's one instance as a static inside the accessor.
 */
#include "engine/rendering/debug_overlay.h"

namespace corvane {

DebugOverlay& DebugOverlay::Get() {
  static DebugOverlay instance;
  return instance;
}

}  // namespace corvane
