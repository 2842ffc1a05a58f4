/*
 * Converts elements and transforms between protos and base64 strings, and answers bad input with a
 * log line and false. The encoders and DecodeZarnElement clear their output first, while
 * DecodeZarnTransform adds to its output, so one mutation can be built over several calls.
 */
#include "public/zarn/zarn.h"

namespace corvane {

bool EncodeZarnElement(const proto::ElementBundle& bundle, proto::ZarnElementBundle* out) {
  out->Clear();
  if (!bundle.has_uuid()) {
    SLOG(kLogError, "missing uuid");
    return false;
  }
  if (!bundle.has_element()) {
    SLOG(kLogError, "missing element");
    return false;
  }
  if (!bundle.has_transform()) {
    SLOG(kLogError, "missing transform");
    return false;
  }
  // Written only after all the checks, so the output is either complete or empty.
  out->set_encoded_element(EncodeProtoBase64(bundle.element()));
  out->set_encoded_transform(EncodeProtoBase64(bundle.transform()));
  out->set_uuid(bundle.uuid());
  return true;
}

bool EncodeZarnMutation(const proto::ElementMutation& mutation,
                        proto::ZarnElementMutation* out) {
  out->Clear();
  // Must come before the loop, which uses one index for both lists.
  if (mutation.uuids_size() != mutation.transforms_size()) {
    SLOG(kLogError, "mismatched sizes");
    return false;
  }
  for (int i = 0; i < mutation.uuids_size(); ++i) {
    out->add_uuids(mutation.uuids(i));
    out->add_encoded_transforms(EncodeProtoBase64(mutation.transforms(i)));
  }
  return true;
}

bool DecodeZarnElement(const std::string& uuid, const std::string& encoded_element,
                       const std::string& encoded_transform, proto::ElementBundle* out) {
  out->Clear();
  out->set_uuid(uuid);
  if (!ParseBase64Proto(encoded_element, out->mutable_element())) {
    SLOG(kLogError, "bad encoded element");
    // Drops the uuid set above and anything a failed parse left behind.
    out->Clear();
    return false;
  }
  if (!ParseBase64Proto(encoded_transform, out->mutable_transform())) {
    SLOG(kLogError, "bad encoded transform");
    out->Clear();
    return false;
  }
  return true;
}

bool DecodeZarnTransform(const std::string& uuid, const std::string& encoded_transform,
                         proto::ElementMutation* mutation) {
  // Parsed into a local first, so a bad string leaves the mutation untouched and its two lists
  // equally long.
  proto::AffineTransform transform;
  if (!ParseBase64Proto(encoded_transform, &transform)) {
    SLOG(kLogError, "bad encoded transform");
    return false;
  }
  mutation->add_uuids(uuid);
  *mutation->add_transforms() = transform;
  return true;
}

}  // namespace corvane
