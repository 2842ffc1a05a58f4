/*
 * Tests packing by comparing stored 24-bit words with hand-computed fields and by unpacking values
 * again. The word comparisons fix the bit layout, which a round trip alone would not, since
 * packing and unpacking could change together. Tables of NaN, infinities and huge values exercise
 * the limits of the rounding step. The later tests go through PackVerts with a transform, then
 * read entries back from the raw sequences or through UnpackVertex.
 */
#include "engine/geometry/mesh/vertex_types.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gtest/gtest.h"
#include "test_support/death_check.h"

namespace corvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The 24-bit word a packed float holds.
uint32_t Word(float packed) { return static_cast<uint32_t>(packed * 16777216.0f); }

// Compares bytes rather than values, so 0 and -0 count as different. This works because the 22
// floats fill all 88 bytes of a vertex, leaving no padding with undefined contents.
bool SameBits(const vertex& a, const vertex& b) { return memcmp(&a, &b, sizeof(vertex)) == 0; }

// A vertex whose every float differs from the others.
vertex DistinctVertex() {
  vertex v;
  float* f = reinterpret_cast<float*>(&v);
  // Fills the fields in declaration order with 100 to 121, treating the vertex as one row of
  // floats. None of these equals a field's default of 0, so a field that was reset stands out.
  for (int i = 0; i < 22; ++i) f[i] = 100.0f + i;
  return v;
}

TEST(VertFormatTest, TablesOfShaderTypesAndFormats) {
  struct Case {
    int shader_type;
    VertFormat format;
  } cases[] = {
      {0, VertFormat::x12y12},         {1, VertFormat::x11a7r6y11g7b6},
      {2, VertFormat::x12y12},         {3, VertFormat::x12y12},
      {4, VertFormat::uncompressed},   {5, VertFormat::x12y12},
      {9, VertFormat::x12y12},         {-1, VertFormat::x12y12},
  };
  // The values 5, 9 and -1 have no enumerator and take the default branch. The cast is well
  // defined because ShaderType has a fixed underlying type.
  for (const Case& c : cases) {
    EXPECT_EQ(VertFormatForShaderType(static_cast<ShaderType>(c.shader_type)), c.format)
        << c.shader_type;
  }

  struct FormatCase {
    uint32_t format;
    float max_coordinate;
    int bits;
  } formats[] = {{0, 4095.0f, 12}, {1, 4095.0f, 12}, {2, 2047.0f, 11}, {3, 4095.0f, 12}};
  for (const FormatCase& c : formats) {
    EXPECT_EQ(GetMaxCoordinateForFormat(static_cast<VertFormat>(c.format)), c.max_coordinate);
    EXPECT_EQ(CoordinateBitsForFormat(static_cast<VertFormat>(c.format)), c.bits);
  }
  // The bit count has no fatal path: whatever is not x11a7r6y11g7b6 gives 12, whereas the largest
  // coordinate is refused for an unknown format.
  EXPECT_EQ(CoordinateBitsForFormat(static_cast<VertFormat>(7)), 12);
}

TEST(VertFormatDeathTest, UnknownFormatIsFatal) {
  // The expected text is the failed condition itself, from the CV_EXPECT(false) after the switch.
  EXPECT_EXPECT_FAILS(GetMaxCoordinateForFormat(static_cast<VertFormat>(4)), "false");
  EXPECT_FATAL(PackVerts({vertex(1, 2)}, glm::mat4(1.0f), static_cast<VertFormat>(7)),
               testing::Literal("Unknown format 7 in PackVerts at vertex_types.cc:"));
}

