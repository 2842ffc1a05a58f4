#ifndef CORVANE_TEST_SUPPORT_SCENE_REPLICA_H_
#define CORVANE_TEST_SUPPORT_SCENE_REPLICA_H_

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/public/host/ielement_listener.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace testing {

// Plays element notifications onto a plain z-ordered list, as the scene side would: an
// added element goes directly below its below uuid (on top when empty). Notifications
// that a scene could not apply (an unknown below uuid, a uuid added twice, removing or
// moving an unknown uuid) are recorded in `errors`.
class SceneReplica : public IElementListener {
 public:
  void ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                    const proto::SourceDetails& source) override {
    CheckSource(source);
    if (Find(bundle.uuid()) != order.end()) {
      errors.push_back("added twice: " + bundle.uuid());
      return;
    }
    if (below_uuid.empty()) {
      order.push_back(bundle.uuid());
    } else {
      auto below = Find(below_uuid);
      if (below == order.end()) {
        errors.push_back("unknown below " + below_uuid + " for " + bundle.uuid());
        order.push_back(bundle.uuid());
      } else {
        order.insert(below, bundle.uuid());
      }
    }
    transforms[bundle.uuid()] = bundle.transform().SerializeAsString();
  }
  void ElementsMutated(const proto::ElementMutation& mutation,
                       const proto::SourceDetails& source) override {
    CheckSource(source);
    for (int i = 0; i < mutation.uuids_size(); ++i) {
      if (Find(mutation.uuids(i)) == order.end()) {
        errors.push_back("mutated unknown: " + mutation.uuids(i));
        continue;
      }
      transforms[mutation.uuids(i)] = mutation.transforms(i).SerializeAsString();
    }
  }
  void ElementsRemoved(const proto::ElementIdList& removed,
                       const proto::SourceDetails& source) override {
    CheckSource(source);
    for (const std::string& uuid : removed.uuids()) {
      auto it = Find(uuid);
      if (it == order.end()) {
        errors.push_back("removed unknown: " + uuid);
        continue;
      }
      order.erase(it);
      transforms.erase(uuid);
    }
  }

  std::vector<std::string> order;  // Bottom first.
  std::map<std::string, std::string> transforms;  // Serialized transforms by uuid.
  std::vector<std::string> errors;

 private:
  std::vector<std::string>::iterator Find(const std::string& uuid) {
    return std::find(order.begin(), order.end(), uuid);
  }
  void CheckSource(const proto::SourceDetails& source) {
    if (source.origin() != proto::SourceDetails::HOST || source.has_host_data()) {
      errors.push_back("source is not plain Host");
    }
  }
};

// A source of origin Host without host data, as the document relays its edits.
inline proto::SourceDetails HostSourceForTest() {
  proto::SourceDetails source;
  source.set_origin(proto::SourceDetails::HOST);
  return source;
}

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SCENE_REPLICA_H_
