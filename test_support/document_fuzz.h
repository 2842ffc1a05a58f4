#ifndef CORVANE_TEST_SUPPORT_DOCUMENT_FUZZ_H_
#define CORVANE_TEST_SUPPORT_DOCUMENT_FUZZ_H_

#include <cstddef>
#include <cstdint>

namespace corvane {
namespace testing {

// Parses `data` as a snapshot (bytes that do not parse are fine) and takes it through
// what the document side does with one:
//  - extracts its mutation packet and clears its pending mutations, as the page's
//    queries do: the packet keeps every pending action, the cleared snapshot has none;
//  - on a whole engine, loads it as loadFromSnapshot does (scene cleared, new
//    single-user document attached) and saves it: snapshot -> load -> snapshot gives the
//    same bytes, and the cleared save loads to the same live state;
//  - undoes and redoes everything its history holds (the document stays whole; a damaged
//    history may announce changes nothing can apply), then reloads what it holds;
//  - applies the packet of the bytes as they came (a page replaying what it stored)
//    action by action as host edits onto the state before the packet;
//  - applies the packet of what the document saved the same way, then undoes and
//    redoes that history of its own, and saves and reloads it.
// After every load, every packet action and every step of its own history it checks
// that every live element of the document has element data and a transform (the
// document refuses the others at its door), that the scene holds all of them once idle,
// and that the element changes the document announced balance its live element count.
// Steps are bounded so that one input stays quick. False when a promise was broken.
// The fuzz target and the corpus test share this entry.
bool DocumentRoundTripsKeepPromises(const uint8_t* data, size_t size);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_DOCUMENT_FUZZ_H_
