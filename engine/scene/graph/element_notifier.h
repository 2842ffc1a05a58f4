#ifndef CORVANE_ENGINE_SCENE_GRAPH_ELEMENT_NOTIFIER_H_
#define CORVANE_ENGINE_SCENE_GRAPH_ELEMENT_NOTIFIER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/public/host/ielement_listener.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/types/element_metadata.h"
#include "engine/scene/types/source_details.h"
#include "engine/util/dbg/log.h"
#include "proto/elements.pb.h"

namespace corvane {

// The scene graph's outlet toward the page host and the document. A change is reported
// only when its source's callback flags say that someone outside listens.
class ElementNotifier {
 public:
  explicit ElementNotifier(std::shared_ptr<IElementListener> listener)
      : listener_(std::move(listener)) {
    callback_flags_[SourceDetails::FromEngine()] = On();
    callback_flags_[SourceDetails::FromHost(0)] = CallbackFlags();
    callback_flags_[SourceDetails::FromHost(1)] = On();
    callback_flags_[SourceDetails::EngineInternal()] = CallbackFlags();
  }

  void SetCallbackFlags(const SourceDetails& source, const CallbackFlags& flags) {
    callback_flags_[source] = flags;
  }

  CallbackFlags GetCallbackFlags(const SourceDetails& source) const {
    auto it = callback_flags_.find(source);
    if (it == callback_flags_.end()) {
      SLOG(kLogError, "No callback mappings for source %s", source.ToString().c_str());
      return CallbackFlags();
    }
    return it->second;
  }

  void ElementAdded(const SerializedElement& element) {
    if (!element.flags.any || !listener_ || !element.bundle) return;
    listener_->ElementAdded(*element.bundle, "", ToProto(element.source));
  }

  void ElementsRemoved(const std::vector<std::string>& uuids, const SourceDetails& source) {
    if (!GetCallbackFlags(source).any || !listener_) return;
    proto::ElementIdList list;
    for (const std::string& uuid : uuids) list.add_uuids(uuid);
    listener_->ElementsRemoved(list, ToProto(source));
  }

  void ElementsMutated(const std::vector<ElementMutationInfo>& mutations,
                       const SourceDetails& source) {
    if (!GetCallbackFlags(source).any || !listener_) return;
    proto::ElementMutation message;
    for (const ElementMutationInfo& info : mutations) {
      if (info.type != kTransform) continue;
      message.add_uuids(info.after.uuid);
      proto::AffineTransform* t = message.add_transforms();
      t->set_tx(info.after.transform[3][0]);
      t->set_ty(info.after.transform[3][1]);
    }
    if (message.uuids_size() == 0) return;
    listener_->ElementsMutated(message, ToProto(source));
  }

 private:
  struct SourceHash {
    size_t operator()(const SourceDetails& s) const {
      return static_cast<size_t>(static_cast<uint32_t>(s.origin) + s.hostData);
    }
  };

  static CallbackFlags On() {
    CallbackFlags flags;
    flags.any = flags.flag_1 = flags.flag_3 = true;
    return flags;
  }

  static proto::SourceDetails ToProto(const SourceDetails& source) {
    proto::SourceDetails out;
    out.set_origin(static_cast<proto::SourceDetails::Origin>(source.origin));
    out.set_host_data(source.hostData);
    return out;
  }

  std::shared_ptr<IElementListener> listener_;
  std::unordered_map<SourceDetails, CallbackFlags, SourceHash> callback_flags_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_ELEMENT_NOTIFIER_H_
