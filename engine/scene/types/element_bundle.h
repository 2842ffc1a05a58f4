#ifndef CORVANE_ENGINE_SCENE_TYPES_ELEMENT_BUNDLE_H_
#define CORVANE_ENGINE_SCENE_TYPES_ELEMENT_BUNDLE_H_

#include <string>

#include "proto/elements.pb.h"

namespace corvane {

// One element in its stored and exchanged form: uuid, element message and transform
// message, validated when read from a bundle message.
class ElementBundle {
 public:
  ElementBundle() = default;

  const std::string& uuid() const { return uuid_; }
  const proto::Element& element() const { return element_; }
  const proto::AffineTransform& transform() const { return transform_; }

  // Resets `out`, then needs an element and a transform (else false, `out` default) and
  // a valid uuid (else false, `out` holds the messages and no uuid).
  static bool ReadFromProto(const proto::ElementBundle& message, ElementBundle* out);
  // Replaces fields 1 to 3 of `message`; field 4 stays.
  static void WriteToProto(proto::ElementBundle* message, const std::string& uuid,
                           const proto::Element& element,
                           const proto::AffineTransform& transform);

 private:
  std::string uuid_;
  proto::Element element_;
  proto::AffineTransform transform_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_TYPES_ELEMENT_BUNDLE_H_
