#ifndef CORVANE_PUBLIC_FINGERPRINT_FINGERPRINT_H_
#define CORVANE_PUBLIC_FINGERPRINT_FINGERPRINT_H_

#include <cstdint>
#include <string>

#include "glm/glm.hpp"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"

namespace corvane {

// An incremental 64-bit fingerprint of live elements (uuid and transform, in order).
class Fingerprinter {
 public:
  Fingerprinter() = default;

  // Feeds the bundle's uuid and transform; a bundle whose transform cannot be read feeds
  // nothing.
  void Add(const proto::ElementBundle& bundle);
  void Add(const std::string& uuid, const glm::mat4& matrix);

  // The value for the elements added so far; more may be added afterwards.
  uint64_t GetFingerprint() const;

 private:
  void Feed(const void* data, size_t size);

  uint64_t state_ = 0xcbf29ce484222325ull;
};

// The fingerprint of the snapshot's live bundles in their stored order.
uint64_t GetFingerprint(const proto::Snapshot& snapshot);

}  // namespace corvane

#endif  // CORVANE_PUBLIC_FINGERPRINT_FINGERPRINT_H_
