/*
 * Converts between the bundle message and the element record, checking what is read but not what
 * is written.
 */
#include "engine/scene/types/element_bundle.h"

#include "engine/util/dbg/log.h"
#include "public/mutations/mutations.h"

namespace corvane {

bool ElementBundle::ReadFromProto(const proto::ElementBundle& message, ElementBundle* out) {
  *out = ElementBundle();
  if (!message.has_element() || !message.has_transform()) {
    SLOG(kLogError, "tried to read proto that was missing fields");
    return false;
  }
  out->element_ = message.element();
  out->transform_ = message.transform();
  // An unset uuid reads as an empty string, so the check below rejects absent and empty uuids
  // alike.
  const std::string& uuid = message.uuid();
  if (!IsValidUuid(uuid)) {
    SLOG(kLogError, "uuid cannot be read or is invalid.");
    return false;
  }
  out->uuid_ = uuid;
  return true;
}

// Nothing is validated here, so a bad uuid would go unnoticed until the message is read back.
void ElementBundle::WriteToProto(proto::ElementBundle* message, const std::string& uuid,
                                 const proto::Element& element,
                                 const proto::AffineTransform& transform) {
  message->set_uuid(uuid);
  *message->mutable_element() = element;
  *message->mutable_transform() = transform;
}

}  // namespace corvane
