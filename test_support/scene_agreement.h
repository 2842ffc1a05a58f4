#ifndef CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_
#define CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_

#include <string>
#include <vector>

#include "engine/public/vengine.h"
#include "public/document/document.h"

namespace corvane {
namespace testing {

// The uuids of the document's live elements, bottom first: once the engine is idle, its
// scene holds exactly these, in this order, each drawn or without a shape. The rule
// reads only the document's snapshot, never the engine's converters or checks, so an
// element that the engine wrongly leaves out is missing from the scene and not from
// this list.
std::vector<std::string> LiveOrder(Document* document);

// The uuids of the elements in the engine's scene, bottom first.
std::vector<std::string> SceneOrder(const VEngine& engine);
// The same uuids, sorted.
std::vector<std::string> SceneUuids(const VEngine& engine);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_
