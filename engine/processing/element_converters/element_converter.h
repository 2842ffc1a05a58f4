#ifndef CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_ELEMENT_CONVERTER_H_
#define CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_ELEMENT_CONVERTER_H_

#include <memory>

#include "engine/scene/data/common/processed_line.h"
#include "engine/util/element_id.h"
#include "proto/elements.pb.h"

namespace corvane {

// Turns one element's source form into its drawable and storable form. Made on the main
// thread, owned by exactly one element adder, converted on the worker thread.
class IElementConverter {
 public:
  virtual ~IElementConverter() = default;
  // The element with `id` as its id, or null (with an ERROR record) when the input cannot
  // be converted. Nothing partial is returned.
  virtual std::unique_ptr<ProcessedLine> Convert(ElementId id) = 0;
  // The element as it is stored, for a converter of stored data; null for an element
  // the engine makes. Immutable, and read on the worker thread too.
  virtual std::shared_ptr<const proto::ElementBundle> StoredBundle() const { return nullptr; }
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PROCESSING_ELEMENT_CONVERTERS_ELEMENT_CONVERTER_H_
