/*
 * Splits text by finding the next non-delimiter, then the delimiter that ends its run.
 */
#include "orel/base/stringutils.h"

namespace orel {
namespace base {

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = text.find_first_not_of(delimiters, pos);
    // Only delimiters are left, as after the "a" in "a,," split at commas.
    if (start == std::string::npos) break;
    size_t end = text.find_first_of(delimiters, start);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    pos = end;
  }
  return parts;
}

}  // namespace base
}  // namespace orel