TEST(PackFloat12x12Test, RoundsHalfAwayFromZeroAndClampsInFloat) {
  struct Case {
    float x, y;
    uint32_t X, Y;
  } cases[] = {
      {4095.4f, -3.0f, 4095, 0},
      {4095.5f, 0.0f, 4095, 0},  // Rounds to 4096, then limited.
      {0.5f, 1.5f, 1, 2},
      {2.4999f, 2.5f, 2, 3},
      {-0.4f, -0.5f, 0, 0},
      {kNaN, 7.0f, 4095, 7},
      {7.0f, kNaN, 7, 4095},
      {kInf, -kInf, 4095, 0},
      {1e30f, -1e30f, 4095, 0},  // Far beyond any integer type.
      {3e9f, 5e9f, 4095, 4095},
  };
  for (const Case& c : cases) {
    float packed = PackFloat12x12(glm::vec2(c.x, c.y));
    // Compares whole words, so a field spilling into its neighbour shows up. For (2.4999, 2.5) the
    // fields are 2 and 3 and the word is 2 * 4096 + 3 = 8195. Scaling by 2^24 is exact for words
    // of this size, so no tolerance is needed.
    EXPECT_EQ(Word(packed), (c.X << 12) | c.Y) << c.x << ", " << c.y;
    EXPECT_EQ(UnpackFloat12x12(packed), glm::vec2(c.X, c.Y)) << c.x << ", " << c.y;
  }
}

// Every value of 0..max, paired with a spread of values across the same range (its ends
// included): each field of a packed word is walked completely while the others vary.
std::vector<int> Spread(int max) {
  std::vector<int> values;
  for (int v = 0; v < max; v += 61) values.push_back(v);
  // The step of 61 stops short of the end: for 4095 the last multiple is 4087. The top two values
  // are added by hand, so that a field of all ones is covered too.
  values.push_back(max - 1);
  values.push_back(max);
  return values;
}

TEST(PackFloat12x12Test, EveryIntegerCoordinateRoundTripsExactly) {
  int failures = 0;
  glm::ivec2 first_failure(-1);
  auto check = [&](int x, int y) {
    glm::vec2 p(x, y);
    // The counter goes up only on a mismatch, and its old value of 0 marks the first one. Counting
    // keeps a broken packer from printing a message for each of several hundred thousand pairs.
    if (UnpackFloat12x12(PackFloat12x12(p)) != p && failures++ == 0) {
      first_failure = glm::ivec2(x, y);
    }
  };
  for (int a = 0; a <= 4095; ++a) {
    for (int b : Spread(4095)) {
      // Both orders are needed because x sits in the high 12 bits and y in the low 12, and they
      // are unpacked by different expressions.
      check(a, b);
      check(b, a);
    }
  }
  EXPECT_EQ(failures, 0) << "first at " << first_failure.x << ", " << first_failure.y;
}

TEST(PackVertexFieldsTest, EveryCoordinateAndChannelValueRoundTripsExactly) {
  // The two floats share one layout: 11 coordinate bits, 7 bits (alpha / green) and 6
  // bits (red / blue); each case goes through both floats at once.
  int failures = 0;
  glm::ivec3 first_failure(-1);
  auto check = [&](int coordinate, int seven, int six) {
    // Red and blue share one value, as do green and alpha, so the x float (alpha, red) and the y
    // float (green, blue) carry the same fields. Exact equality holds because unpacking divides
    // the recovered integer by the same 63 or 127 as here.
    glm::vec4 color(six / 63.0f, seven / 127.0f, six / 63.0f, seven / 127.0f);
    glm::vec2 position(coordinate, coordinate);
    glm::vec4 color_out;
    glm::vec2 position_out;
    UnpackVertexFields(PackVertexFields(color, position), &color_out, &position_out);
    if ((color_out != color || position_out != position) && failures++ == 0) {
      first_failure = glm::ivec3(coordinate, seven, six);
    }
  };
  // Every colour pair with a spread of coordinates.
  for (int seven = 0; seven <= 127; ++seven) {
    for (int six = 0; six <= 63; ++six) {
      for (int coordinate : Spread(2047)) check(coordinate, seven, six);
    }
  }
  // Every coordinate with a spread of colour pairs.
  for (int coordinate = 0; coordinate <= 2047; ++coordinate) {
    for (int seven = 0; seven <= 127; seven += 9) {
      for (int six = 0; six <= 63; six += 5) check(coordinate, seven, six);
      // Steps of 5 from 0 end at 60, so the full six-bit value is checked separately.
      check(coordinate, seven, 63);
    }
    // Steps of 9 end at 126, so the case with both colour fields full is added here.
    check(coordinate, 127, 63);
  }
  EXPECT_EQ(failures, 0) << "first at " << first_failure.x << ", " << first_failure.y << ", "
                         << first_failure.z;
}

