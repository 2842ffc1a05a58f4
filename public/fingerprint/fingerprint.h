#ifndef CORVANE_PUBLIC_FINGERPRINT_FINGERPRINT_H_
#define CORVANE_PUBLIC_FINGERPRINT_FINGERPRINT_H_

#include <cstdint>
#include <string>

#include "glm/glm.hpp"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"
#include "public/fingerprint/md5.h"

namespace corvane {

// An incremental 64-bit fingerprint of live elements: the MD5 digest of each element's
// uuid bytes followed by its 16 matrix entries (column by column, each times 1000,
// rounded half away from zero, as a little-endian 32-bit integer; out of range or NaN
// gives -2147483648), in the order added; the two big-endian halves of the digest are
// combined by exclusive or.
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

  Md5 md5_;
};

// The fingerprint of the snapshot's live bundles in their stored order.
uint64_t GetFingerprint(const proto::Snapshot& snapshot);

}  // namespace corvane

#endif  // CORVANE_PUBLIC_FINGERPRINT_FINGERPRINT_H_
