/*
 * Checks the visibility match for all pairs of values against a written-out table, and pins the
 * defaults of a new record and the numbers of the mutation types.
 */
#include "engine/scene/types/element_metadata.h"

#include "gtest/gtest.h"

namespace corvane {
namespace {

TEST(VisibilityMatchesTest, Table) {
  // expected[a][b]
  const bool expected[5][5] = {
      {false, false, false, false, false},
      {false, true, false, false, true},
      {false, false, true, false, true},
      {false, false, false, true, true},
      {false, true, true, true, true},
  };
  // Row and column 0 are false throughout, even against 4, so the table also fails if the test for
  // 0 loses its precedence.
  for (int a = 0; a < 5; ++a) {
    for (int b = 0; b < 5; ++b) {
      EXPECT_EQ(VisibilityMatches(static_cast<ElementVisibility>(a),
                                  static_cast<ElementVisibility>(b)),
                expected[a][b])
          << a << ", " << b;
    }
  }
}

TEST(ElementRecordsTest, DefaultsAndEnumValues) {
  ElementMetadata m;
  EXPECT_EQ(m.id, kInvalidElementId);
  EXPECT_EQ(m.uuid, "");
  EXPECT_EQ(m.transform, glm::mat4(1.0f));
  // A default record is hidden from queries, unlike a stored element without a visibility value,
  // which has 4.
  EXPECT_EQ(m.visibility, 0);
  EXPECT_TRUE(m.attributes.selectable);
  EXPECT_TRUE(m.attributes.erasable);
  EXPECT_FALSE(m.attributes.pushable_a);
  EXPECT_FALSE(m.attributes.pushable_b);
  EXPECT_EQ(m.color.multiplier, glm::vec4(1, 1, 1, 1));
  EXPECT_EQ(m.color.addend, glm::vec4(0, 0, 0, 0));
  // Renumbering or reordering the enum fails here.
  EXPECT_EQ(kTransform, 0);
  EXPECT_EQ(kVisibility, 1);
  EXPECT_EQ(kColor, 2);
  EXPECT_EQ(kSpatialIndex, 3);
}

}  // namespace
}  // namespace corvane