TEST(PackVertexFieldsTest, ChannelAndCoordinateTable) {
  struct Case {
    glm::vec4 color;
    glm::vec2 position;
    uint32_t X, A, R, Y, G, B;
  } cases[] = {
      {{1, 1, 1, 1}, {0, 0}, 0, 127, 63, 0, 127, 63},
      {{0.5f, 0.5f, 0.5f, 0.5f}, {1.5f, 2.5f}, 2, 64, 32, 3, 64, 32},
      {{-1, 2, kNaN, 0}, {2047.5f, -7}, 2047, 0, 0, 0, 127, 63},
      {{0, 0, 0, kNaN}, {kNaN, kInf}, 2047, 127, 0, 2047, 0, 0},
      {{1e30f, -1e30f, 0, 0}, {1e30f, -1e30f}, 2047, 0, 63, 0, 0, 0},
  };
  // Halves round up in the scaled value: 0.5 gives 63.5 and so 64 in seven bits, but 31.5 and so
  // 32 in six bits. Out-of-range channels stop at the ends of their field, and NaN takes the
  // field's maximum.
  for (const Case& c : cases) {
    glm::vec2 packed = PackVertexFields(c.color, c.position);
    EXPECT_EQ(Word(packed.x), (c.X << 13) | (c.A << 6) | c.R);
    EXPECT_EQ(Word(packed.y), (c.Y << 13) | (c.G << 6) | c.B);
  }
  // Full channels come back as exactly 1.
  glm::vec4 color;
  glm::vec2 position;
  UnpackVertexFields(PackVertexFields(glm::vec4(1), glm::vec2(0)), &color, &position);
  EXPECT_EQ(color, glm::vec4(1));
}

TEST(ComputePackingTransformTest, MapsTheBoundsCornersOntoThePackedSquare) {
  rect bounds(glm::vec2(-10, 5), glm::vec2(30, 85));
  for (VertFormat format : {VertFormat::x12y12, VertFormat::x11a7r6y11g7b6,
                            VertFormat::x32y32, VertFormat::uncompressed}) {
    float m = GetMaxCoordinateForFormat(format);
    // The bounds are 40 wide and 80 high around (10, 45). With m = 4095 the x scale is 102.375, so
    // the left edge maps to (-10 - 10) * 102.375 + 2047.5 = 0. The two axes scale independently,
    // so the aspect ratio is not kept.
    glm::mat4 t = ComputePackingTransform(bounds, format);
    glm::vec4 lo = t * glm::vec4(bounds.Leftbottom(), 0, 1);
    glm::vec4 hi = t * glm::vec4(bounds.Righttop(), 0, 1);
    glm::vec4 mid = t * glm::vec4(bounds.Center(), 0, 1);
    EXPECT_NEAR(lo.x, 0, 1e-3);
    EXPECT_NEAR(lo.y, 0, 1e-3);
    EXPECT_NEAR(hi.x, m, 1e-3);
    EXPECT_NEAR(hi.y, m, 1e-3);
    EXPECT_NEAR(mid.x, m / 2, 1e-3);
    EXPECT_NEAR(mid.y, m / 2, 1e-3);
  }
}

