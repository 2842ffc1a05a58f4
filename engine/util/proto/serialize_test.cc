/*
 * Tests reading transform messages into matrices, writing them back, and the validity rule for
 * element transforms. Reads start from a matrix filled with a wrong value where the test must show
 * that the output is overwritten, on success and on refusal. Round trips compare matrices instead
 * of messages, because one mirrored matrix can be described by different scales and rotations. Log
 * output is captured around the reads whose logging matters.
 */
#include "engine/util/proto/serialize.h"

#include <cmath>
#include <limits>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

constexpr float kPi = 3.14159265358979f;

// Sets all five fields, so even a value equal to its default is present in the message.
proto::AffineTransform Transform(float tx, float ty, float sx, float sy, float rot) {
  proto::AffineTransform t;
  t.set_tx(tx);
  t.set_ty(ty);
  t.set_scale_x(sx);
  t.set_scale_y(sy);
  t.set_rotation(rot);
  return t;
}

// With a tolerance of 0 the entries must compare equal, though 0 and -0 still match. A failure
// names the column first, then the row.
void ExpectMatrixNear(const glm::mat4& a, const glm::mat4& b, float tolerance) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      EXPECT_NEAR(a[c][r], b[c][r], tolerance) << "m[" << c << "][" << r << "]";
    }
  }
}

TEST(TransformReadTest, EmptyMessageIsTheIdentity) {
  // Starts away from the identity, so a read that left the matrix alone would fail.
  glm::mat4 m(2.0f);
  testing::LogCapture log;
  EXPECT_TRUE(util::ReadFromProto(proto::AffineTransform(), &m));
  EXPECT_EQ(m, glm::mat4(1.0f));
  EXPECT_TRUE(log.Messages().empty());
}

TEST(TransformReadTest, RotationAndScales) {
  glm::mat4 m;
  ASSERT_TRUE(util::ReadFromProto(Transform(5, -6, 2, 3, kPi / 2), &m));
  // kPi / 2 is a rounded float, so its cosine is tiny but not exactly zero; hence the tolerance
  // here and on m[1][1].
  EXPECT_NEAR(m[0][0], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(m[0][1], 2.0f);
  EXPECT_FLOAT_EQ(m[1][0], -3.0f);
  EXPECT_NEAR(m[1][1], 0.0f, 1e-6f);
  EXPECT_EQ(m[3][0], 5.0f);
  EXPECT_EQ(m[3][1], -6.0f);
  EXPECT_EQ(m[2][2], 1.0f);
  EXPECT_EQ(m[3][3], 1.0f);
  EXPECT_EQ(m[0][2], 0.0f);
}

TEST(TransformReadTest, NonInvertibleIsRejected) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Negative zero equals zero, so it is refused as well. A NaN translation is caught too, since
  // NaN times a zero entry is still NaN and reaches the determinant.
  const proto::AffineTransform kRejected[] = {
      Transform(1, 2, 0, 1, 0), Transform(1, 2, 1, 0, 0.3f), Transform(1, 2, -0.0f, 1, 0),
      Transform(nan, 0, 1, 1, 0), Transform(0, 0, 1, 1, nan), Transform(0, 0, nan, 1, 0)};
  for (const proto::AffineTransform& t : kRejected) {
    // The 7s must be gone after a refusal: the identity is written even when the read fails.
    glm::mat4 m(7.0f);
    testing::LogCapture log;
    EXPECT_FALSE(util::ReadFromProto(t, &m)) << t.DebugString();
    EXPECT_EQ(m, glm::mat4(1.0f));
    EXPECT_THAT(log.Messages(orel::base::kError),
                ElementsAre("Rejecting non-invertible transform matrix."));
  }
}

TEST(TransformWriteTest, IdentityWritesAllFivePresent) {
  // Stale 9s in each field show that writing replaces what the message held.
  proto::AffineTransform t = Transform(9, 9, 9, 9, 9);
  util::WriteToProto(&t, glm::mat4(1.0f));
  // Presence is checked apart from the values, since a zero translation or rotation could
  // otherwise be left out unnoticed.
  EXPECT_TRUE(t.has_tx() && t.has_ty() && t.has_scale_x() && t.has_scale_y() && t.has_rotation());
  EXPECT_EQ(t.tx(), 0.0f);
  EXPECT_EQ(t.ty(), 0.0f);
  EXPECT_EQ(t.scale_x(), 1.0f);
  EXPECT_EQ(t.scale_y(), 1.0f);
  EXPECT_EQ(t.rotation(), 0.0f);
}

TEST(TransformWriteTest, MirrorIsWrittenWithNegativeXScale) {
  glm::mat4 mirror(1.0f);
  mirror[0][0] = -1.0f;
  proto::AffineTransform t;
  util::WriteToProto(&t, mirror);
  EXPECT_EQ(t.scale_x(), -1.0f);
  EXPECT_EQ(t.scale_y(), 1.0f);
  EXPECT_EQ(t.rotation(), 0.0f);
  glm::mat4 back;
  ASSERT_TRUE(util::ReadFromProto(t, &back));
  // This mirror involves no rounding, so the round trip must be exact.
  ExpectMatrixNear(back, mirror, 0.0f);
}

