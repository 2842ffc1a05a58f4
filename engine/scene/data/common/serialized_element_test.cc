/*
 * Checks which parts of a line reach the bundle for each choice of callback flags, and what comes
 * back when the bundle is read again. Most tests build a line with AddLod, wrap flags in a
 * SerializedElement through the helpers Flags and Element, call Serialize and inspect the
 * messages. The reading path runs in a fixed order: ElementBundle::ReadFromProto,
 * Stroke::ReadFromProto, then ProcessedLine::FromStroke. Other tests cover colour packing, levels
 * too large to store, and the conditions that end the program.
 */
#include "engine/scene/data/common/serialized_element.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/data/common/element_data_test_util.h"
#include "engine/scene/data/common/stroke.h"
#include "engine/scene/types/element_bundle.h"
#include "engine/util/proto/serialize.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::LogCapture;
using testing::Ribbon;

// Used for both the lines and the serialized elements, whose ids must be equal.
const ElementId kId(ElementId::kPoly, 5);

// Names the three flags by the part each one asks for. `any` has to be derived too, because
// Serialize looks at it first and writes nothing when it is false.
CallbackFlags Flags(bool compressed, bool uncompressed, bool points) {
  CallbackFlags f;
  f.flag_1 = compressed;
  f.flag_2 = uncompressed;
  f.flag_3 = points;
  f.any = compressed || uncompressed || points;
  return f;
}

SerializedElement Element(CallbackFlags flags) {
  return SerializedElement("e1-f2", kId, SourceDetails::FromHost(3), flags);
}

// A line of the given type with levels of coverage 0.5 and 1.0, input points mapped
// into the first level's packed space and an outline.
std::unique_ptr<ProcessedLine> Line(ShaderType type, int steps = 12) {
  auto line = std::make_unique<ProcessedLine>(kId);
  line->AddLod(Ribbon(steps), type, 0.5f);
  line->AddLod(Ribbon(steps * 2), type, 1.0f);
  for (int i = 0; i < 20; ++i) {
    // The 20 samples run from (100, 50) to (385, 88) in the ribbon's own coordinates, 8 ms apart.
    line->input_points.AddInputSample({100.0f + 15.0f * i, 50.0f + 2.0f * i}, 3.0 + 0.008 * i);
  }
  // Needs the first level to exist already, since its inverse matrix takes the samples into packed
  // space.
  line->input_points.Transform(glm::inverse(line->meshes[0]->object_matrix));
  line->outline = {{1, 2}, {3, 4}, {5, 1}};
  // Selectable is false here but true on a fresh line, so the checks can tell written attributes
  // from defaults.
  line->attributes = ElementAttributes{false, true, false, false};
  return line;
}

