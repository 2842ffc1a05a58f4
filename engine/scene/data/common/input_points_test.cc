/*
 * Pins down the stored form of a stroke's input points, from both the writing and the reading
 * side. Most tests fill an InputPoints through its add methods, write it to a proto::Stroke, check
 * the raw deltas and then read them back. The refusal and limit tests instead fill the delta
 * fields by hand, to reach input the writer would not give, and compare the captured log messages
 * word for word. The last two tests leave storage aside and check how clearing and transforming
 * treat the point list and the modeller list.
 */
#include "engine/scene/data/common/input_points.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::LogCapture;

// These three copy a repeated field into a vector, so that the matchers see the deltas as stored
// and not the positions the reader sums out of them.
std::vector<int32_t> Xs(const proto::Stroke& s) { return {s.x_deltas().begin(), s.x_deltas().end()}; }
std::vector<int32_t> Ys(const proto::Stroke& s) { return {s.y_deltas().begin(), s.y_deltas().end()}; }
std::vector<uint32_t> Ts(const proto::Stroke& s) {
  return {s.time_deltas_ms().begin(), s.time_deltas_ms().end()};
}

TEST(InputPointsTest, GoldenCoding) {
  InputPoints input;
  input.AddInputSample({0.4f, -0.6f}, 2.0);
  input.AddInputSample({2.5f, 1.5f}, 2.0625);
  input.AddInputSample({2.5f, 1.5f}, 2.5);  // same position: skipped
  ASSERT_EQ(input.points.size(), 2u);
  ASSERT_EQ(input.times.size(), 2u);
  proto::Stroke stroke;
  InputPoints::WriteCompressed(&stroke, input);
  EXPECT_EQ(stroke.start_time_ms(), 2000u);
  EXPECT_THAT(Xs(stroke), ElementsAre(0, 3));
  EXPECT_THAT(Ys(stroke), ElementsAre(-1, 3));
  EXPECT_THAT(Ts(stroke), ElementsAre(0u, 63u));

  InputPoints read;
  ASSERT_TRUE(InputPoints::ReadCompressed(stroke, &read));
  EXPECT_THAT(read.points, ElementsAre(glm::vec2(0, -1), glm::vec2(3, 2)));
  EXPECT_THAT(read.times, ElementsAre(2.0, 2.063));
}

// The skip compares coordinates with ==, which is false for NaN even against itself, so both
// samples stay although they look alike.
TEST(InputPointsTest, NaNNeverEqualsThePreviousSample) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  InputPoints input;
  input.AddInputSample({nan, 1}, 0);
  input.AddInputSample({nan, 1}, 1);
  EXPECT_EQ(input.points.size(), 2u);
}

TEST(InputPointsTest, EmptyListWritesNothingAndReadsEmpty) {
  proto::Stroke stroke;
  InputPoints::WriteCompressed(&stroke, InputPoints());
  EXPECT_FALSE(stroke.has_start_time_ms());
  EXPECT_EQ(stroke.x_deltas_size(), 0);
  // A start time without any deltas is still readable: zero points pass the count check and the
  // start goes unused.
  stroke.set_start_time_ms(12345);
  InputPoints read;
  // Filled beforehand to show that a read replaces the whole object, the modeller list included,
  // and does not append to it.
  read.AddInputSample({1, 1}, 1);
  read.AddModelerOutput({1, 1}, 1, 1);
  EXPECT_TRUE(InputPoints::ReadCompressed(stroke, &read));
  EXPECT_TRUE(read.points.empty());
  EXPECT_TRUE(read.modeled_points.empty());
}

// Points come back within their quantum: whole units and whole milliseconds; points
// that round onto their predecessor merge into it.
TEST(InputPointsTest, RoundTripWithinQuantum) {
  InputPoints input;
  double t = 10.0;
  // The curve moves far enough per step that no two neighbours round to the same unit. Only the
  // pair added after the loop merges, which keeps index i the same in both lists below.
  for (int i = 0; i < 300; ++i) {
    const float a = static_cast<float>(i) * 0.05f;
    input.AddInputSample({2000.0f + 1500.0f * std::cos(a), 1800.0f + 900.0f * std::sin(2 * a)}, t);
    t += 0.0071;
  }
  input.AddInputSample({-2.5f, 2.5f}, t);  // half away from zero: -3, 3
  input.AddInputSample({-2.6f, 3.4f}, t + 1);  // rounds onto its predecessor
  proto::Stroke stroke;
  InputPoints::WriteCompressed(&stroke, input);
  InputPoints read;
  ASSERT_TRUE(InputPoints::ReadCompressed(stroke, &read));
  ASSERT_EQ(read.points.size(), input.points.size() - 1);
  for (size_t i = 0; i < read.points.size(); ++i) {
    EXPECT_NEAR(read.points[i].x, input.points[i].x, 0.5f) << i;
    EXPECT_NEAR(read.points[i].y, input.points[i].y, 0.5f) << i;
    // Half a millisecond is the most that rounding can move a time; the 1e-9 leaves room for
    // floating-point error.
    EXPECT_NEAR(read.times[i], input.times[i], 0.0005 + 1e-9) << i;
  }
  EXPECT_EQ(read.points.back(), glm::vec2(-3, 3));
  EXPECT_NEAR(read.times.back(), t, 0.0005 + 1e-9);  // the first of the merged pair
}

