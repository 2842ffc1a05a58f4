#ifndef OREL_BASE_STRINGUTILS_H_
#define OREL_BASE_STRINGUTILS_H_

#include <string>
#include <vector>

namespace orel {
namespace base {

// The maximal runs of characters that are not in `delimiters`, in order; empty
// parts are dropped.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters);

}  // namespace base
}  // namespace orel

#endif  // OREL_BASE_STRINGUTILS_H_
