#ifndef CORVANE_PUBLIC_MUTATIONS_MUTATIONS_H_
#define CORVANE_PUBLIC_MUTATIONS_MUTATIONS_H_

#include <string>

namespace corvane {

// 1 to 40 characters, each a decimal digit, a to f, A to F or '-'. A length outside
// that range is also reported by the range check's warning.
bool IsValidUuid(const std::string& uuid);

}  // namespace corvane

#endif  // CORVANE_PUBLIC_MUTATIONS_MUTATIONS_H_
