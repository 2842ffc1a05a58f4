#ifndef CORVANE_ENGINE_SCENE_DATA_COMMON_SERIALIZED_ELEMENT_H_
#define CORVANE_ENGINE_SCENE_DATA_COMMON_SERIALIZED_ELEMENT_H_

#include <memory>
#include <string>
#include <utility>

#include "engine/scene/types/source_details.h"
#include "engine/util/element_id.h"
#include "proto/elements.pb.h"

namespace corvane {

// The stored form of an element on its way into the scene, with the source of the
// addition and that source's callback flags when the element was queued.
class SerializedElement {
 public:
  SerializedElement(std::string element_uuid, ElementId element_id, SourceDetails source_details,
                    CallbackFlags callback_flags)
      : uuid(std::move(element_uuid)),
        id(element_id),
        source(source_details),
        flags(callback_flags) {}

  std::string uuid;
  ElementId id;
  std::unique_ptr<proto::ElementBundle> bundle;
  SourceDetails source;
  CallbackFlags flags;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_DATA_COMMON_SERIALIZED_ELEMENT_H_
