#ifndef CORVANE_TEST_SUPPORT_SOURCE_PATH_H_
#define CORVANE_TEST_SUPPORT_SOURCE_PATH_H_

#include <filesystem>
#include <string>

namespace corvane {
namespace testing {

// The path of `relative` (e.g. "public/tolm/testdata/page_message_corpus") in the source
// tree the tests were built from. The tree is CORVANE_SOURCE_DIR when set (CTest sets
// it), else the tree the build was configured from. Source files name themselves
// relative to the tree in the build (__FILE__ included), so tests find data files here.
std::filesystem::path SourcePath(const std::string& relative);

// The whole contents of the file at `path`, as bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace testing
}  // namespace corvane

#endif  // CORVANE_TEST_SUPPORT_SOURCE_PATH_H_
