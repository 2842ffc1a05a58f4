#ifndef CORVANE_PUBLIC_ZARN_ZARN_H_
#define CORVANE_PUBLIC_ZARN_ZARN_H_

#include <string>

#include "absl/strings/escaping.h"
#include "absl/strings/string_view.h"
#include "engine/util/dbg/log.h"
#include "proto/elements.pb.h"
#include "proto/zarn.pb.h"

namespace corvane {

// The Zarn form in which the page keeps elements: a uuid with the standard Base64
// (RFC 4648 alphabet, '=' padding, no line breaks) of the serialized element and of the
// serialized transform. The engine and the document work with ElementBundle and
// ElementMutation; these convert between the two. Every converter logs why it failed.

// Fills `out` with the uuid and the two encoded texts. The bundle must have a uuid (it
// may be empty), an element and a transform; the uncompressed element is not carried.
// On failure `out` is left empty.
bool EncodeZarnElement(const proto::ElementBundle& bundle, proto::ZarnElementBundle* out);

// Fills `out` with the uuids and the encoded transforms, index by index. The two lists
// must be equally long; on failure `out` is left empty.
bool EncodeZarnMutation(const proto::ElementMutation& mutation,
                        proto::ZarnElementMutation* out);

// Fills `out` from the page's three strings. The uuid is copied unchecked. An empty
// text decodes to the default message (for a transform, the identity). On failure
// `out` is left empty.
bool DecodeZarnElement(const std::string& uuid, const std::string& encoded_element,
                       const std::string& encoded_transform, proto::ElementBundle* out);

// Appends (uuid, decoded transform) to `mutation`; on failure the mutation is unchanged.
bool DecodeZarnTransform(const std::string& uuid, const std::string& encoded_transform,
                         proto::ElementMutation* mutation);

// The encoded text of a message: its serialization in standard Base64.
template <typename Message>
std::string EncodeProtoBase64(const Message& message) {
  std::string bytes;
  message.SerializeToString(&bytes);
  std::string text;
  absl::Base64Escape(bytes, &text);
  return text;
}

// Reads an encoded text into `message` (cleared first). The text is outside input: a
// character outside the standard alphabet, bad padding or bytes that are not a message
// of this type are logged and give false.
template <typename Message>
bool ParseBase64Proto(absl::string_view text, Message* message) {
  std::string bytes;
  if (!absl::Base64Unescape(text, &bytes)) {
    SLOG(kLogError, "could not Base64Unescape encoded proto");
    return false;
  }
  message->Clear();
  if (!message->ParseFromString(bytes)) {
    SLOG(kLogError, "could not parse proto");
    return false;
  }
  return true;
}

}  // namespace corvane

#endif  // CORVANE_PUBLIC_ZARN_ZARN_H_
