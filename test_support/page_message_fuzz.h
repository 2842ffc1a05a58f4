#ifndef CORVANE_TEST_SUPPORT_PAGE_MESSAGE_FUZZ_H_
#define CORVANE_TEST_SUPPORT_PAGE_MESSAGE_FUZZ_H_

#include <cstddef>
#include <cstdint>

#include "platform/kx/var.h"

namespace corvane {
namespace testing {

// Builds a page value from `data`: mostly [name, parameter] arrays whose names are the
// page messages and whose dictionaries use the keys they read, with numbers, strings,
// Base64 texts, byte buffers, arrays and dictionaries nested a few levels deep.
kx::Var PageValueFromBytes(const uint8_t* data, size_t size);

// Hands the value built from `data` to the page-message handler over a recording
// target. The handler's promises for any value: it returns; every byte buffer it
// mapped is unmapped again; at most one reply is posted, only for the five requests
// that answer, with "event_type" as its first key; a refused message calls nothing.
// False when one is broken.
bool HandlePageMessageKeepsPromises(const uint8_t* data, size_t size);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_PAGE_MESSAGE_FUZZ_H_
