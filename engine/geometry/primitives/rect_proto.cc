#include "engine/geometry/primitives/rect_proto.h"

#include <cmath>

namespace corvane {
namespace util {

void WriteToProto(proto::Rect* out, const rect& r) {
  out->set_min_x(r.Left());
  out->set_max_x(r.Right());
  out->set_min_y(r.Bottom());
  out->set_max_y(r.Top());
}

bool ReadFromProto(const proto::Rect& in, rect* out) {
  *out = rect::FromSides(in.min_x(), in.min_y(), in.max_x(), in.max_y());
  // Every reader of a page rectangle needs finite sides: an infinite page, camera
  // window or image rectangle breaks the matrices made from it.
  return std::isfinite(in.min_x()) && std::isfinite(in.min_y()) && std::isfinite(in.max_x()) &&
         std::isfinite(in.max_y()) && out->IsValid();
}

}  // namespace util
}  // namespace corvane
