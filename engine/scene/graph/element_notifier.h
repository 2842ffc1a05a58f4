#ifndef CORVANE_ENGINE_SCENE_GRAPH_ELEMENT_NOTIFIER_H_
#define CORVANE_ENGINE_SCENE_GRAPH_ELEMENT_NOTIFIER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/public/host/ielement_listener.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/types/element_metadata.h"
#include "engine/scene/types/source_details.h"

#include "proto/elements.pb.h"

namespace corvane {

// The scene graph's one outlet toward everything outside the engine. After a change has
// been applied (and the scene-graph listeners have heard of it) the scene graph tells
// the notifier, which turns it into the IElementListener call made on its listener: the
// public event hub, which passes it on to the page host and the attached document.
//
// Whether a change is reported depends on its source: the notifier keeps one
// CallbackFlags record per SourceDetails, and only a record whose `any` is set lets a
// change through. A source without a record is logged and not reported. These flags gate
// what the document hears as well as what the page hears: a change that is not reported
// is not stored by the document either (a page that silences Engine,0 gets strokes that
// are drawn but never stored).
//
// Default table: Engine,0 and Host,1 report (flags 1 and 3); Host,0 and EngineInternal,0
// do not. EngineInternal stays silent: it has no message form, and no command can name
// it. Only transform changes of mutated elements are reported. Main thread only.
class ElementNotifier {
 public:
  explicit ElementNotifier(std::shared_ptr<IElementListener> listener);
  ElementNotifier(const ElementNotifier&) = delete;
  ElementNotifier& operator=(const ElementNotifier&) = delete;

  // Makes `flags` the record of exactly `source`, inserting or overwriting it.
  void SetCallbackFlags(const SourceDetails& source, const CallbackFlags& flags);
  // A copy of the record of `source`; a source without one logs an error and gets the
  // all-false record (no entry is added).
  CallbackFlags GetCallbackFlags(const SourceDetails& source) const;

  // The element is fully in the scene. Gated by the flags captured in `element` when its
  // conversion was queued, not by the current table; the below uuid is always empty.
  void ElementAdded(const SerializedElement& element);
  // `uuids` were removed (known ids only, in request order).
  void ElementsRemoved(const std::vector<std::string>& uuids, const SourceDetails& source);
  // One mutation batch; only its transform records are reported, in batch order.
  void ElementsMutated(const std::vector<ElementMutationInfo>& mutations,
                       const SourceDetails& source);
  // The same, each transform record i told as `stored_forms[i]`, the form the document
  // stores it in (the list is as long as `mutations`).
  void ElementsMutated(const std::vector<ElementMutationInfo>& mutations,
                       const std::vector<proto::AffineTransform>& stored_forms,
                       const SourceDetails& source);

 private:
  struct SourceHash {
    size_t operator()(const SourceDetails& source) const {
      return static_cast<size_t>(static_cast<uint32_t>(source.origin) + source.hostData);
    }
  };

  std::shared_ptr<IElementListener> listener_;
  std::unordered_map<SourceDetails, CallbackFlags, SourceHash> callback_flags_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_GRAPH_ELEMENT_NOTIFIER_H_