TEST(PackVertsTest, UnroundedFormatsLimitWithoutRounding) {
  std::vector<vertex> verts = {vertex(-0.25f, 5000), vertex(12.3f, 4094.6f),
                               vertex(kNaN, 0.75f)};
  // Only the uncompressed format keeps this colour; packing replaces the position in the copied
  // vertex and nothing else.
  verts[1].color = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
  // A NaN coordinate spreads through the transform to both.
  const glm::vec2 expected[] = {{0, 4095}, {12.3f, 4094.6f}, {4095, 4095}};

  PackedVerts pairs = PackVerts(verts, glm::mat4(1.0f), VertFormat::x32y32);
  ASSERT_EQ(pairs.GetFormat(), VertFormat::x32y32);
  ASSERT_EQ(pairs.size(), 3u);
  PackedVerts whole = PackVerts(verts, glm::mat4(1.0f), VertFormat::uncompressed);
  ASSERT_EQ(whole.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pairs.float_pairs()[i], expected[i]) << i;
    vertex out;
    whole.UnpackVertex(i, &out);
    EXPECT_EQ(out.position, expected[i]) << i;
    EXPECT_EQ(out.color, verts[i].color) << i;
  }
}

// Runs of vertices are packed several at a time; every vertex of a run, and of the
// tail after the last full run, must pack as it does alone.
TEST(PackVertsTest, ColouredRunsPackAsSingleVertices) {
  const float values[] = {kNaN, -kInf, -1.0f, -0.0f, 0.49999997f, 0.5f, 1.5f, 2.5f,
                          62.5f, 126.49999f, 126.5f, 1000.5f, 2046.4999f, 2046.5f,
                          2047.0f, 3e9f, kInf};
  // Chosen near the rounding limits: 0.0039 * 127 is about 0.495, just too small to round up to 1.
  const float channels[] = {kNaN, -0.5f, 0.0f, 0.0039f, 0.5f, 0.99f, 1.0f, 1.5f, kInf};
  glm::mat4 t(1.0f);
  // Indices are column first, so x becomes 0.75x + 0.25y + 3.5 and y becomes y - 2. Vertex 11, at
  // (1000.5, 2.5), lands on (754.5, 0.5), two exact halves that must pack as 755 and 1.
  t[0][0] = 0.75f;
  t[1][0] = 0.25f;
  t[3] = {3.5f, -2.0f, 0, 1};
  std::vector<vertex> verts;
  // Makes 71 vertices: 17 full runs of four and a tail of three. As 17 and 4 share no factor, each
  // x value visits all four positions within a run.
  for (size_t i = 0; i < 4 * 17 + 3; ++i) {
    vertex v(values[i % 17], values[(i * 5 + 3) % 17]);
    v.color = glm::vec4(channels[i % 9], channels[(i + 2) % 9], channels[(i * 7) % 9],
                        channels[(i * 4 + 1) % 9]);
    verts.push_back(v);
  }
  const PackedVerts packed = PackVerts(verts, t, VertFormat::x11a7r6y11g7b6);
  ASSERT_EQ(packed.size(), verts.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    const vertex& v = verts[i];
    // Keeps the packer's grouping of the sums. Float addition is not associative, so another order
    // could move a coordinate across a rounding limit and change the word.
    const glm::vec2 p((t[0].x * v.position.x + t[1].x * v.position.y) + (t[2].x + t[3].x),
                      (t[0].y * v.position.x + t[1].y * v.position.y) + (t[2].y + t[3].y));
    const glm::vec2 alone = PackVertexFields(v.color, p);
    EXPECT_EQ(Word(packed.float_pairs()[i].x), Word(alone.x)) << i;
    EXPECT_EQ(Word(packed.float_pairs()[i].y), Word(alone.y)) << i;
  }
}

TEST(PackVertsTest, AppliesTheTransformToEveryVertexInOrder) {
  glm::mat4 t(1.0f);
  t[0][0] = 2;      // x * 2
  t[3] = {1, 3, 0, 1};  // + (1, 3)
  std::vector<vertex> verts = {vertex(0, 0), vertex(10, 20), vertex(2047, 1)};
  PackedVerts packed = PackVerts(verts, t, VertFormat::x12y12);
  ASSERT_EQ(packed.size(), 3u);
  EXPECT_FALSE(packed.empty());
  EXPECT_EQ(UnpackFloat12x12(packed.floats()[0]), glm::vec2(1, 3));
  EXPECT_EQ(UnpackFloat12x12(packed.floats()[1]), glm::vec2(21, 23));
  // 2 * 2047 + 1 is exactly 4095, the largest value that fits without being limited.
  EXPECT_EQ(UnpackFloat12x12(packed.floats()[2]), glm::vec2(4095, 4));

  // An empty list is valid input: the packer reads neither positions nor colours when the count is
  // 0.
  EXPECT_TRUE(PackVerts({}, t, VertFormat::x11a7r6y11g7b6).empty());
}

