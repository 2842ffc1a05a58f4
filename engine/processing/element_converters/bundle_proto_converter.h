#ifndef CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_BUNDLE_PROTO_CONVERTER_H_
#define CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_BUNDLE_PROTO_CONVERTER_H_

#include <memory>
#include <utility>

#include "engine/processing/element_converters/element_converter.h"
#include "proto/elements.pb.h"

namespace corvane {

// A stored element bundle back into an element: the stored stroke as it was saved, or,
// when there is no usable stroke, the element's path converted anew.
class BundleProtoConverter : public IElementConverter {
 public:
  explicit BundleProtoConverter(proto::ElementBundle bundle);
  // Reads a bundle shared with its owner, which must not change it meanwhile.
  explicit BundleProtoConverter(std::shared_ptr<const proto::ElementBundle> bundle);

  std::unique_ptr<ProcessedLine> Convert(ElementId id) override;
  std::shared_ptr<const proto::ElementBundle> StoredBundle() const override {
    return shared_bundle_;
  }

  // A bundle of a path (and no stroke) that carries the identity is given the frame its
  // conversion places the path with, so that the transforms the scene reports once it is
  // moved, and the ones undo restores, all mean the whole placement. Used on the page's
  // bundles before the document stores them; any other bundle stays as it is.
  static void GiveIdentityPathItsFrame(proto::ElementBundle* bundle);

 private:
  std::shared_ptr<const proto::ElementBundle> shared_bundle_;
  const proto::ElementBundle& bundle_;  // *shared_bundle_
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_BUNDLE_PROTO_CONVERTER_H_
