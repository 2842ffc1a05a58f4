/*
 * Every hook here returns true, which lets the edit in progress go on to the listeners; the
 * element hooks ignore their arguments, while the page hooks write to one shared message.
 */
#include "public/document/passthrough_document.h"

namespace corvane {

bool PassthroughDocument::StorageAdd(const proto::ElementBundle& /*bundle*/,
                                     const std::string& /*below_uuid*/) {
  return true;
}

bool PassthroughDocument::StorageSetTransforms(const proto::ElementMutation& /*mutation*/) {
  return true;
}

bool PassthroughDocument::StorageRemove(const std::vector<std::string>& /*uuids*/) {
  return true;
}

// Leaves the list as it came, so nothing is named as removed.
bool PassthroughDocument::StorageRemoveAll(proto::ElementIdList* /*removed*/) { return true; }

// Replaces the whole message, bounds included.
bool PassthroughDocument::StorageSetPageProperties(const proto::PageProperties& properties) {
  page_properties_ = properties;
  return true;
}

// Touches the bounds alone; the background stays.
bool PassthroughDocument::StorageSetPageBounds(const proto::Rect& bounds) {
  *page_properties_.mutable_page_bounds() = bounds;
  return true;
}

}  // namespace corvane
