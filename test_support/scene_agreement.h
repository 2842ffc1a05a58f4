#ifndef CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_
#define CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_

#include <string>
#include <vector>

#include "engine/public/vengine.h"
#include "public/document/document.h"

namespace corvane {
namespace testing {

// The uuids, sorted, of the document's live elements that a scene must show once the
// engine is idle: those with element data (a stroke or a path) and a transform. The
// rule reads only the stored bundles, never the engine's converters, so an element
// that the engine wrongly fails to show is missing from the scene and not from this
// list. `live_count` receives the number of live elements: a document that keeps only
// what a scene can show has exactly that many here.
std::vector<std::string> ShowableLiveUuids(Document* document, int* live_count = nullptr);

// The uuids of the elements in the engine's scene, bottom first.
std::vector<std::string> SceneOrder(const VEngine& engine);
// The same uuids, sorted.
std::vector<std::string> SceneUuids(const VEngine& engine);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_
