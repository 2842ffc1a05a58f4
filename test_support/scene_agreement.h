#ifndef CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_
#define CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_

#include <map>
#include <string>
#include <vector>

#include "engine/public/vengine.h"
#include "glm/glm.hpp"
#include "public/document/document.h"

namespace corvane {
namespace testing {

// The uuids of the document's live elements, bottom first: once the engine is idle, its
// scene holds exactly these, in this order, each drawn or without a shape. The rule
// reads only the document's snapshot, never the engine's converters or checks, so an
// element that the engine wrongly leaves out is missing from the scene and not from
// this list.
std::vector<std::string> LiveOrder(Document* document);

// Where a fresh load of the document's snapshot places each live element in the scene:
// the transform its stored bundle converts to (a path with the identity, or with a
// transform that places nothing, in its own frame), or, for an element that cannot be
// drawn, its stored transform when usable and else the identity. By uuid.
std::map<std::string, glm::mat4> LoadPlacements(Document* document);

// One line for each live element whose placement in the scene is not where a fresh load
// of the document's snapshot puts it (LoadPlacements): exactly, for an element read from
// storage or held without a shape; up to the codec's rounding (the images of the corners
// of its packed coordinates are compared) for an element the engine made and has not
// read back. Elements missing from the scene are left to the order check.
std::vector<std::string> PlacementDisagreements(Document* document, const VEngine& engine);

// The uuids of the elements in the engine's scene, bottom first.
std::vector<std::string> SceneOrder(const VEngine& engine);
// The same uuids, sorted.
std::vector<std::string> SceneUuids(const VEngine& engine);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_
