#ifndef CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_
#define CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_

#include <string>
#include <vector>

#include "engine/public/vengine.h"
#include "public/document/document.h"

namespace corvane {
namespace testing {

// The uuids, sorted, of the document's live elements that a scene can show: those
// whose bundle converts to a line (taken with the identity when it has no transform).
// `live_count` receives the number of live elements.
std::vector<std::string> ShowableLiveUuids(Document* document, int* live_count = nullptr);

// The uuids, sorted, of the elements in the engine's scene.
std::vector<std::string> SceneUuids(const VEngine& engine);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SCENE_AGREEMENT_H_
