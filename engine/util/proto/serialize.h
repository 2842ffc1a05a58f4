#ifndef CORVANE_ENGINE_UTIL_PROTO_SERIALIZE_H_
#define CORVANE_ENGINE_UTIL_PROTO_SERIALIZE_H_

#include <string>

#include "glm/glm.hpp"
#include "proto/elements.pb.h"

namespace corvane {

// A 2-D affine map of the x-y plane (translation, rotation, non-zero scales, mirroring
// included) that leaves z and w alone.
bool IsValidElementTransform(const glm::mat4& m);

// Whether an element can be placed with `m`: every entry is finite, and so is the
// single-precision determinant, which is not zero, and every entry of the inverse that
// hit tests and bounds use. The one rule of every reader, converter and scene that
// places an element; a matrix that fails it places nothing.
bool IsUsableTransform(const glm::mat4& m);
// The same; `inverse` receives the inverse of a usable `m`.
bool InvertUsableTransform(const glm::mat4& m, glm::mat4* inverse);

namespace util {

// Builds translation x rotation x scale; absent fields read as their defaults. A matrix
// that is not invertible (a zero scale, NaN) is logged and refused: `matrix` is then
// the identity and the result false.
bool ReadFromProto(const proto::AffineTransform& proto, glm::mat4* matrix);

// ReadFromProto, then IsUsableTransform: false, and the identity in `matrix`, for a
// transform that cannot place an element (ReadFromProto's own refusal is logged; the
// caller says what it does with the other).
bool ReadUsableTransform(const proto::AffineTransform& proto, glm::mat4* matrix);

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