// Runs all eight flag combinations for each of the four drawable shader types, so that a part
// showing up without its flag is noticed.
TEST(SerializeTest, CallbackFlagsShapeTheBundle) {
  for (ShaderType type : {VertexColored, SolidColored, Eraser, Textured}) {
    const std::unique_ptr<ProcessedLine> line = Line(type);
    for (int bits = 0; bits < 8; ++bits) {
      // One bit per flag: 5 is binary 101, which asks for the compressed stroke and the points but
      // not for the outline.
      const bool compressed = bits & 1, uncompressed = bits & 2, points = bits & 4;
      SCOPED_TRACE(::testing::Message() << "type " << type << " flags " << bits);
      SerializedElement serialized = Element(Flags(compressed, uncompressed, points));
      serialized.bundle = std::make_unique<proto::ElementBundle>();
      // A leftover bundle must be dropped when no flag is set and replaced otherwise; the uuid
      // check below would find "stale" if it were reused.
      serialized.bundle->set_uuid("stale");
      Serialize(&serialized, *line);
      if (bits == 0) {
        EXPECT_EQ(serialized.bundle, nullptr);
        continue;
      }
      ASSERT_NE(serialized.bundle, nullptr);
      const proto::ElementBundle& b = *serialized.bundle;
      EXPECT_EQ(b.uuid(), "e1-f2");
      ASSERT_TRUE(b.has_element());
      EXPECT_EQ(b.element().format_version(), 1u);
      EXPECT_TRUE(b.element().has_stroke());
      const proto::ElementAttributes& a = b.element().attributes();
      EXPECT_TRUE(a.has_selectable() && a.has_erasable() && a.has_pushable_a() &&
                  a.has_pushable_b());
      EXPECT_FALSE(a.selectable());
      EXPECT_TRUE(a.erasable());
      EXPECT_FALSE(a.pushable_a() || a.pushable_b());
      proto::AffineTransform expected_transform;
      util::WriteToProto(&expected_transform, line->meshes[0]->object_matrix);
      // Compared as bytes, because generated protobuf messages have no equality operator.
      EXPECT_EQ(b.transform().SerializeAsString(), expected_transform.SerializeAsString());

      const proto::Stroke& s = b.element().stroke();
      // The placement travels in the bundle's transform, not in the stroke.
      EXPECT_FALSE(s.has_transform());
      EXPECT_EQ(s.has_shader_type(), compressed);
      if (compressed) {
        EXPECT_EQ(static_cast<int>(s.shader_type()), static_cast<int>(type));
      }
      EXPECT_EQ(s.lods_size(), compressed ? 2 : 0);
      for (int i = 0; i < s.lods_size(); ++i) {
        EXPECT_EQ(s.lods(i).max_coverage_percentage(), i == 0 ? 0.5f : 1.0f);
        EXPECT_FALSE(s.lods(i).ctm_blob().empty());
      }
      // Only the two types drawn in a single colour store one; for the others the field stays
      // absent even with the compressed stroke.
      EXPECT_EQ(s.has_rgba(), compressed && (type == SolidColored || type == Eraser));
      EXPECT_EQ(s.x_deltas_size(), points ? 20 : 0);
      EXPECT_EQ(s.y_deltas_size(), points ? 20 : 0);
      EXPECT_EQ(s.time_deltas_ms_size(), points ? 20 : 0);
      // Without points there is no start time either, so its presence follows the points flag.
      EXPECT_EQ(s.has_start_time_ms(), points);
      EXPECT_EQ(b.has_uncompressed_element(), uncompressed);
      if (uncompressed) {
        EXPECT_EQ(b.uncompressed_element().stroke().outline_size(), 3);
        EXPECT_EQ(b.uncompressed_element().stroke().outline(2).x(), 5.0f);
        EXPECT_TRUE(b.uncompressed_element().stroke().has_rgba());
      }
    }
  }
}

TEST(SerializeTest, Colours) {
  auto line = std::make_unique<ProcessedLine>(kId);
  Mesh mesh = Ribbon(4);
  // Opaque red has full first and last channels and nothing between them, so RGBA and ABGR order
  // both give 0xFF0000FF.
  for (vertex& v : mesh.verts) v.color = glm::vec4(1, 0, 0, 1);
  line->AddLod(mesh, SolidColored, 1.0f);
  line->outline = {{0, 0}, {1, 0}, {0, 1}};
  SerializedElement serialized = Element(Flags(true, true, false));
  Serialize(&serialized, *line);
  EXPECT_EQ(serialized.bundle->element().stroke().rgba(), 0xFF0000FFu);
  EXPECT_EQ(serialized.bundle->uncompressed_element().stroke().rgba(), 0xFF0000FFu);

  // The outline colour is straight alpha: premultiplied (0.5, 0.25, 0, 0.5) gives
  // (1, 0.5, 0, 0.5).
  line->meshes[0]->color = glm::vec4(0.5f, 0.25f, 0.0f, 0.5f);
  // Serialize reads the colour from the mesh on each call and starts a new bundle, so the same
  // objects can be reused after changing the mesh. The channels become 1, 0.5, 0 and 0.5; half of
  // 255 is 127.5, which is cut to 0x7F.
  Serialize(&serialized, *line);
  EXPECT_EQ(serialized.bundle->uncompressed_element().stroke().rgba(), 0xFF7F007Fu);

  // Transparent colours (premultiplied or not) and NaN channels write colour 0.
  for (const glm::vec4& c : {glm::vec4(0, 0, 0, 0), glm::vec4(0.5f, 0.2f, 0.1f, 0.0f),
                             glm::vec4(0.5f, 0.2f, 0.1f, -0.0f),
                             glm::vec4(0.5f, 0.2f, 0.1f, std::nanf(""))}) {
    // Negative zero compares equal to zero and a NaN alpha fails every comparison, so both take
    // the same early exit in OutlineColor as a plain zero.
    line->meshes[0]->color = c;
    Serialize(&serialized, *line);
    EXPECT_EQ(serialized.bundle->uncompressed_element().stroke().rgba(), 0u);
  }
  // With a valid alpha only the NaN channel is replaced: red becomes 00, green 7F, blue 00 and
  // alpha FF.
  line->meshes[0]->color = glm::vec4(std::nanf(""), 0.5f, 0.0f, 1.0f);
  Serialize(&serialized, *line);
  EXPECT_EQ(serialized.bundle->uncompressed_element().stroke().rgba(), 0x007F00FFu);
}

