#ifndef CORVANE_PUBLIC_MUTATIONS_MUTATIONS_H_
#define CORVANE_PUBLIC_MUTATIONS_MUTATIONS_H_

#include <cstddef>
#include <string>

#include "proto/document.pb.h"

namespace corvane {

// 1 to 40 characters, each a decimal digit, a to f, A to F or '-'. A length outside
// that range is also reported by the range check's warning.
bool IsValidUuid(const std::string& uuid);

// The pending mutations of a snapshot are its undo list: every storage action applied
// since they were last cleared. None of these functions modifies its input.

// True when the undo list holds at least one action.
bool HasPendingMutations(const proto::Snapshot& snapshot);

// What the element bundles of a mutation packet may total beyond the size of the
// snapshot it comes from.
constexpr size_t kMutationPacketBundleSlackBytes = 1 << 20;

// Fills `packet` with every pending action, oldest first, and, in the same order, the
// bundle of every element that an add action or a replace action added (looked up among
// the live bundles, then the dead ones). An added element without a bundle empties the
// packet and gives false.
//
// The bundles copied into the packet may total at most the snapshot's serialized size
// plus kMutationPacketBundleSlackBytes (1 MiB), so the packet stays proportional to its
// input. A document's own snapshot never comes near: it adds each element in at most one
// pending action. A snapshot that names one bundle in many add actions would make a
// packet of their product; it is refused with the error "mutation packet refused: ...",
// an empty packet and false.
bool ExtractMutationPacket(const proto::Snapshot& snapshot, proto::MutationPacket* packet);

// Copies `snapshot` into `cleared` without its undo and redo lists and its dead elements
// (bundles and state entries alike). Always true.
bool ClearPendingMutations(const proto::Snapshot& snapshot, proto::Snapshot* cleared);

}  // namespace corvane

#endif  // CORVANE_PUBLIC_MUTATIONS_MUTATIONS_H_
