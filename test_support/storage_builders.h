#ifndef CORVANE_TEST_SUPPORT_STORAGE_BUILDERS_H_
#define CORVANE_TEST_SUPPORT_STORAGE_BUILDERS_H_

#include <string>
#include <vector>

#include "proto/elements.pb.h"

namespace corvane {
namespace testing {

// A complete bundle: uuid, an element (a path, empty, and a text that names the uuid),
// a translation by `tx`. Documents take it; a scene cannot draw its empty path.
inline proto::ElementBundle MakeBundle(const std::string& uuid, float tx = 0.0f) {
  proto::ElementBundle bundle;
  bundle.set_uuid(uuid);
  bundle.mutable_element()->set_opaque_text("element " + uuid);
  bundle.mutable_element()->mutable_path();
  bundle.mutable_transform()->set_tx(tx);
  return bundle;
}

inline std::vector<proto::ElementBundle> MakeBundles(const std::vector<std::string>& uuids) {
  std::vector<proto::ElementBundle> out;
  for (const auto& uuid : uuids) out.push_back(MakeBundle(uuid));
  return out;
}

inline proto::AffineTransform Translation(float tx) {
  proto::AffineTransform t;
  t.set_tx(tx);
  return t;
}

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_STORAGE_BUILDERS_H_
