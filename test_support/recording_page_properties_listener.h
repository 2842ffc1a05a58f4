/*
 * Logs page-property changes together with their value and source, so a test can tell both what
 * changed and who caused it. Each callback first updates its own tally, a stored copy for bounds
 * or a shared counter for the rest, and then hands a value string to Record, which adds the source
 * and appends to the log. The log may be the recorder's own or one shared with others.
 */
#ifndef CORVANE_TEST_SUPPORT_RECORDING_PAGE_PROPERTIES_LISTENER_H_
#define CORVANE_TEST_SUPPORT_RECORDING_PAGE_PROPERTIES_LISTENER_H_

#include <string>
#include <vector>

#include "engine/public/host/ipage_properties_listener.h"
#include "engine/util/stringprintf.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "proto/rect_bounds.pb.h"

namespace corvane {
namespace testing {

// An IPagePropertiesListener that names every call in a log, with the value and the
// source origin and host data:
//   "PageBoundsChanged(min_x max_x min_y max_y; origin host_data)"
//   "BackgroundColorChanged(argb-hex; ...)", "BackgroundImageChanged(uri; ...)",
//   "BorderChanged(uri; ...)", "GridChanged(uri; ...)"
// It also keeps the page-bounds calls whole and counts the others.
class RecordingPagePropertiesListener : public IPagePropertiesListener {
 public:
  // One bounds call with its unrounded values and complete source message, of which the log text
  // shows only a part.
  struct Bounds {
    proto::Rect bounds;
    proto::SourceDetails source;
  };

  RecordingPagePropertiesListener() : log_(&own_log_) {}
  explicit RecordingPagePropertiesListener(std::vector<std::string>* log) : log_(log) {}

  void PageBoundsChanged(const proto::Rect& r, const proto::SourceDetails& source) override {
    // The log text goes through %g, which keeps six significant digits: 1234567 prints as
    // 1.23457e+06. Exact comparisons should use this copy.
    bounds_changes.push_back(Bounds{r, source});
    Record("PageBoundsChanged", StringPrintf("%g %g %g %g", r.min_x(), r.max_x(), r.min_y(),
                                             r.max_y()),
           source);
  }
  void BackgroundColorChanged(const proto::Color& color,
                              const proto::SourceDetails& source) override {
    ++other_changes;
    // Padded to eight hex digits so that a zero alpha stays visible: 0x00ff0000 is logged as
    // 00ff0000.
    Record("BackgroundColorChanged", StringPrintf("%08x", color.argb()), source);
  }
  void BackgroundImageChanged(const proto::BackgroundImageInfo& image,
                              const proto::SourceDetails& source) override {
    ++other_changes;
    // For images, borders and grids the uri stands for the whole message; a change to another
    // field alone gives the same text again.
    Record("BackgroundImageChanged", image.uri(), source);
  }
  void BorderChanged(const proto::Border& border, const proto::SourceDetails& source) override {
    ++other_changes;
    Record("BorderChanged", border.uri(), source);
  }
  void GridChanged(const proto::GridInfo& grid, const proto::SourceDetails& source) override {
    ++other_changes;
    Record("GridChanged", grid.uri(), source);
  }

  const std::vector<std::string>& log() const { return *log_; }

  std::vector<Bounds> bounds_changes;
  // One total for colour, image, border and grid changes together; the log tells them apart.
  int other_changes = 0;

 private:
  // Gives every entry the same shape: a border with uri "u", origin 1 and host data 7 becomes
  // "BorderChanged(u; 1 7)".
  void Record(const char* name, const std::string& value, const proto::SourceDetails& source) {
    // The origin is printed as its enum number, cast to int to match %d in the variadic call.
    log_->push_back(StringPrintf("%s(%s; %d %u)", name, value.c_str(),
                                 static_cast<int>(source.origin()), source.host_data()));
  }

  std::vector<std::string> own_log_;
  std::vector<std::string>* log_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_RECORDING_PAGE_PROPERTIES_LISTENER_H_
