#include "test_support/death_check.h"

namespace corvane {
namespace testing {

std::string Literal(const std::string& text) {
  // gtest's POSIX extended regular expressions: escape every special character.
  static const std::string kSpecial = "\\^$.|?*+()[]{}";
  std::string out;
  for (char c : text) {
    if (kSpecial.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace testing
}  // namespace corvane
