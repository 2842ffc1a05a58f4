#ifndef CORVANE_TEST_SUPPORT_PAGE_SESSION_FUZZ_H_
#define CORVANE_TEST_SUPPORT_PAGE_SESSION_FUZZ_H_

#include <cstddef>
#include <cstdint>

namespace corvane {
namespace testing {

// Runs `data` as one page session on a fresh headless host with the real module, so a
// saved input replays alone. The input is split into lines: a page-script line
// (docs/page-script.md) does what the script would; a line starting with '~' is the
// bytes of a message that places elements (PlacementMessageFromBytes, over the
// document's live elements); any other line is the bytes of a page message, built as the
// page-message fuzz entry builds one, and sent to the instance. Waits are bounded (frames, steps per wait, steps per session), views and
// instance sizes are kept small, and nothing is written to files. At the end the
// document goes through getSnapshot, loadFromSnapshot and getSnapshot again.
// The promises, besides returning without a fatal end: the two snapshots are the same
// bytes; at every "idle" line that leaves the loop idle, and whenever the session ends
// idle (before and after the reload), the scene shows the document's live elements, in
// the document's order, each where a fresh load of the document places it (unless the
// page cleared the scene, which leaves the document as it is, since the last load);
// and while the page has every source of element changes reported to it (host 0 is not
// by default), it never hears an element removed twice without hearing it added (or
// loaded) in between.
// False when one is broken.
bool RunPageSessionKeepsPromises(const uint8_t* data, size_t size);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_PAGE_SESSION_FUZZ_H_
