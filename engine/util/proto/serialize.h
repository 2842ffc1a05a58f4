#ifndef CORVANE_ENGINE_UTIL_PROTO_SERIALIZE_H_
#define CORVANE_ENGINE_UTIL_PROTO_SERIALIZE_H_

#include <string>

#include "glm/glm.hpp"
#include "proto/elements.pb.h"

namespace corvane {

// A 2-D affine map of the x-y plane (translation, rotation, non-zero scales, mirroring
// included) that leaves z and w alone.
bool IsValidElementTransform(const glm::mat4& m);

namespace util {

// Builds translation x rotation x scale; absent fields read as their defaults. A matrix
// that is not invertible (a zero scale, NaN) is logged and refused: `matrix` is then
// the identity and the result false.
bool ReadFromProto(const proto::AffineTransform& proto, glm::mat4* matrix);

// Always writes all five fields. Shear and any z or w part are dropped. A mirrored
// matrix (negative determinant) is written with a negative x scale, so that reading it
// back gives the same matrix.
void WriteToProto(proto::AffineTransform* proto, const glm::mat4& matrix);

// Appends the uuid and the transform to the index-aligned lists of the mutation.
void AppendToMutation(const std::string& uuid, const proto::AffineTransform& transform,
                      proto::ElementMutation* mutation);

}  // namespace util
}  // namespace corvane

#endif  // CORVANE_ENGINE_UTIL_PROTO_SERIALIZE_H_