// The outline flag alone is enough for a bundle to be made, but with no points to write the
// uncompressed element must not be created.
TEST(SerializeTest, EmptyOutlineWritesNoUncompressedElement) {
  std::unique_ptr<ProcessedLine> line = Line(SolidColored);
  line->outline.clear();
  SerializedElement serialized = Element(Flags(false, true, false));
  Serialize(&serialized, *line);
  ASSERT_NE(serialized.bundle, nullptr);
  EXPECT_FALSE(serialized.bundle->has_uncompressed_element());
}

TEST(SerializeTest, AttributesWriter) {
  proto::ElementAttributes message;
  // Neighbouring values differ, so swapping two adjacent fields would show. The presence checks
  // cover the false ones, which could otherwise pass for unset.
  util::WriteToProto(&message, ElementAttributes{true, false, true, false});
  EXPECT_TRUE(message.has_selectable() && message.has_erasable() && message.has_pushable_a() &&
              message.has_pushable_b());
  EXPECT_TRUE(message.selectable());
  EXPECT_FALSE(message.erasable());
  EXPECT_TRUE(message.pushable_a());
  EXPECT_FALSE(message.pushable_b());
}

// A level whose mesh cannot be stored is left out; the others still load.
TEST(SerializeTest, LevelThatCannotBeStoredIsDropped) {
  auto line = std::make_unique<ProcessedLine>(kId);
  // Each ribbon step gives two vertices, so 14001 steps are just two vertices over the limit.
  line->AddLod(Ribbon(14001), SolidColored, 0.5f);  // 28002 vertices: over the limit
  line->AddLod(Ribbon(40), SolidColored, 1.0f);
  SerializedElement serialized = Element(Flags(true, false, false));
  LogCapture log;
  Serialize(&serialized, *line);
  // The exact list shows that only the large level failed: one message from the writer, one from
  // the loop that skips it.
  EXPECT_THAT(log.Messages(orel::base::kError),
              ElementsAre("Mesh of 28002 vertices is over the stored limit of 28000",
                          "could not read mesh"));
  const proto::Stroke& s = serialized.bundle->element().stroke();
  ASSERT_EQ(s.lods_size(), 1);
  // Entry 0 of the message is the line's second level; the coverage moved along with its mesh, not
  // with the old index.
  EXPECT_EQ(s.lods(0).max_coverage_percentage(), 1.0f);
  EXPECT_TRUE(s.has_shader_type());

  ElementBundle bundle;
  // Reading the bundle back shows that a stroke missing one of its levels is still a loadable one.
  ASSERT_TRUE(ElementBundle::ReadFromProto(*serialized.bundle, &bundle));
  Stroke stroke;
  ASSERT_TRUE(Stroke::ReadFromProto(bundle, &stroke));
  std::unique_ptr<ProcessedLine> back;
  ASSERT_TRUE(ProcessedLine::FromStroke(kId, stroke, ElementAttributes(), &back));
  ASSERT_EQ(back->meshes.size(), 1u);
  EXPECT_EQ(back->meshes[0]->verts.size(), 80u);
}

