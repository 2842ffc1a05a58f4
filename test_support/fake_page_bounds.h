#ifndef CORVANE_TEST_SUPPORT_FAKE_PAGE_BOUNDS_H_
#define CORVANE_TEST_SUPPORT_FAKE_PAGE_BOUNDS_H_

#include "engine/scene/page/page_bounds.h"

namespace corvane {
namespace testing {

// Page bounds whose rectangles a test sets directly, without a notifier or a source.
class FakePageBounds : public PageBounds {
 public:
  FakePageBounds() : PageBounds(nullptr) {}
  void SetPageBounds(const rect& r) { bounds_ = r; }
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_FAKE_PAGE_BOUNDS_H_
