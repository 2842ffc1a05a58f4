#ifndef CORVANE_TEST_SUPPORT_PAGE_MESSAGE_FUZZ_H_
#define CORVANE_TEST_SUPPORT_PAGE_MESSAGE_FUZZ_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kx/var.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace testing {

// Builds a page value from `data`: mostly [name, parameter] arrays whose names are the
// page messages and whose dictionaries use the keys they read, with numbers, strings,
// Base64 texts, byte buffers, arrays and dictionaries nested a few levels deep.
kx::Var PageValueFromBytes(const uint8_t* data, size_t size);

// Builds a page message that places elements, from `data`: a handleCommand with an
// element_mutation, an add_element or a scale animation, a setElementTransforms, an
// addElementToEngine or an addElementToEngineBelow. Uuids are mostly those of `known`
// (the document's elements, whose elements and stored transforms may be sent back),
// else new ones; a transform's fields are mostly drawn from the edge of what the scene
// can place (scales from 1e17 to 1e20 and below 1e-17, translations near the float
// limit, infinities, NaN) and from ordinary moves, else taken from the bytes.
kx::Var PlacementMessageFromBytes(
    const uint8_t* data, size_t size,
    const std::vector<std::shared_ptr<const proto::ElementBundle>>& known);

// Hands the value built from `data` to the page-message handler over a recording
// target. The handler's promises for any value: it returns; every byte buffer it
// mapped is unmapped again; at most one reply is posted, only for the five requests
// that answer, with "event_type" as its first key; a refused message calls nothing.
// False when one is broken.
bool HandlePageMessageKeepsPromises(const uint8_t* data, size_t size);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_PAGE_MESSAGE_FUZZ_H_
