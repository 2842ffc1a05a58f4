/*
 * Turns the added elements into one byte stream, each as its uuid and then its matrix, and folds
 * the MD5 of the whole stream to 64 bits. The bundle overload hands over to the matrix overload,
 * so both feed identical bytes. The order of the calls matters, as nothing is sorted.
 */
#include "public/fingerprint/fingerprint.h"

#include <cmath>

#include "engine/util/dbg/log.h"
#include "engine/util/proto/serialize.h"

namespace corvane {

void Fingerprinter::Feed(const void* data, size_t size) { md5_.Update(data, size); }

void Fingerprinter::Add(const proto::ElementBundle& bundle) {
  glm::mat4 matrix(1.0f);
  // Returning before the uuid is fed keeps an unreadable bundle from leaving half an entry in the
  // stream.
  if (!util::ReadFromProto(bundle.transform(), &matrix)) {
    SLOG(kLogWarning, "invalid transform for element %s", bundle.uuid().c_str());
    return;
  }
  Add(bundle.uuid(), matrix);
}

void Fingerprinter::Add(const std::string& uuid, const glm::mat4& matrix) {
  Feed(uuid.data(), uuid.size());
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      // The product is taken in float; multiplying in double could round some entries differently
      // and change the fingerprint.
      const float scaled = matrix[column][row] * 1000.0f;
      const double rounded = std::round(static_cast<double>(scaled));
      int32_t value = INT32_MIN;
      // Checked before the cast, since converting an out-of-range double is undefined; NaN fails
      // the comparison and keeps INT32_MIN.
      if (rounded >= -2147483648.0 && rounded <= 2147483647.0) {
        value = static_cast<int32_t>(rounded);
      }
      const uint32_t u = static_cast<uint32_t>(value);
      const unsigned char le[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                   static_cast<unsigned char>(u >> 16),
                                   static_cast<unsigned char>(u >> 24)};
      Feed(le, sizeof(le));
    }
  }
}

uint64_t Fingerprinter::GetFingerprint() const {
  const Md5::Digest digest = md5_.Finish();
  uint64_t high = 0;
  uint64_t low = 0;
  for (size_t i = 0; i < 8; ++i) {
    high = (high << 8) | digest[i];
    low = (low << 8) | digest[i + 8];
  }
  return high ^ low;
}

uint64_t GetFingerprint(const proto::Snapshot& snapshot) {
  Fingerprinter fingerprinter;
  for (const auto& bundle : snapshot.alive_elements()) fingerprinter.Add(bundle);
  return fingerprinter.GetFingerprint();
}

}  // namespace corvane
