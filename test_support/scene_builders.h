#ifndef CORVANE_TEST_SUPPORT_SCENE_BUILDERS_H_
#define CORVANE_TEST_SUPPORT_SCENE_BUILDERS_H_

#include <memory>
#include <string>
#include <vector>

#include "engine/geometry/mesh/mesh.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/types/element_attributes.h"
#include "engine/scene/types/source_details.h"
#include "engine/util/element_id.h"
#include "glm/glm.hpp"

namespace corvane {
namespace testing {

// A ribbon of `ntris` triangles (ntris + 2 vertices, 12 units wide) along a wavy path
// whose wave starts at `phase`.
Mesh WavyRibbon(int ntris, double phase = 0);

// One triangle of the given colour; a textured mesh carries `texture_uri`.
std::unique_ptr<OptimizedMesh> MakeTriangleMesh(const glm::vec4& color,
                                                ShaderType type = VertexColored,
                                                const std::string& texture_uri = "");

// A line with one triangle mesh per coverage; mesh i has the colour (i + 1) / 10 in red.
std::unique_ptr<ProcessedLine> MakeLine(ElementId id, const std::vector<float>& coverages = {1.0f},
                                        const glm::mat4& transform = glm::mat4(1.0f),
                                        const ElementAttributes& attributes = ElementAttributes());

// A serialized element whose bundle holds the uuid, with the flags `any` set as given.
std::unique_ptr<SerializedElement> MakeSerialized(
    const std::string& uuid, ElementId id,
    const SourceDetails& source = SourceDetails::FromEngine(), bool any = true);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SCENE_BUILDERS_H_
