#include "test_support/source_path.h"

#include <cstdlib>

namespace corvane {
namespace testing {

std::filesystem::path SourcePath(const std::string& relative) {
  const char* root = std::getenv("CORVANE_SOURCE_DIR");
  if (root == nullptr || *root == '\0') root = CORVANE_DEFAULT_SOURCE_DIR;
  return std::filesystem::path(root) / relative;
}

}  // namespace testing
}  // namespace corvane
