#ifndef CORVANE_PUBLIC_ZARN_ZARN_FUZZ_H_
#define CORVANE_PUBLIC_ZARN_ZARN_FUZZ_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "public/zarn/zarn.h"

namespace corvane {
namespace testing {

// Splits `data` at its first two NUL bytes into a uuid, an encoded element and an
// encoded transform (missing parts are empty) and decodes them as the page's Zarn
// strings. The decoders' promises for any bytes: a failed decode leaves the bundle
// empty and the mutation unchanged; a successful one keeps the uuid, and encoding the
// result and decoding that again gives the same messages. False when one is broken.
inline bool DecodeZarnKeepsPromises(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  size_t start = 0;
  for (int i = 0; i < 3 && start <= input.size(); ++i) {
    const size_t end = i < 2 ? input.find('\0', start) : std::string::npos;
    parts[i] = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    start = end + 1;
  }

  proto::ElementBundle bundle;
  bundle.set_uuid("left over");
  if (!DecodeZarnElement(parts[0], parts[1], parts[2], &bundle)) {
    if (bundle.ByteSizeLong() != 0) return false;
  } else {
    if (bundle.uuid() != parts[0] || !bundle.has_element() || !bundle.has_transform()) {
      return false;
    }
    proto::ZarnElementBundle zarn;
    if (!EncodeZarnElement(bundle, &zarn)) return false;
    proto::ElementBundle again;
    if (!DecodeZarnElement(zarn.uuid(), zarn.encoded_element(), zarn.encoded_transform(),
                           &again)) {
      return false;
    }
    if (again.SerializeAsString() != bundle.SerializeAsString()) return false;
  }

  proto::ElementMutation mutation;
  mutation.add_uuids("first");
  mutation.add_transforms()->set_tx(1.0f);
  const std::string before = mutation.SerializeAsString();
  if (DecodeZarnTransform(parts[0], parts[2], &mutation)) {
    if (mutation.uuids_size() != 2 || mutation.transforms_size() != 2 ||
        mutation.uuids(1) != parts[0]) {
      return false;
    }
    proto::ZarnElementMutation zarn;
    if (!EncodeZarnMutation(mutation, &zarn) || zarn.encoded_transforms_size() != 2) {
      return false;
    }
  } else if (mutation.SerializeAsString() != before) {
    return false;
  }
  return true;
}

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_PUBLIC_ZARN_ZARN_FUZZ_H_