// The only level is too large, so the shader type written before the loop has to be taken back as
// well. The points flag is set too, to show that the loss of the meshes leaves the rest of the
// bundle in place.
TEST(SerializeTest, NoStorableLevelDropsTheCompressedStroke) {
  auto line = std::make_unique<ProcessedLine>(kId);
  line->AddLod(Ribbon(14001), SolidColored, 1.0f);
  line->input_points.AddInputSample({1, 2}, 0);
  SerializedElement serialized = Element(Flags(true, false, true));
  LogCapture log;
  Serialize(&serialized, *line);
  EXPECT_THAT(log.Messages(orel::base::kError),
              ElementsAre("Mesh of 28002 vertices is over the stored limit of 28000",
                          "could not read mesh",
                          "no level of detail could be stored; the stroke is sent without "
                          "meshes"));
  ASSERT_NE(serialized.bundle, nullptr);
  const proto::Stroke& s = serialized.bundle->element().stroke();
  EXPECT_EQ(s.lods_size(), 0);
  EXPECT_FALSE(s.has_shader_type());
  EXPECT_FALSE(s.has_rgba());
  EXPECT_EQ(s.x_deltas_size(), 1);  // the other parts are still there
}

TEST(SerializeDeathTest, BrokenInvariantsAreFatal) {
  ProcessedLine empty(kId);
  // A flag has to be set here: without one, Serialize returns before it looks at the levels.
  SerializedElement serialized = Element(Flags(false, false, true));
  EXPECT_EXPECT_FAILS(Serialize(&serialized, empty), "!processed_line.meshes.empty()");

  auto no_shader = std::make_unique<ProcessedLine>(kId);
  // AddLod takes a mesh without a shader; the type is checked only when the compressed stroke is
  // written.
  no_shader->AddLod(Ribbon(4), NoShader, 1.0f);
  SerializedElement compressed = Element(Flags(true, false, false));
  EXPECT_FATAL(Serialize(&compressed, *no_shader),
               testing::Literal("Expected a shader to be set. Got NoShader. in "
                                "SerializeShaderTypeToStroke"));
  // Changed in place on the packed mesh. The value 7 lies above Textured, so it fails the range
  // test and not the NoShader test.
  no_shader->meshes[0]->type = static_cast<ShaderType>(7);
  EXPECT_FATAL(Serialize(&compressed, *no_shader),
               testing::Literal("Unknown shader type: 7 in SerializeShaderTypeToStroke"));

  // Without the compressed stroke the shader type is not needed.
  no_shader->meshes[0]->type = NoShader;
  // With flag_1 unset, WriteCompressedStroke is not called, and with it the type check is skipped.
  SerializedElement points = Element(Flags(false, true, true));
  Serialize(&points, *no_shader);
  ASSERT_NE(points.bundle, nullptr);
  EXPECT_FALSE(points.bundle->element().stroke().has_shader_type());
}

// The inverse of util::WriteToProto for attributes; the order must follow the fields of
// ElementAttributes.
ElementAttributes AttributesOf(const proto::ElementAttributes& a) {
  return ElementAttributes{a.selectable(), a.erasable(), a.pushable_a(), a.pushable_b()};
}

