#ifndef CORVANE_ENGINE_GEOMETRY_PRIMITIVES_RECT_PROTO_H_
#define CORVANE_ENGINE_GEOMETRY_PRIMITIVES_RECT_PROTO_H_

#include "engine/geometry/primitives/rect.h"
#include "proto/rect_bounds.pb.h"

namespace corvane {
namespace util {

// Sets all four fields.
void WriteToProto(proto::Rect* out, const rect& r);
// Reads the sides as stored, without reordering (absent fields read as 0). `out` is
// written in any case; the result is whether the rect read is valid (not inverted, no
// NaN).
bool ReadFromProto(const proto::Rect& in, rect* out);

}  // namespace util
}  // namespace corvane

#endif  // CORVANE_ENGINE_GEOMETRY_PRIMITIVES_RECT_PROTO_H_
