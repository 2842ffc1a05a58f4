/*
 * Builds an id's texts: word 21 (serial 5, kind 1) gives "5" and "POLY".
 */
#include "engine/util/element_id.h"

#include "engine/util/stringprintf.h"

namespace corvane {

std::string ElementId::ToString() const { return StringPrintf("%u", Serial()); }

std::string ElementId::KindName() const { return Kind() == kPoly ? "POLY" : ""; }

}  // namespace corvane
