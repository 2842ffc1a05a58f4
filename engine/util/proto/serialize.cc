/*
 * Converts between affine transform messages and 4x4 matrices, and decides which matrices are
 * acceptable. Reading composes the matrix from the five fields and refuses a non-invertible one;
 * the stricter read also demands finite entries in the matrix and its inverse. Writing takes the
 * scales from the column lengths and the rotation from the direction of column 0. Matrices are
 * indexed column first, so m[3][0] is the x translation.
 */
#include "engine/util/proto/serialize.h"

#include <cmath>

#include "engine/util/dbg/log.h"

namespace corvane {
namespace {

// Single-precision cofactor expansion: six 2x2 sub-factors of columns 2 and 3, the
// cofactors of column 1, then the dot product with column 0.
float Determinant(const glm::mat4& m) {
  const float sub00 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  const float sub01 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  const float sub02 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  const float sub03 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  const float sub04 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  const float sub05 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  const float cof0 = +(m[1][1] * sub00 - m[1][2] * sub01 + m[1][3] * sub02);
  const float cof1 = -(m[1][0] * sub00 - m[1][2] * sub03 + m[1][3] * sub04);
  const float cof2 = +(m[1][0] * sub01 - m[1][1] * sub03 + m[1][3] * sub05);
  const float cof3 = -(m[1][0] * sub02 - m[1][1] * sub04 + m[1][2] * sub05);
  return m[0][0] * cof0 + m[0][1] * cof1 + m[0][2] * cof2 + m[0][3] * cof3;
}

// Zero (either sign) and NaN are not invertible; infinite and subnormal values are.
bool IsInvertible(const glm::mat4& m) {
  const float det = Determinant(m);
  return det != 0.0f && !std::isnan(det);
}

// An infinity or a NaN in a single entry is enough to fail.
bool AllFinite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

bool NearIdentityValue(float value, float identity) {
  // The comparison is made in double against the double 0.0001, and a NaN difference compares
  // false, so NaN entries are refused.
  return static_cast<double>(std::fabs(value - identity)) < 0.0001;
}

}  // namespace

bool IsValidElementTransform(const glm::mat4& m) {
  // The ten entries a map of the x-y plane must leave at their identity values; the other six
  // carry the 2x2 part and the translation.
  const float fixed[10][2] = {
      {m[2][0], 0.0f}, {m[2][1], 0.0f}, {m[0][2], 0.0f}, {m[1][2], 0.0f}, {m[2][2], 1.0f},
      {m[3][2], 0.0f}, {m[0][3], 0.0f}, {m[1][3], 0.0f}, {m[2][3], 0.0f}, {m[3][3], 1.0f},
  };
  for (const auto& entry : fixed) {
    if (!NearIdentityValue(entry[0], entry[1])) return false;
  }
  if (!IsInvertible(m)) return false;
  // Rotation and scale keep columns 0 and 1 perpendicular, so their dot product is near zero. A
  // shear of 0.5 in m[1][0] of the identity gives 0.5 and fails.
  const float dot = m[0][0] * m[1][0] + m[0][1] * m[1][1];
  return static_cast<double>(std::fabs(dot)) < 0.0001;
}

bool InvertUsableTransform(const glm::mat4& m, glm::mat4* inverse) {
  if (!AllFinite(m)) return false;
  const float det = Determinant(m);
  if (!std::isfinite(det) || det == 0.0f) return false;
  *inverse = glm::inverse(m);
  // The inverse can overflow although the determinant is finite and non-zero: an x scale of 1e-39
  // needs 1e39, beyond float range. `inverse` has been written by then, so its content counts only
  // when the result is true.
  return AllFinite(*inverse);
}

bool IsUsableTransform(const glm::mat4& m) {
  glm::mat4 inverse;
  return InvertUsableTransform(m, &inverse);
}

namespace util {

bool ReadFromProto(const proto::AffineTransform& proto, glm::mat4* matrix) {
  glm::mat4 m(1.0f);
  const float sx = proto.scale_x();
  const float sy = proto.scale_y();
  const float rot = proto.rotation();
  const float c = std::cos(rot);
  const float s = std::sin(rot);
  // Column 0 is sx * (c, s) and column 1 is sy * (-s, c): scales 2 and 3 with a quarter turn give
  // about (0, 2) and (-3, 0).
  m[0][0] = sx * c;
  m[0][1] = sx * s;
  m[1][0] = -(s * sy);
  m[1][1] = c * sy;
  m[3][0] = proto.tx();
  m[3][1] = proto.ty();
  if (!IsInvertible(m)) {
    SLOG(kLogError, "Rejecting non-invertible transform matrix.");
    *matrix = glm::mat4(1.0f);
    return false;
  }
  *matrix = m;
  return true;
}

bool ReadUsableTransform(const proto::AffineTransform& proto, glm::mat4* matrix) {
  if (!ReadFromProto(proto, matrix)) return false;
  // Catches what the determinant test lets through, such as a scale so small that its inverse is
  // infinite.
  if (IsUsableTransform(*matrix)) return true;
  *matrix = glm::mat4(1.0f);
  return false;
}

void WriteToProto(proto::AffineTransform* proto, const glm::mat4& m) {
#ifdef CORVANE_DEBUG_LOGS
  if (!IsValidElementTransform(m)) SLOG(kLogWarning, "Matrix is not a valid element transform.");
#endif
  proto->Clear();
  float sx = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]);
  const float sy = std::sqrt(m[1][0] * m[1][0] + m[1][1] * m[1][1]);
  float rot = std::atan2(m[0][1], m[0][0]);
  // A mirrored map keeps its mirror in the x scale; column 0 then points against the
  // rotation's direction.
  const float det2 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  // Column lengths have no sign, so the determinant reveals a mirror. A mirror in y, columns (1,
  // 0) and (0, -1), is written as x scale -1, y scale 1 and a half turn, which reads back as the
  // same matrix.
  if (det2 < 0.0f) {
    sx = -sx;
    rot = std::atan2(-m[0][1], -m[0][0]);
  }
  proto->set_tx(m[3][0]);
  proto->set_ty(m[3][1]);
  proto->set_scale_x(sx);
  proto->set_scale_y(sy);
  proto->set_rotation(rot);
}

void AppendToMutation(const std::string& uuid, const proto::AffineTransform& transform,
                      proto::ElementMutation* mutation) {
  mutation->add_uuids(uuid);
  *mutation->add_transforms() = transform;
}

}  // namespace util
}  // namespace corvane
