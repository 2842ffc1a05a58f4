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

// Element changes in message form: links the scene, the document and the page host.
class IElementListener : public EventListener<IElementListener> {
 public:
  ~IElementListener() override = default;

  // The new element lies directly below `below_uuid`; empty means on top.
  virtual void ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                            const proto::SourceDetails& source) = 0;
  virtual void ElementsMutated(const proto::ElementMutation& mutation,
                               const proto::SourceDetails& source) = 0;
  virtual void ElementsRemoved(const proto::ElementIdList& removed,
                               const proto::SourceDetails& source) = 0;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_HOST_IELEMENT_LISTENER_H_
