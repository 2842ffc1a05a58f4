/*
 * Stores a full copy of the arguments of each element notification in one vector per kind, for
 * tests that look at the payload. Those vectors keep order only within their kind; the order
 * between kinds can be read from the optional text log, to which each callback appends after
 * storing its copy. The log belongs to the caller and has to stay alive while it is set.
 */
#ifndef CORVANE_TEST_SUPPORT_RECORDING_ELEMENT_LISTENER_H_
#define CORVANE_TEST_SUPPORT_RECORDING_ELEMENT_LISTENER_H_

#include <string>
#include <vector>

#include "engine/public/host/ielement_listener.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace testing {

// An IElementListener that keeps every call, optionally also naming it in a shared log.
class RecordingElementListener : public IElementListener {
 public:
  struct Added {
    proto::ElementBundle bundle;
    std::string below_uuid;
    proto::SourceDetails source;
  };
  struct Mutated {
    proto::ElementMutation mutation;
    proto::SourceDetails source;
  };
  struct Removed {
    proto::ElementIdList removed;
    proto::SourceDetails source;
  };

  // Without a log, the calls are still kept in the three vectors.
  explicit RecordingElementListener(std::vector<std::string>* log = nullptr) : log_(log) {}

  void ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                    const proto::SourceDetails& source) override {
    added.push_back(Added{bundle, below_uuid, source});
    // Additions are the only entries that carry a uuid; for the other two kinds the ids are found
    // in mutated and removed.
    if (log_) log_->push_back("ElementAdded " + bundle.uuid());
  }
  void ElementsMutated(const proto::ElementMutation& mutation,
                       const proto::SourceDetails& source) override {
    mutated.push_back(Mutated{mutation, source});
    if (log_) log_->push_back("ElementsMutated");
  }
  void ElementsRemoved(const proto::ElementIdList& list,
                       const proto::SourceDetails& source) override {
    removed.push_back(Removed{list, source});
    if (log_) log_->push_back("ElementsRemoved");
  }

  // May be called between notifications: later entries go to the new log, earlier ones stay where
  // they were, and null stops the naming.
  void set_log(std::vector<std::string>* log) { log_ = log; }

  std::vector<Added> added;
  std::vector<Mutated> mutated;
  std::vector<Removed> removed;

 private:
  std::vector<std::string>* log_;
};

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_RECORDING_ELEMENT_LISTENER_H_
