/*
 * Locates test data files in the source tree and reads them whole.
 */
#include "test_support/source_path.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace corvane {
namespace testing {

std::filesystem::path SourcePath(const std::string& relative) {
  const char* root = std::getenv("CORVANE_SOURCE_DIR");
  // An empty variable counts as unset; joined as is, it would make the path relative to the
  // working directory.
  if (root == nullptr || *root == '\0') root = CORVANE_DEFAULT_SOURCE_DIR;
  return std::filesystem::path(root) / relative;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing
}  // namespace corvane
