/*
 * Decides whether an element's visibility answers a query's.
 */
#include "engine/scene/types/element_metadata.h"

namespace corvane {

bool VisibilityMatches(ElementVisibility a, ElementVisibility b) {
  // Must come first: the next line alone would match 0 with 0 or 4.
  if (a == kVisibilityNone || b == kVisibilityNone) return false;
  return a == kVisibilityAll || b == kVisibilityAll || a == b;
}

}  // namespace corvane
