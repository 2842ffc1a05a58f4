#ifndef CORVANE_TEST_SUPPORT_VENGINE_COMMAND_FUZZ_H_
#define CORVANE_TEST_SUPPORT_VENGINE_COMMAND_FUZZ_H_

#include <cstddef>
#include <cstdint>

#include "test_support/engine_fixture.h"

namespace corvane {
namespace testing {

// The page-command fuzz entry: `data` read as one serialized command (bytes that do
// not parse are dropped, as the host drops them), applied to the engine, then a few
// frames drawn. Whatever the bytes, this must neither crash nor hang.
void ApplyFuzzedCommand(EngineFixture& fixture, const uint8_t* data, size_t size);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_VENGINE_COMMAND_FUZZ_H_
