#ifndef CORVANE_TEST_SUPPORT_ELEMENT_DATA_FUZZ_H_
#define CORVANE_TEST_SUPPORT_ELEMENT_DATA_FUZZ_H_

#include <cstddef>
#include <cstdint>

namespace corvane {
namespace testing {

// Reads `data` as an element bundle message through the bundle, stroke and processed
// line readers, and as a stroke message through the compressed input points reader.
// Each read must either fail or keep the readers' promises (1 to 10 levels, coverages
// in (0, 1], whole triangles with indices below the vertex count, at most 99999
// points, finite times). A line that loads is serialized with every part and must load
// again, its points included. False when a promise was broken. The fuzz target and the corpus test share this entry.
bool ReadElementDataKeepsPromises(const uint8_t* data, size_t size);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_ELEMENT_DATA_FUZZ_H_