// What the writer stores always reads back: backwards, negative, NaN and huge values
// are made storable first.
TEST(InputPointsTest, WriterNeverProducesWhatTheReaderRefuses) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  InputPoints input;
  // Times are stored relative to this first sample, so 4.9 s would be -100 ms and is raised to the
  // previous value, 0.
  input.AddInputSample({10, 10}, 5.0);
  input.AddInputSample({11, 10}, 4.9);    // backwards in time: held at 5.0 s
  input.AddInputSample({12, 10}, 5.002);  // later again
  input.AddInputSample({nan, 10}, 5.003);
  input.AddInputSample({3e9f, -inf}, 5.004);
  input.AddInputSample({-3e9f, inf}, 1e12);  // far later: held at 2^31 - 1 ms
  // A NaN time rounds to 0 ms, which lies before the previous time, so it too is held there and
  // adds a delta of 0.
  input.AddInputSample({7, 8}, std::numeric_limits<double>::quiet_NaN());
  proto::Stroke stroke;
  InputPoints::WriteCompressed(&stroke, input);
  // The sixth delta is the saturated time less the 4 ms reached before it: 2147483647 - 4 =
  // 2147483643. Summed up again, the deltas end at exactly 2^31 - 1, the most the reader's signed
  // sum can hold.
  EXPECT_THAT(Ts(stroke), ElementsAre(0u, 0u, 2u, 1u, 1u, 2147483643u, 0u));
  InputPoints read;
  LogCapture log;
  ASSERT_TRUE(InputPoints::ReadCompressed(stroke, &read));
  EXPECT_TRUE(log.Messages().empty());
  // A float cannot hold 2^30 - 1 and rounds it to 2^30. The reader converts the same integer to
  // float, so the comparison is still exact.
  const float big = 1073741823.0f;
  EXPECT_THAT(read.points,
              ElementsAre(glm::vec2(10, 10), glm::vec2(11, 10), glm::vec2(12, 10), glm::vec2(0, 10),
                          glm::vec2(big, -1073741824.0f), glm::vec2(-1073741824.0f, big),
                          glm::vec2(7, 8)));
  EXPECT_THAT(read.times, ElementsAre(5.0, 5.0, 5.002, 5.003, 5.004, 5.0 + 2147483.647,
                                      5.0 + 2147483.647));
}

// With the start raised to 0, times count from 0 and not from the first sample: -2.0 and -1.5 are
// held at 0, while 0.25 keeps its value.
TEST(InputPointsTest, NegativeStartTimeIsStoredAsZero) {
  InputPoints input;
  input.AddInputSample({1, 1}, -2.0);
  input.AddInputSample({2, 1}, -1.5);
  input.AddInputSample({3, 1}, 0.25);
  proto::Stroke stroke;
  InputPoints::WriteCompressed(&stroke, input);
  EXPECT_EQ(stroke.start_time_ms(), 0u);
  InputPoints read;
  ASSERT_TRUE(InputPoints::ReadCompressed(stroke, &read));
  EXPECT_THAT(read.times, ElementsAre(0.0, 0.0, 0.25));
}

// One stroke the reader must refuse. The deltas are given raw, and the messages must match in
// number, order and text for their log level.
struct BadCase {
  const char* name;
  std::vector<int32_t> x, y;
  std::vector<uint32_t> t;
  uint64_t start;
  std::vector<std::string> warnings;
  std::vector<std::string> errors;
  size_t points_left;  // in `out` after the failure; ~0: untouched
};

