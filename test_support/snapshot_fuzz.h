#ifndef CORVANE_TEST_SUPPORT_SNAPSHOT_FUZZ_H_
#define CORVANE_TEST_SUPPORT_SNAPSHOT_FUZZ_H_

#include <cstddef>
#include <cstdint>

namespace corvane {
namespace testing {

// Parses `data` as a snapshot (bytes that do not parse are fine); checks that a mutation
// packet extracted from it carries no more element bundle bytes than the snapshot's size
// and the packet slack; loads it into a single-user document over a new in-memory
// storage; checks that every stored element has a transform, element data (a stroke or
// a path) and a valid uuid, so that a scene can show it; saves it again and checks
// that loading that save gives the same bytes once more; then undoes everything the history
// holds and redoes everything (relayed to a scene-side listener), checking after each
// step that the emptiness answer and the live element count agree. False when a promise
// was broken. The fuzz target and the corpus test share this entry.
bool LoadSnapshotAndReplayKeepsPromises(const uint8_t* data, size_t size);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SNAPSHOT_FUZZ_H_
