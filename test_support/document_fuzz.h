#ifndef CORVANE_TEST_SUPPORT_DOCUMENT_FUZZ_H_
#define CORVANE_TEST_SUPPORT_DOCUMENT_FUZZ_H_

#include <cstddef>
#include <cstdint>

namespace corvane {
namespace testing {

// Parses `data` as a snapshot (bytes that do not parse are fine) and takes it through
// what the document side does with one, on a whole engine:
//  - loads it as the page's loadFromSnapshot does (scene cleared, new single-user
//    document attached);
//  - saves it: snapshot -> load -> snapshot gives the same bytes;
//  - extracts its mutation packet and clears its pending mutations: the cleared
//    snapshot has nothing pending and loads to the same live state;
//  - undoes everything and redoes everything, then applies the packet action by action
//    as host edits;
// and after every step checks that the scene holds exactly the document's live elements
// and that the element changes the document announced balance its live element count.
// False when a promise was broken. The fuzz target and the corpus test share this entry.
bool DocumentRoundTripsKeepPromises(const uint8_t* data, size_t size);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_DOCUMENT_FUZZ_H_
