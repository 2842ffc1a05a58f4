/*
 * Checks the conversion between rect and its message in both directions. Writing must mark each
 * field as present, and reading must hand back the stored sides unchanged while its result tells
 * whether they form a finite, ordered rect.
 */
#include "engine/geometry/primitives/rect_proto.h"

#include <cmath>
#include <limits>

#include "gtest/gtest.h"

namespace corvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(RectProtoTest, WriteSetsAllFourFieldsEvenWhenZero) {
  proto::Rect message;
  // The corners are given out of order, so the constructor sorts x to -1 and 3 before the write;
  // the zero min_y tests presence apart from value.
  util::WriteToProto(&message, rect(glm::vec2(3, 0), glm::vec2(-1, 7)));
  EXPECT_TRUE(message.has_min_x() && message.has_max_x() && message.has_min_y() &&
              message.has_max_y());
  EXPECT_EQ(message.min_x(), -1);
  EXPECT_EQ(message.max_x(), 3);
  EXPECT_EQ(message.min_y(), 0);
  EXPECT_EQ(message.max_y(), 7);

  rect back;
  EXPECT_TRUE(util::ReadFromProto(message, &back));
  EXPECT_EQ(back, rect(glm::vec2(3, 0), glm::vec2(-1, 7)));
}

TEST(RectProtoTest, ReadKeepsTheValuesAsStoredAndReportsValidity) {
  struct Case {
    const char* name;
    float min_x, max_x, min_y, max_y;
    bool set_all;
    bool valid;
  } cases[] = {
      {"empty message", 0, 0, 0, 0, false, true},
      {"ordered", -2, 5, 1, 9, true, true},
      {"x inverted", 4, 2, 0, 0, true, false},
      {"y inverted", 0, 1, 3, 2, true, false},
      {"degenerate", 1, 1, 2, 2, true, true},
      {"NaN", kNaN, 1, 0, 1, true, false},
      {"infinite max x", 0, kInf, 0, 1, true, false},
      {"infinite min y", 0, 1, -kInf, 1, true, false},
      {"all infinite", -kInf, kInf, -kInf, kInf, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    proto::Rect message;
    // Left unset, the message reads as zeros, which form a valid rect.
    if (c.set_all) {
      message.set_min_x(c.min_x);
      message.set_max_x(c.max_x);
      message.set_min_y(c.min_y);
      message.set_max_y(c.max_y);
    }
    // Starts with other values, so the checks below prove that the output is overwritten even when
    // the read returns false.
    rect r(glm::vec2(100, 100), glm::vec2(200, 200));
    // The infinite rows have ordered sides and would pass IsValid; the finiteness test is what
    // rejects them.
    EXPECT_EQ(util::ReadFromProto(message, &r), c.valid);
    // NaN compares unequal to itself, so it needs its own check.
    if (!std::isnan(c.min_x)) {
      EXPECT_EQ(r.Left(), c.min_x);
    } else {
      EXPECT_TRUE(std::isnan(r.Left()));
    }
    EXPECT_EQ(r.Right(), c.max_x);
    EXPECT_EQ(r.Bottom(), c.min_y);
    EXPECT_EQ(r.Top(), c.max_y);
  }
  // Fields read one by one: only min_x present.
  proto::Rect only_min_x;
  only_min_x.set_min_x(4);
  rect r;
  // The absent max_x reads as 0, which is below 4, so the rect is inverted.
  EXPECT_FALSE(util::ReadFromProto(only_min_x, &r));
  EXPECT_EQ(r, rect::FromSides(4, 0, 0, 0));
}

}  // namespace
}  // namespace corvane