TEST(TransformWriteTest, ShearIsWrittenAsColumnLengthsAndColumnZeroAngle) {
  glm::mat4 shear(1.0f);
  shear[1][0] = 1.0f;  // x += y
  EXPECT_FALSE(IsValidElementTransform(shear));
  proto::AffineTransform t;
  util::WriteToProto(&t, shear);
  EXPECT_EQ(t.scale_x(), 1.0f);
  // Column 1 is (1, 1), of length sqrt(2), while column 0 stays (1, 0) with angle 0. The lean of
  // column 1 itself is not stored.
  EXPECT_FLOAT_EQ(t.scale_y(), std::sqrt(2.0f));
  EXPECT_EQ(t.rotation(), 0.0f);
}

// Matrices that are valid element transforms come back from their messages.
TEST(TransformRoundTripTest, MatrixToMessageToMatrix) {
  const struct {
    const char* name;
    proto::AffineTransform source;
  } kCases[] = {
      {"identity", Transform(0, 0, 1, 1, 0)},
      {"rotation, scales 2 and 3", Transform(100, -20, 2, 3, kPi / 2)},
      {"rotation 2.5, scales 0.5 and 4", Transform(-3, 7, 0.5f, 4, 2.5f)},
      {"mirror in x", Transform(10, 20, -1, 1, 0)},
      {"mirror in y", Transform(0, 0, 1, -2, 0.7f)},
      {"mirror, rotated and scaled", Transform(4, 5, -2, 3, -1.2f)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    glm::mat4 m;
    ASSERT_TRUE(util::ReadFromProto(c.source, &m));
    EXPECT_TRUE(IsValidElementTransform(m));
    proto::AffineTransform written;
    util::WriteToProto(&written, m);
    glm::mat4 back;
    ASSERT_TRUE(util::ReadFromProto(written, &back));
    // The messages may differ where the matrices agree: scales 1 and -2 at rotation 0.7 come back
    // as -1 and 2 at about -2.44, which is 0.7 less half a turn.
    ExpectMatrixNear(back, m, 1e-5f);
    // The mirror stays in the x scale.
    EXPECT_EQ(written.scale_x() < 0, c.source.scale_x() * c.source.scale_y() < 0);
    EXPECT_GT(written.scale_y(), 0.0f);
  }
}

TEST(ValidElementTransformTest, Table) {
  // Changes one entry of the identity, so a failing case points at one rule.
  auto with = [](int c, int r, float v) {
    glm::mat4 m(1.0f);
    m[c][r] = v;
    return m;
  };
  glm::mat4 rotated(1.0f);
  util::ReadFromProto(Transform(3, 4, 2, 5, 1.0f), &rotated);
  // 1.00009 and 1.0001 lie on either side of the tolerance, as the float nearest 1.0001 is
  // slightly more than 0.0001 above 1. The zero x scale passes the fixed entries and fails on the
  // determinant; the shear passes both and fails on the dot product.
  const struct {
    const char* name;
    glm::mat4 m;
    bool valid;
  } kCases[] = {
      {"identity", glm::mat4(1.0f), true},
      {"rotated and scaled", rotated, true},
      {"mirror", with(1, 1, -1.0f), true},
      {"m22 1.00009", with(2, 2, 1.00009f), true},
      {"m22 1.0001", with(2, 2, 1.0001f), false},
      {"z translation", with(3, 2, 0.5f), false},
      {"perspective", with(0, 3, 0.01f), false},
      {"NaN in w", with(3, 3, std::numeric_limits<float>::quiet_NaN()), false},
      {"zero x scale", with(0, 0, 0.0f), false},
      {"shear", with(1, 0, 0.5f), false},
  };
  for (const auto& c : kCases) EXPECT_EQ(IsValidElementTransform(c.m), c.valid) << c.name;
}

TEST(AppendToMutationTest, ListsStayAligned) {
  proto::ElementMutation mutation;
  util::AppendToMutation("a1", Transform(1, 0, 1, 1, 0), &mutation);
  util::AppendToMutation("b2", Transform(2, 0, 1, 1, 0), &mutation);
  // Sizes are asserted first because the indexed reads below need two entries in both lists.
  ASSERT_EQ(mutation.uuids_size(), 2);
  ASSERT_EQ(mutation.transforms_size(), 2);
  EXPECT_EQ(mutation.uuids(1), "b2");
  EXPECT_EQ(mutation.transforms(0).tx(), 1.0f);
  EXPECT_EQ(mutation.transforms(1).tx(), 2.0f);
}

}  // namespace
}  // namespace corvane
