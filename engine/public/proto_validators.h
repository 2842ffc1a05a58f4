#ifndef CORVANE_ENGINE_PUBLIC_PROTO_VALIDATORS_H_
#define CORVANE_ENGINE_PUBLIC_PROTO_VALIDATORS_H_

#include "proto/elements.pb.h"

namespace corvane {

// Presence, count and uuid-syntax checks of element messages from outside. Each logs the
// first reason for a refusal at ERROR and answers false; contents are not looked into.

// A uuid that is present and valid, and a transform.
bool ValidateElementBundle(const proto::ElementBundle& bundle);
// ValidateElementBundle, and an element with data a scene draws: a stroke or a path.
// Every element a document takes in passes it, so that the scene and through it the
// page hear of every live element.
bool ValidateAdd(const proto::ElementBundle& bundle);
// What a stored snapshot element needs besides its transform (an element without one
// stands where its own coordinates put it): a uuid that is present and valid, and an
// element with a stroke or a path.
bool ValidateStoredElement(const proto::ElementBundle& bundle);
// At least one uuid, one transform per uuid, every uuid valid and named once.
bool ValidateElementMutation(const proto::ElementMutation& mutation);

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_PROTO_VALIDATORS_H_
