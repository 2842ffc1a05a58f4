#ifndef PLATFORM_KX_VIEW_H_
#define PLATFORM_KX_VIEW_H_

#include "platform/kx/geometry.h"

namespace kx {

// The instance's view as the host gives it with a view change: the rectangle in
// view units and the device pixels per view unit.
class View {
 public:
  View() = default;
  View(const Rect& rect, float device_scale, bool is_visible = true, bool is_page_visible = true)
      : rect_(rect),
        device_scale_(device_scale),
        is_visible_(is_visible),
        is_page_visible_(is_page_visible) {}

  Rect GetRect() const { return rect_; }
  float GetDeviceScale() const { return device_scale_; }
  bool IsVisible() const { return is_visible_; }
  bool IsPageVisible() const { return is_page_visible_; }

 private:
  Rect rect_;
  float device_scale_ = 1.0f;
  bool is_visible_ = true;
  bool is_page_visible_ = true;
};

}  // namespace kx

#endif  // PLATFORM_KX_VIEW_H_