TEST(UnpackVertexTest, WritesOnlyWhatTheFormatKeeps) {
  vertex source = DistinctVertex();
  source.position = glm::vec2(7, 9);
  // Channels of 0 and 1 survive the seven-bit and six-bit fields exactly, as does the whole-number
  // position, so the results can be compared bit by bit.
  source.color = glm::vec4(1, 0, 1, 1);
  const vertex target = DistinctVertex();

  struct Case {
    VertFormat format;
    bool writes_color;
  } cases[] = {
      {VertFormat::x32y32, false},
      {VertFormat::x12y12, false},
      {VertFormat::x11a7r6y11g7b6, true},
  };
  for (const Case& c : cases) {
    PackedVerts packed = PackVerts({source}, glm::mat4(1.0f), c.format);
    vertex out = target;
    packed.UnpackVertex(0, &out);
    // The expectation starts from the previous contents of the output, since fields the format
    // does not store must stay as they were.
    vertex expected = target;
    expected.position = source.position;
    if (c.writes_color) expected.color = source.color;
    EXPECT_TRUE(SameBits(out, expected)) << static_cast<int>(c.format);
  }

  PackedVerts whole = PackVerts({source}, glm::mat4(1.0f), VertFormat::uncompressed);
  vertex out = target;
  whole.UnpackVertex(0, &out);
  // Here nothing of the old output remains, because the uncompressed format assigns the whole
  // vertex.
  EXPECT_TRUE(SameBits(out, source));
}

TEST(UnpackVertexDeathTest, IndexAtOrBeyondSizeIsFatal) {
  PackedVerts packed = PackVerts({vertex(1, 1), vertex(2, 2)}, glm::mat4(1.0f),
                                 VertFormat::x12y12);
  vertex out;
  EXPECT_EXPECT_FAILS(packed.UnpackVertex(2, &out), "idx < size() in UnpackVertex");
  // A default-constructed list has format x32y32 and no entries, so even index 0 is out of range.
  PackedVerts empty;
  EXPECT_EXPECT_FAILS(empty.UnpackVertex(0, &out), "idx < size() in UnpackVertex");
}

TEST(PackedVertsTest, ClearCpuDataKeepsTheFormat) {
  PackedVerts packed = PackVerts({vertex(1, 1)}, glm::mat4(1.0f), VertFormat::x11a7r6y11g7b6);
  packed.ClearCpuData();
  EXPECT_EQ(packed.GetFormat(), VertFormat::x11a7r6y11g7b6);
  EXPECT_TRUE(packed.empty());
  // Capacity 0 shows that the storage was released; clearing the vector would empty it but keep
  // the allocation.
  EXPECT_EQ(packed.float_pairs().capacity(), 0u);
}

TEST(VertexTest, ArithmeticIsFieldWise) {
  vertex a = DistinctVertex();
  vertex b = DistinctVertex() * 0.5f;
  vertex sum = a * 0.25f + b;
  const float* fa = reinterpret_cast<const float*>(&a);
  const float* fs = reinterpret_cast<const float*>(&sum);
  // With b = 0.5a, the sum is 0.25a + 0.5a = 0.75a. For inputs from 100 to 121 these products and
  // sums are exact in float, so equality needs no tolerance.
  for (int i = 0; i < 22; ++i) EXPECT_EQ(fs[i], fa[i] * 0.75f) << i;
}

}  // namespace
}  // namespace corvane
