#ifndef CORVANE_TEST_SUPPORT_RECORDING_PAGE_PROPERTIES_LISTENER_H_
#define CORVANE_TEST_SUPPORT_RECORDING_PAGE_PROPERTIES_LISTENER_H_

#include <vector>

#include "engine/public/host/ipage_properties_listener.h"
#include "proto/elements.pb.h"
#include "proto/rect_bounds.pb.h"

namespace corvane {
namespace testing {

// An IPagePropertiesListener that keeps the page-bounds calls and counts the others.
class RecordingPagePropertiesListener : public IPagePropertiesListener {
 public:
  struct Bounds {
    proto::Rect bounds;
    proto::SourceDetails source;
  };

  void PageBoundsChanged(const proto::Rect& bounds, const proto::SourceDetails& source) override {
    bounds_changes.push_back(Bounds{bounds, source});
  }
  void BackgroundColorChanged(const proto::Color&, const proto::SourceDetails&) override {
    ++other_changes;
  }
  void BackgroundImageChanged(const proto::BackgroundImageInfo&,
                              const proto::SourceDetails&) override {
    ++other_changes;
  }
  void BorderChanged(const proto::Border&, const proto::SourceDetails&) override {
    ++other_changes;
  }
  void GridChanged(const proto::GridInfo&, const proto::SourceDetails&) override {
    ++other_changes;
  }

  std::vector<Bounds> bounds_changes;
  int other_changes = 0;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_RECORDING_PAGE_PROPERTIES_LISTENER_H_