// Processed line -> bundle -> bytes -> bundle -> stroke -> processed line.
TEST(SerializeTest, RoundTripThroughTheStoredForm) {
  for (ShaderType type : {VertexColored, SolidColored, Eraser, Textured}) {
    SCOPED_TRACE(type);
    auto line = std::make_unique<ProcessedLine>(kId);
    // Three different sizes, 40, 120 and 300 vertices, so that levels coming back in another order
    // would fail the size checks.
    Mesh level0 = Ribbon(20), level1 = Ribbon(60), level2 = Ribbon(150);
    if (type == Textured) {
      for (Mesh* m : {&level0, &level1, &level2}) {
        // The texture has to be on the source mesh before AddLod, which packs a copy of it.
        m->texture = std::make_unique<TextureInfo>();
        m->texture->uri = "sketchy://paper";
      }
    }
    line->AddLod(level0, type, 0.25f);
    line->AddLod(level1, type, 0.5f);
    line->AddLod(level2, type, 1.0f);
    for (int i = 0; i < 30; ++i) {
      // Steps of 9.7 units and 8.3 ms are not whole numbers, so the rounding of points and times
      // is really exercised.
      line->input_points.AddInputSample({100.0f + 9.7f * i, 45.0f + 1.3f * i}, 1.25 + 0.0083 * i);
    }
    line->input_points.Transform(glm::inverse(line->meshes[0]->object_matrix));
    line->attributes = ElementAttributes{true, false, false, true};
    SerializedElement serialized = Element(Flags(true, true, true));
    Serialize(&serialized, *line);
    ASSERT_NE(serialized.bundle, nullptr);

    proto::ElementBundle wire;
    // Goes through bytes, so the reading side gets only what the encoding carries and shares no
    // message with the writer.
    ASSERT_TRUE(wire.ParseFromString(serialized.bundle->SerializeAsString()));
    ElementBundle bundle;
    ASSERT_TRUE(ElementBundle::ReadFromProto(wire, &bundle));
    Stroke stroke;
    ASSERT_TRUE(Stroke::ReadFromProto(bundle, &stroke));
    EXPECT_EQ(stroke.uuid, "e1-f2");
    std::unique_ptr<ProcessedLine> back;
    // FromStroke takes the attributes from its caller, so they are read out of the bundle first.
    ASSERT_TRUE(ProcessedLine::FromStroke(kId, stroke,
                                          AttributesOf(bundle.element().attributes()), &back));
    EXPECT_EQ(back->attributes, line->attributes);
    EXPECT_EQ(back->maxCoveragePercentages, line->maxCoveragePercentages);
    ASSERT_EQ(back->meshes.size(), 3u);
    // Two packing steps and the blob's grid step, in world units of a 300-wide stroke.
    const float max_coordinate = type == VertexColored ? 2047.0f : 4095.0f;
    // Two grid steps of the 300-wide stroke: 600 / 4095 is about 0.15 units, and 600 / 2047 about
    // 0.29 for the coarser vertex-coloured grid.
    const float tolerance = 2.0f * 300.0f / max_coordinate;
    for (size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(back->meshes[i]->verts.size(), line->meshes[i]->verts.size());
      EXPECT_EQ(back->meshes[i]->idx.size(), line->meshes[i]->idx.size());
      const std::vector<glm::vec2> original = testing::WorldPositions(*line->meshes[i]);
      const std::vector<glm::vec2> read = testing::WorldPositions(*back->meshes[i]);
      std::string why;
      // Checked in both directions: the first alone would still pass if some original position had
      // no counterpart among those read.
      EXPECT_TRUE(testing::EveryPositionNear(read, original, tolerance, &why)) << why;
      EXPECT_TRUE(testing::EveryPositionNear(original, read, tolerance, &why)) << why;
      if (type == SolidColored || type == Eraser) {
        for (int k = 0; k < 4; ++k) {
          // Colours are stored with 8 bits per channel, so one step of 1/255 may be lost.
          EXPECT_NEAR(back->meshes[i]->color[k], line->meshes[i]->color[k], 1.0f / 255.0f);
        }
      }
      if (type == Textured) {
        ASSERT_NE(back->meshes[i]->texture, nullptr);
        EXPECT_EQ(back->meshes[i]->texture->uri, "sketchy://paper");
      }
    }
    // Points: whole packed units and whole milliseconds.
    const InputPoints& p = line->input_points;
    ASSERT_EQ(back->input_points.points.size(), p.points.size());
    for (size_t i = 0; i < p.points.size(); ++i) {
      // Both sides are in the packed space of the first level, where rounding to whole units moves
      // a coordinate by at most half a unit.
      EXPECT_NEAR(back->input_points.points[i].x, p.points[i].x, 0.5f) << i;
      EXPECT_NEAR(back->input_points.points[i].y, p.points[i].y, 0.5f) << i;
      // Half a millisecond in seconds, with 1e-9 added for floating-point error at the boundary.
      EXPECT_NEAR(back->input_points.times[i], p.times[i], 0.0005 + 1e-9) << i;
    }
  }
}

}  // namespace
}  // namespace corvane
