#ifndef CORVANE_ENGINE_PUBLIC_PROTO_VALIDATORS_H_
#define CORVANE_ENGINE_PUBLIC_PROTO_VALIDATORS_H_

#include "proto/elements.pb.h"

namespace corvane {

// Presence, count and uuid-syntax checks of element messages from outside. Each logs the
// first reason for a refusal at ERROR and answers false; contents are not looked into.

// A uuid that is present and valid, and a transform.
bool ValidateElementBundle(const proto::ElementBundle& bundle);
// ValidateElementBundle, and an element.
bool ValidateAdd(const proto::ElementBundle& bundle);
// At least one uuid, one transform per uuid, every uuid valid and named once.
bool ValidateElementMutation(const proto::ElementMutation& mutation);

// The same checks for elements a document already holds, as it relays them to the
// engine or the engine reports changes of them back: any uuid but the empty one. A
// stored element keeps the uuid it was stored under, valid or not, and is shown and
// edited under it.
bool ValidateHeldElementBundle(const proto::ElementBundle& bundle);
bool ValidateHeldElementMutation(const proto::ElementMutation& mutation);

}  // namespace corvane

#endif  // CORVANE_ENGINE_PUBLIC_PROTO_VALIDATORS_H_
