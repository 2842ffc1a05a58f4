#ifndef CORVANE_PUBLIC_DOCUMENT_PASSTHROUGH_DOCUMENT_H_
#define CORVANE_PUBLIC_DOCUMENT_PASSTHROUGH_DOCUMENT_H_

#include <string>
#include <vector>

#include "proto/document.pb.h"
#include "public/document/document.h"

namespace corvane {

// A document that keeps no elements: every element hook accepts without storing, so each
// validated edit goes straight on to the listeners. Only the page properties are kept,
// so that the page-property setters and GetPageProperties work. No undo, no snapshot,
// never empty.
class PassthroughDocument : public Document {
 public:
  PassthroughDocument() = default;
  ~PassthroughDocument() override = default;

  std::string ToString() const override { return "<PassthroughDocument>"; }
  bool IsEmpty() override { return false; }
  proto::PageProperties GetPageProperties() override { return page_properties_; }

  bool StorageAdd(const proto::ElementBundle& bundle, const std::string& below_uuid) override;
  bool StorageSetTransforms(const proto::ElementMutation& mutation) override;
  bool StorageRemove(const std::vector<std::string>& uuids) override;
  bool StorageRemoveAll(proto::ElementIdList* removed) override;
  bool StorageSetPageProperties(const proto::PageProperties& properties) override;
  bool StorageSetPageBounds(const proto::Rect& bounds) override;

 private:
  proto::PageProperties page_properties_;
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_DOCUMENT_PASSTHROUGH_DOCUMENT_H_
