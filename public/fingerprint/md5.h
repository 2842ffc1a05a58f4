#ifndef CORVANE_PUBLIC_FINGERPRINT_MD5_H_
#define CORVANE_PUBLIC_FINGERPRINT_MD5_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane {

// The MD5 message digest (RFC 1321), fed incrementally. Finishing works on a copy, so the
// state can be fed further afterwards.
class Md5 {
 public:
  using Digest = std::array<uint8_t, 16>;

  Md5();

  void Update(const void* data, size_t size);
  // The digest of everything fed so far; the state is left as it is.
  Digest Finish() const;

 private:
  void Transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint64_t length_ = 0;  // Bytes fed.
  uint8_t buffer_[64];
};

}  // namespace corvane

#endif  // CORVANE_PUBLIC_FINGERPRINT_MD5_H_
