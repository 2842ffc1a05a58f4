/*
 * Writes the callbacks of several listener interfaces into a single log_, so that a test can check
 * the order of element, engine and page-property events against each other. Most entries carry
 * only ids, sizes or flags; added bundles and exported images are also stored whole. Entries then
 * picks out the log lines of one kind by their beginning.
 */
#include "test_support/recording_host.h"

#include "engine/util/stringprintf.h"

namespace corvane {
namespace testing {

void RecordingHost::ElementAdded(const proto::ElementBundle& bundle,
                                 const std::string& /*below_uuid*/,
                                 const proto::SourceDetails& /*source*/) {
  // The log names only the uuid, so a test that needs the rest of the bundle reads it here;
  // clearing the log leaves this vector as it is.
  added.push_back(bundle);
  log_.push_back("ElementAdded " + bundle.uuid());
}

void RecordingHost::ElementsMutated(const proto::ElementMutation& mutation,
                                    const proto::SourceDetails& /*source*/) {
  std::string entry = "ElementsMutated";
  // Ids follow in message order, each after a space: uuids a and b give "ElementsMutated a b", and
  // an empty list leaves the bare name with no trailing space.
  for (const std::string& uuid : mutation.uuids()) entry += " " + uuid;
  log_.push_back(entry);
}

void RecordingHost::ElementsRemoved(const proto::ElementIdList& removed,
                                    const proto::SourceDetails& /*source*/) {
  std::string entry = "ElementsRemoved";
  for (const std::string& uuid : removed.uuids()) entry += " " + uuid;
  log_.push_back(entry);
}

void RecordingHost::ImageExportComplete(int32_t width, int32_t height,
                                        const std::vector<uint8_t>& pixels, uint64_t fingerprint) {
  // Appended rather than replaced, so the newest export is images.back() and earlier ones remain.
  // The pixels and fingerprint are found only here, since the log entry has just the size.
  images.push_back(Image{width, height, pixels, fingerprint});
  log_.push_back(StringPrintf("ImageExportComplete(%d, %d)", width, height));
}

void RecordingHost::ToolEventEmitted(const proto::ToolEvent& /*event*/) {
  log_.push_back("ToolEventEmitted");
}

void RecordingHost::SequencePointReached(int32_t id) {
  log_.push_back(StringPrintf("SequencePointReached(%d)", id));
}

void RecordingHost::UndoRedoStateChanged(bool can_undo, bool can_redo) {
  log_.push_back(StringPrintf("UndoRedoStateChanged(%d, %d)", can_undo ? 1 : 0, can_redo ? 1 : 0));
}

void RecordingHost::FlagChanged(const int32_t& which, bool enabled) {
  log_.push_back(StringPrintf("FlagChanged(%d, %d)", which, enabled ? 1 : 0));
}

void RecordingHost::PageBoundsChanged(const proto::Rect& /*bounds*/,
                                      const proto::SourceDetails& /*source*/) {
  // Page-property entries are bare names: neither the new value nor the source of the change is
  // kept by this host.
  log_.push_back("PageBoundsChanged");
}

void RecordingHost::BackgroundColorChanged(const proto::Color& /*color*/,
                                           const proto::SourceDetails& /*source*/) {
  log_.push_back("BackgroundColorChanged");
}

void RecordingHost::BackgroundImageChanged(const proto::BackgroundImageInfo& /*image*/,
                                           const proto::SourceDetails& /*source*/) {
  log_.push_back("BackgroundImageChanged");
}

void RecordingHost::BorderChanged(const proto::Border& /*border*/,
                                  const proto::SourceDetails& /*source*/) {
  log_.push_back("BorderChanged");
}

void RecordingHost::GridChanged(const proto::GridInfo& /*grid*/,
                                const proto::SourceDetails& /*source*/) {
  log_.push_back("GridChanged");
}

// Returns copies in log order, so the result stays valid after the log is cleared or grows.
std::vector<std::string> RecordingHost::Entries(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& entry : log_) {
    // Compares only the first prefix.size() characters. An entry shorter than the prefix compares
    // unequal instead of failing, and an empty prefix matches every entry. "Element" picks up
    // additions, mutations and removals alike, while "ElementsRemoved" picks removals alone.
    if (entry.compare(0, prefix.size(), prefix) == 0) out.push_back(entry);
  }
  return out;
}

}  // namespace testing
}  // namespace corvane