TEST(InputPointsTest, RefusalTable) {
  // The count mismatch is found before the reader resets its output, so the earlier samples
  // survive it. The delta errors come after the reset and empty the list, while a start time
  // overflow keeps the points decoded before it.
  constexpr size_t kUntouched = ~size_t{0};
  const BadCase kCases[] = {
      {"counts differ", {1, 2, 3}, {1, 2, 3}, {0, 1}, 0, {},
       {"Could not decode midpoint data, num x points, num y points, and num times should be "
        "equal, but found x=3, y=3, and t=2."},
       kUntouched},
      {"time delta of 2^31", {1, 1}, {1, 1}, {0, 2147483648u}, 0, {},
       {"Cannot decompress (x,y,t) data, found a time that was too large to be a signed int."},
       0},
      {"x sum overflows", {2147483647, 1}, {0, 0}, {0, 0}, 0, {},
       {"Cannot decompress (x,y,t) data, overflowed when removing delta encoding."}, 0},
      {"y sum underflows", {0, 0}, {-2147483647 - 1, -1}, {0, 0}, 0, {},
       {"Cannot decompress (x,y,t) data, overflowed when removing delta encoding."}, 0},
      {"time sum overflows", {0, 1}, {0, 0}, {2147483647u, 1}, 0, {},
       {"Cannot decompress (x,y,t) data, overflowed when removing delta encoding."}, 0},
      {"start time overflows", {5, 1}, {5, 1}, {0, 1}, ~uint64_t{0}, {},
       {"Cannot decompress (x,y,t) data, overflowed when adding start time to time at "
        "position 1."},
       1},
  };
  for (const BadCase& c : kCases) {
    SCOPED_TRACE(c.name);
    proto::Stroke stroke;
    for (int32_t v : c.x) stroke.add_x_deltas(v);
    for (int32_t v : c.y) stroke.add_y_deltas(v);
    for (uint32_t v : c.t) stroke.add_time_deltas_ms(v);
    stroke.set_start_time_ms(c.start);
    InputPoints out;
    // Four samples at different positions, so none is skipped and an untouched output is known by
    // its size of 4.
    for (int i = 0; i < 4; ++i) out.AddInputSample({static_cast<float>(i), 0}, i);
    LogCapture log;
    EXPECT_FALSE(InputPoints::ReadCompressed(stroke, &out));
    EXPECT_THAT(log.Messages(orel::base::kWarning), ElementsAreArray(c.warnings));
    EXPECT_THAT(log.Messages(orel::base::kError), ElementsAreArray(c.errors));
    EXPECT_EQ(out.points.size(), c.points_left == kUntouched ? 4u : c.points_left);
    EXPECT_EQ(out.times.size(), out.points.size());
  }
}

TEST(InputPointsTest, PointCountLimit) {
  // The limit is exclusive, so 99999 is the largest count that reads. With x and time both growing
  // by 1, the last point lies at x = 99999 and 99.999 s.
  for (int n : {99999, 100000}) {
    SCOPED_TRACE(n);
    proto::Stroke stroke;
    for (int i = 0; i < n; ++i) {
      stroke.add_x_deltas(1);
      stroke.add_y_deltas(0);
      stroke.add_time_deltas_ms(1);
    }
    InputPoints out;
    LogCapture log;
    const bool ok = InputPoints::ReadCompressed(stroke, &out);
    if (n == 99999) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(out.points.size(), 99999u);
      EXPECT_EQ(out.points.back(), glm::vec2(99999, 0));
      EXPECT_DOUBLE_EQ(out.times.back(), 99.999);
    } else {
      EXPECT_FALSE(ok);
      // The reader itself logs only the error; the warning with the range comes from the bounds
      // check it calls.
      EXPECT_THAT(log.Messages(orel::base::kWarning), ElementsAre("100000 not in [0, 100000)"));
      EXPECT_THAT(log.Messages(orel::base::kError),
                  ElementsAre("Cannot decompress (x,y,t) data, found more than 100k points."));
    }
  }
}

// The modeller list takes repeated positions, unlike the sample list, and its three vectors must
// stay equally long.
TEST(InputPointsTest, ClearKeepsTheModellerList) {
  InputPoints input;
  input.AddInputSample({1, 2}, 1);
  input.AddModelerOutput({1, 2}, 1, 3);
  input.AddModelerOutput({1, 2}, 1, 3);  // never skipped
  input.Clear();
  EXPECT_TRUE(input.points.empty());
  EXPECT_TRUE(input.times.empty());
  EXPECT_EQ(input.modeled_points.size(), 2u);
  EXPECT_EQ(input.modeled_times.size(), 2u);
  EXPECT_EQ(input.modeled_sizes.size(), 2u);
}

// The matrix doubles and then moves by (10, 20), so (1, 2) maps to (12, 24) and (3, -1) to (16,
// 18). The size only doubles, from 4 to 8: the average scale is measured between mapped points,
// where the translation cancels out.
TEST(InputPointsTest, TransformMapsPositionsAndScalesSizes) {
  InputPoints input;
  input.AddInputSample({1, 2}, 0.5);
  input.AddModelerOutput({3, -1}, 0.75, 4);
  glm::mat4 m(1.0f);
  m[0][0] = 2;
  m[1][1] = 2;
  m[3][0] = 10;
  m[3][1] = 20;
  input.Transform(m);
  EXPECT_EQ(input.points[0], glm::vec2(12, 24));
  EXPECT_EQ(input.modeled_points[0], glm::vec2(16, 18));
  EXPECT_EQ(input.modeled_sizes[0], 8.0f);
  EXPECT_EQ(input.times[0], 0.5);
  EXPECT_EQ(input.modeled_times[0], 0.75);

  // A scale of (2, 4) scales sizes by their mean, 3.
  InputPoints other;
  other.AddModelerOutput({1, 1}, 0, 1);
  glm::mat4 s(1.0f);
  s[0][0] = 2;
  s[1][1] = 4;
  other.Transform(s);
  EXPECT_EQ(other.modeled_sizes[0], 3.0f);
  EXPECT_EQ(other.modeled_points[0], glm::vec2(2, 4));
}

}  // namespace
}  // namespace corvane
