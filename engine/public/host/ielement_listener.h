#ifndef CORVANE_ENGINE_PUBLIC_HOST_IELEMENT_LISTENER_H_
#define CORVANE_ENGINE_PUBLIC_HOST_IELEMENT_LISTENER_H_

#include <string>

#include "engine/scene/types/event_dispatch.h"

namespace corvane {

namespace proto {
class ElementBundle;
class ElementIdList;
class ElementMutation;
class SourceDetails;
}  // namespace proto

// Element changes in message form (uuids and protos). Links the scene, the document
// and the page host.
//
// Senders: the scene graph's ElementNotifier (toward the public event hub) and the
// Document (toward its own listeners). Every call carries the source of the change, so
// that a receiver can drop echoes of its own edits. Receivers neither own nor keep the
// arguments.
class IElementListener : public EventListener<IElementListener> {
 public:
  ~IElementListener() override = default;

  // An element was added. The bundle holds its uuid, element and transform. The new
  // element lies directly below `below_uuid`; empty means on top. From the scene graph
  // the below uuid is always empty.
  virtual void ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                            const proto::SourceDetails& source) = 0;
  // Elements got new transforms: entry i of the uuid list goes with entry i of the
  // transform list.
  virtual void ElementsMutated(const proto::ElementMutation& mutation,
                               const proto::SourceDetails& source) = 0;
  // The listed uuids were removed.
  virtual void ElementsRemoved(const proto::ElementIdList& removed,
                               const proto::SourceDetails& source) = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_HOST_IELEMENT_LISTENER_H_
