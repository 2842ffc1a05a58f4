#ifndef CORVANE_ENGINE_SCENE_PAGE_PAGE_BOUNDS_H_
#define CORVANE_ENGINE_SCENE_PAGE_PAGE_BOUNDS_H_

#include <memory>
#include <utility>

#include "engine/geometry/primitives/rect.h"
#include "engine/scene/types/source_details.h"

namespace corvane {

class PagePropertiesNotifier;

// The page's extent in world units: the page bounds and the crop display rectangle
// that crop mode fills with the area being cropped; both start empty. An engine
// service; main thread only.
class PageBounds {
 public:
  explicit PageBounds(std::shared_ptr<PagePropertiesNotifier> notifier)
      : notifier_(std::move(notifier)) {}
  virtual ~PageBounds() = default;

  const rect& Bounds() const { return bounds_; }
  const rect& CropDisplayBounds() const { return crop_display_bounds_; }
  void SetCropDisplayBounds(const rect& r) { crop_display_bounds_ = r; }

  // Stores new page bounds and reports them, with `source`, to the page-properties
  // notifier; bounds equal to the current ones change nothing and are not reported.
  void SetBounds(const rect& bounds, const SourceDetails& source);

  // The page rectangle in effect: the crop display rectangle when its width is not 0
  // (a NaN width counts as not 0), otherwise the bounds.
  rect DisplayBounds() const {
    return crop_display_bounds_.Width() != 0 ? crop_display_bounds_ : bounds_;
  }
  // The bounds or else the crop display rectangle have a non-zero area.
  bool HasBounds() const { return bounds_.Area() != 0 || crop_display_bounds_.Area() != 0; }

 protected:
  std::shared_ptr<PagePropertiesNotifier> notifier_;
  rect bounds_;
  rect crop_display_bounds_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_PAGE_PAGE_BOUNDS_H_
