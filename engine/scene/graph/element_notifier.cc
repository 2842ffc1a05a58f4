/*
 * Turns scene changes into protobuf messages for one listener, dropping a change before any
 * conversion when its flags forbid it. Removals and mutations look their source up in the table at
 * each call, while an added element brings its own flags. Mutations that come without stored forms
 * are converted here and then take the path of those that come with them. With a null listener the
 * table still works and nothing is sent.
 */
#include "engine/scene/graph/element_notifier.h"

#include <utility>

#include "engine/util/dbg/log.h"
#include "engine/util/proto/serialize.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace {

CallbackFlags Reporting() {
  CallbackFlags flags;
  flags.any = true;
  flags.flag_1 = true;
  flags.flag_2 = false;
  flags.flag_3 = true;
  return flags;
}

}  // namespace

ElementNotifier::ElementNotifier(std::shared_ptr<IElementListener> listener)
    : listener_(std::move(listener)) {
  callback_flags_.max_load_factor(1.0f);
  callback_flags_[SourceDetails::FromEngine()] = Reporting();
  // Silent sources get a record too, because a missing one would be logged as an error at every
  // lookup.
  callback_flags_[SourceDetails::FromHost(0)] = CallbackFlags();
  callback_flags_[SourceDetails::FromHost(1)] = Reporting();
  callback_flags_[SourceDetails::EngineInternal()] = CallbackFlags();
}

void ElementNotifier::SetCallbackFlags(const SourceDetails& source, const CallbackFlags& flags) {
  callback_flags_[source] = flags;
}

CallbackFlags ElementNotifier::GetCallbackFlags(const SourceDetails& source) const {
  // `find` rather than `[]`, which would insert a default record and so silence the error from the
  // second lookup on.
  auto it = callback_flags_.find(source);
  if (it == callback_flags_.end()) {
    SLOG(kLogError, "No callback mappings for source %s", source.ToString().c_str());
    return CallbackFlags();
  }
  return it->second;
}

void ElementNotifier::ElementAdded(const SerializedElement& element) {
  if (!element.flags.any) return;
  // The bundle is built whenever the captured flags ask for a report; without one there
  // is nothing to tell.
  if (!element.bundle || !listener_) return;
  proto::SourceDetails source;
  util::WriteToProto(element.source, &source);
  listener_->ElementAdded(*element.bundle, std::string(), source);
}

void ElementNotifier::ElementsRemoved(const std::vector<std::string>& uuids,
                                      const SourceDetails& source) {
  if (!GetCallbackFlags(source).any) return;
  proto::SourceDetails proto_source;
  util::WriteToProto(source, &proto_source);
  proto::ElementIdList list;
  for (const std::string& uuid : uuids) list.add_uuids(uuid);
  if (listener_) listener_->ElementsRemoved(list, proto_source);
}

void ElementNotifier::ElementsMutated(const std::vector<ElementMutationInfo>& mutations,
                                      const SourceDetails& source) {
  // Saves the conversion below for a silent source. A source without a record also stops here, so
  // the overload does not log it a second time.
  if (!GetCallbackFlags(source).any) return;
  // One slot per record, so that index i means the same in both lists; slots of other types stay
  // default and are skipped later.
  std::vector<proto::AffineTransform> forms(mutations.size());
  for (size_t i = 0; i < mutations.size(); ++i) {
    if (mutations[i].type == kTransform) util::WriteToProto(&forms[i], mutations[i].after.transform);
  }
  ElementsMutated(mutations, forms, source);
}

void ElementNotifier::ElementsMutated(const std::vector<ElementMutationInfo>& mutations,
                                      const std::vector<proto::AffineTransform>& stored_forms,
                                      const SourceDetails& source) {
  if (!GetCallbackFlags(source).any) return;
  // A mismatch drops the whole batch, since `stored_forms[i]` below could run past its end.
  if (stored_forms.size() != mutations.size()) {
    SLOG(kLogError, "ElementsMutated: %u records with %u stored forms",
         static_cast<unsigned>(mutations.size()), static_cast<unsigned>(stored_forms.size()));
    return;
  }
  proto::ElementMutation message;
  for (size_t i = 0; i < mutations.size(); ++i) {
    const ElementMutationInfo& info = mutations[i];
    if (info.type != kTransform) continue;
    util::AppendToMutation(info.after.uuid, stored_forms[i], &message);
  }
  // A batch of colour changes alone, say, makes no call at all.
  if (message.uuids_size() == 0) return;
  proto::SourceDetails proto_source;
  util::WriteToProto(source, &proto_source);
  if (listener_) listener_->ElementsMutated(message, proto_source);
}

}  // namespace corvane
