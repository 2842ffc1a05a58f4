#include "public/mutations/mutations.h"

#include "engine/util/security.h"

namespace corvane {

bool IsValidUuid(const std::string& uuid) {
  if (!util::BoundsCheckLowerExclusive(uuid.size(), 0u, 40u)) return false;
  for (char c : uuid) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                    (c >= 'A' && c <= 'F') || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace corvane
