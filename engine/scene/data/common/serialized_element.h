#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_SERIALIZED_ELEMENT_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_SERIALIZED_ELEMENT_H_

#include <memory>
#include <string>

#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/types/element_attributes.h"
#include "engine/scene/types/source_details.h"
#include "engine/util/element_id.h"
#include "proto/elements.pb.h"

namespace corvane {

// The stored and exchanged form of a new element, made for the source that added it.
class SerializedElement {
 public:
  std::string uuid;
  ElementId id;  // Must equal the processed line's id.
  std::unique_ptr<proto::ElementBundle> bundle;  // Null until serialized, or no flag set.
  SourceDetails source;
  CallbackFlags flags;  // Of `source`, when the element was queued.

  SerializedElement(std::string uuid, ElementId id, SourceDetails source, CallbackFlags flags);
};

// Fills `serialized.bundle` from the line, with the parts the callback flags ask for;
// no flag set leaves it null. A line without levels of detail is fatal, and so is a
// first level without a known shader type when the compressed stroke is asked for.
// Levels whose mesh cannot be stored are left out (logged); when none is left the
// stroke carries no compressed form.
void Serialize(SerializedElement* serialized, const ProcessedLine& processed_line);

namespace util {

void WriteToProto(proto::ElementAttributes* proto, const ElementAttributes& attributes);

}  // namespace util
}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_SERIALIZED_ELEMENT_H_
