/*
 * Checks how ReadFromProto turns a proto::VInput message into a VInput record, and how
 * GetAverageScale reduces a matrix to one number. The reading tests build a message with Sample or
 * by hand, convert it, then compare the record, the returned bool and, for the tables, the error
 * lines caught by LogCapture. The scale test compares results for matrices whose scale is known.
 */
#include "engine/public/vinput.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "test_support/log_capture.h"

namespace corvane {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives the fields that ReadsEveryField compares different values, so that two fields swapped by
// the reader would show up there.
proto::VInput Sample(proto::VInput::InputType type, double time, float x, float y) {
  proto::VInput s;
  s.set_type(type);
  s.set_pointer_id(7);
  s.set_flags(input::InContact | input::TDown);
  s.set_time_s(time);
  s.set_screen_x(x);
  s.set_screen_y(y);
  s.set_pressure(0.5f);
  s.set_wheel_delta(2);
  s.set_tilt(0.25f);
  s.set_orientation(1.5f);
  return s;
}

TEST(VInputTest, ReadsEveryField) {
  VInput v;
  ASSERT_TRUE(ReadFromProto(Sample(proto::VInput::PEN, 1.25, 10, 20), &v));
  EXPECT_EQ(v.type, input::InputType::Pen);
  EXPECT_EQ(v.id, 7u);
  EXPECT_EQ(v.flags, uint32_t{input::InContact | input::TDown});
  EXPECT_EQ(v.time, 1.25);
  EXPECT_EQ(v.screen_pos, glm::vec2(10, 20));
  EXPECT_EQ(v.pressure, 0.5f);
  EXPECT_EQ(v.wheel_delta, 2.f);
  EXPECT_EQ(v.tilt, 0.25f);
  EXPECT_EQ(v.orientation, 1.5f);
}

TEST(VInputTest, AbsentFieldsReadAsZero) {
  proto::VInput s;
  s.set_type(proto::VInput::TOUCH);
  VInput v;
  // Values other than zero go in first, so the zeros expected below prove that absent fields
  // overwrite what the record held.
  v.id = 99;
  v.pressure = 3;
  ASSERT_TRUE(ReadFromProto(s, &v));
  EXPECT_EQ(v.type, input::InputType::Touch);
  EXPECT_EQ(v.id, 0u);  // The field, not the record's default 1.
  EXPECT_EQ(v.pressure, 0.f);
  EXPECT_EQ(v.time, 0.0);
}

TEST(VInputTest, DefaultsAreTouchAndPointerOne) {
  VInput v;
  EXPECT_EQ(v.type, input::InputType::Touch);
  EXPECT_EQ(v.id, 1u);
}

TEST(VInputTest, TypeTable) {
  struct Case {
    int type;
    bool ok;
    input::InputType want;
    std::string error;
  } cases[] = {
      {1, true, input::InputType::Mouse, ""},
      {2, true, input::InputType::Touch, ""},
      {3, true, input::InputType::Pen, ""},
      {4, true, input::InputType::Pen, "Eraser not implemented; using Pen."},
      {0, false, input::InputType::Invalid, "VInput must specify an input type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A fresh capture for each row keeps one row's messages out of the next row's comparison.
    testing::LogCapture log;
    proto::VInput s = Sample(proto::VInput::MOUSE, 1, 0, 0);
    s.set_type(static_cast<proto::VInput::InputType>(c.type));
    VInput v;
    // Success and logging are independent: type 4 is accepted and still logs an error. Type 0 is
    // refused, yet the record's type must change from its default Touch to Invalid.
    EXPECT_EQ(ReadFromProto(s, &v), c.ok);
    EXPECT_EQ(v.type, c.want);
    std::vector<std::string> errors = log.Messages(orel::base::kError);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
  }
}

TEST(VInputTest, RefusesBadTimesAndPositions) {
  struct Case {
    double time;
    float x, y;
    std::string error;
  } cases[] = {
      {-0.001, 0, 0, "VInput must specify time >= 0"},
      {std::nan(""), 0, 0, "VInput must specify a finite time"},
      {std::numeric_limits<double>::infinity(), 0, 0, "VInput must specify a finite time"},
      {1, kNaN, 0, "VInput must specify a finite position"},
      {1, 0, kInf, "VInput must specify a finite position"},
      {1, -kInf, 0, "VInput must specify a finite position"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    testing::LogCapture log;
    VInput v;
    EXPECT_FALSE(ReadFromProto(Sample(proto::VInput::PEN, c.time, c.x, c.y), &v));
    EXPECT_EQ(log.Messages(orel::base::kError), std::vector<std::string>{c.error});
  }
  // The accepted side of the checks: time 0 is allowed, and a position may be negative or huge as
  // long as it is finite.
  VInput v;
  EXPECT_TRUE(ReadFromProto(Sample(proto::VInput::PEN, 0, -5, 1e30f), &v));
}

TEST(GetAverageScaleTest, Table) {
  const glm::mat4 identity(1);
  EXPECT_FLOAT_EQ(GetAverageScale(identity), 1);
  glm::mat4 uniform = glm::translate(identity, glm::vec3(40, -7, 0));
  // With the rotation, the first diagonal entry is 3 * cos(0.7), about 2.29, so the expected 3
  // needs the length of an axis, not the diagonal.
  uniform = glm::rotate(uniform, 0.7f, glm::vec3(0, 0, 1));
  uniform = glm::scale(uniform, glm::vec3(3, 3, 1));
  EXPECT_NEAR(GetAverageScale(uniform), 3, 1e-5);
  // Unequal axes give the arithmetic mean, (2 + 4) / 2 = 3; a geometric mean would give about
  // 2.83.
  EXPECT_FLOAT_EQ(GetAverageScale(glm::scale(identity, glm::vec3(2, 4, 1))), 3);
}

}  // namespace
}  // namespace corvane
