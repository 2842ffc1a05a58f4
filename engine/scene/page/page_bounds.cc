/*
 * Stores changed page bounds first and tells the notifier afterwards.
 */
#include "engine/scene/page/page_bounds.h"

#include "engine/scene/page/page_properties_notifier.h"
#include "engine/util/dbg/log.h"

namespace corvane {

void PageBounds::SetBounds(const rect& bounds, const SourceDetails& source) {
  SLOG(kLogInfo, "SetBounds(%s, %s)", bounds.ToString().c_str(), source.ToString().c_str());
  if (bounds == bounds_) return;
  bounds_ = bounds;
  // Without a notifier the new bounds are still stored, just not reported.
  if (notifier_) notifier_->PageBoundsChanged(bounds_, source);
}

}  // namespace corvane
