/*
 * Tests reading, refusing, querying and writing strokes. Apart from the writing test, they start
 * from GoodBundle, change what the case is about, and pass the message through Read to get the
 * engine's bundle that Stroke takes. Failing cases check the exact log messages and also that the
 * output kept its earlier values. RecordingReader stands in for the mesh decoder, so no real mesh
 * data is needed.
 */
#include "engine/scene/data/common/stroke.h"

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

// Stroke accepts the result for 1 to 10 levels. Other counts are built just the same, which the
// refusal table uses for 0 and 11.
proto::ElementBundle GoodBundle(int lods) {
  proto::ElementBundle b;
  b.set_uuid("abc-123");
  proto::Stroke* stroke = b.mutable_element()->mutable_stroke();
  stroke->set_shader_type(proto::Stroke::SOLID_COLORED);
  stroke->set_rgba(0xFF00FF00u);
  for (int i = 0; i < lods; ++i) {
    proto::LOD* lod = stroke->add_lods();
    // Coverage rises evenly to 1: two levels get 0.5 and 1, so each value lies in the accepted
    // range.
    lod->set_max_coverage_percentage(static_cast<float>(i + 1) / static_cast<float>(lods));
    // Numbered blobs let a test tell which level it was given.
    lod->set_ctm_blob("blob" + std::to_string(i));
  }
  proto::AffineTransform* t = b.mutable_transform();
  // Only x is shifted and scaled. The y scale keeps its default, with which the matrix can still
  // be inverted.
  t->set_tx(10);
  t->set_scale_x(2);
  return b;
}

// The conversion has to succeed even for the bad strokes below, so that a refusal comes from
// Stroke and not from this earlier step. EXPECT is used because ASSERT needs a function that
// returns void.
ElementBundle Read(const proto::ElementBundle& message) {
  ElementBundle bundle;
  EXPECT_TRUE(ElementBundle::ReadFromProto(message, &bundle));
  return bundle;
}

TEST(StrokeTest, ReadsAGoodStroke) {
  // Both ends of the accepted number of levels.
  for (int lods : {1, 10}) {
    Stroke out;
    ASSERT_TRUE(Stroke::ReadFromProto(Read(GoodBundle(lods)), &out)) << lods;
    EXPECT_EQ(out.uuid, "abc-123");
    EXPECT_EQ(out.shader_type, SolidColored);
    EXPECT_EQ(out.NumLods(), static_cast<unsigned>(lods));
    EXPECT_EQ(out.stroke.rgba(), 0xFF00FF00u);
    // glm indexes the column first: [0][0] is the x scale and [3][0] the x translation.
    EXPECT_EQ(out.transform[0][0], 2.0f);
    EXPECT_EQ(out.transform[3][0], 10.0f);
  }
}

TEST(StrokeTest, RefusalTable) {
  // The messages are listed in the order they are logged: the helper that finds the problem speaks
  // first, then Check adds its own error.
  struct Case {
    const char* name;
    proto::ElementBundle message;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
  };
  std::vector<Case> cases;
  {
    proto::ElementBundle b = GoodBundle(1);
    b.mutable_element()->clear_stroke();
    // The element still has content, only of another kind, so the refusal is about the missing
    // stroke and not about an empty element.
    b.mutable_element()->mutable_path();
    cases.push_back({"a path", b, {}, {"bundle element does not have a stroke"}});
  }
  {
    proto::ElementBundle b = GoodBundle(1);
    b.mutable_element()->mutable_stroke()->clear_shader_type();
    cases.push_back({"no shader type", b, {},
                     {"Expected a shader_type in proto -- not set. ",
                      "could not deserialize shader type from stroke"}});
  }
  {
    proto::ElementBundle b = GoodBundle(1);
    b.mutable_element()->mutable_stroke()->set_shader_type(proto::Stroke::NO_SHADER);
    cases.push_back({"shader type 0", b, {},
                     {"Unknown shader type: 0", "could not deserialize shader type from stroke"}});
  }
  // The bounds check logs the range as a warning before Stroke logs the error, hence one message
  // of each severity.
  cases.push_back({"no LODs", GoodBundle(0), {"0 not in (0, 10]"},
                   {"stroke has unexpected number of LODs (0)"}});
  cases.push_back({"11 LODs", GoodBundle(11), {"11 not in (0, 10]"},
                   {"stroke has unexpected number of LODs (11)"}});
  {
    proto::ElementBundle b = GoodBundle(1);
    b.mutable_transform()->set_scale_x(0);
    cases.push_back({"zero scale", b, {},
                     {"Rejecting non-invertible transform matrix.",
                      "Transform from bundle cannot be read or is invalid."}});
  }
  {
    proto::ElementBundle b = GoodBundle(3);
    // The gap is in the middle, so checking just the first or the last level would miss it.
    b.mutable_element()->mutable_stroke()->mutable_lods(1)->clear_ctm_blob();
    cases.push_back({"middle LOD without blob", b, {}, {"stroke missing ctm_blob"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Converted before the log capture starts, so that only messages of Stroke are compared.
    const ElementBundle bundle = Read(c.message);
    // These values differ from those in the bundles, so a partial write on the failing path would
    // show up below.
    Stroke out("keep", Eraser, glm::mat4(3.0f));
    LogCapture log;
    EXPECT_FALSE(Stroke::ReadFromProto(bundle, &out));
    EXPECT_THAT(log.Messages(orel::base::kWarning), ElementsAreArray(c.warnings));
    EXPECT_THAT(log.Messages(orel::base::kError), ElementsAreArray(c.errors));
    EXPECT_EQ(out.uuid, "keep");
    EXPECT_EQ(out.shader_type, Eraser);
    EXPECT_EQ(out.transform, glm::mat4(3.0f));
    EXPECT_EQ(out.NumLods(), 0u);
  }
}

// Records what GetMesh hands to the reader.
class RecordingReader : public IMeshReader {
 public:
  bool Read(const proto::LOD& lod, ShaderType shader_type, uint32_t abgr_color,
            Mesh* mesh) override {
    blob = lod.ctm_blob();
    type = shader_type;
    color = abgr_color;
    // The matrix and the vertex count are taken during the call; they show the state in which
    // GetMesh hands over the mesh.
    matrix = mesh->object_matrix;
    verts_at_call = mesh->verts.size();
    return result;
  }
  bool result = true;
  std::string blob;
  ShaderType type = NoShader;
  uint32_t color = 0;
  glm::mat4 matrix{0.0f};
  // Differs from the expected 0, so a reader that was never called cannot pass for one that got an
  // empty mesh.
  size_t verts_at_call = 99;
};

TEST(StrokeTest, GetMeshHandsTheLevelToTheReader) {
  Stroke stroke;
  ASSERT_TRUE(Stroke::ReadFromProto(Read(GoodBundle(3)), &stroke));
  RecordingReader reader;
  Mesh mesh;
  // A leftover vertex that GetMesh has to drop before it calls the reader.
  mesh.verts.push_back(vertex(1, 1));
  EXPECT_TRUE(stroke.GetMesh(&reader, 2, &mesh));
  EXPECT_EQ(reader.blob, "blob2");
  EXPECT_EQ(reader.type, SolidColored);
  EXPECT_EQ(reader.color, 0xFF00FF00u);
  EXPECT_EQ(reader.matrix, stroke.transform);
  EXPECT_EQ(reader.verts_at_call, 0u);
  // The reader's answer is passed on as the result of GetMesh.
  reader.result = false;
  EXPECT_FALSE(stroke.GetMesh(&reader, 0, &mesh));

  // An index past the end is refused, the mesh reset.
  mesh.verts.push_back(vertex(1, 1));
  mesh.object_matrix = glm::mat4(2.0f);
  // If the blob is still empty at the end, the reader was not called for the refused index.
  reader.blob.clear();
  LogCapture log;
  EXPECT_FALSE(stroke.GetMesh(&reader, 3, &mesh));
  EXPECT_THAT(log.Messages(orel::base::kError), ElementsAre("bad index to GetMesh"));
  EXPECT_TRUE(mesh.verts.empty());
  EXPECT_EQ(mesh.object_matrix, glm::mat4(1.0f));
  EXPECT_TRUE(reader.blob.empty());
}

TEST(StrokeTest, CoverageTable) {
  const struct {
    bool present;
    float coverage;
    const char* warning;  // nullptr: accepted
  } kCases[] = {
      {true, 1.0f, nullptr},          {true, 0.25f, nullptr},
      {true, 0.0f, "0.00 not in (0, 1]"}, {true, -1.0f, "-1.00 not in (0, 1]"},
      {true, 1.5f, "1.50 not in (0, 1]"}, {false, 0.0f, "0.00 not in (0, 1]"},
      {true, std::numeric_limits<float>::quiet_NaN(), "nan not in (0, 1]"},
  };
  for (const auto& c : kCases) {
    proto::ElementBundle b = GoodBundle(1);
    proto::LOD* lod = b.mutable_element()->mutable_stroke()->mutable_lods(0);
    // GoodBundle(1) has set the coverage to 1, which would otherwise stay in the case without a
    // value.
    lod->clear_max_coverage_percentage();
    if (c.present) lod->set_max_coverage_percentage(c.coverage);
    Stroke stroke;
    // Coverage is not among the checks on reading, so a stroke with a bad one gets this far and is
    // refused only when asked for it.
    ASSERT_TRUE(Stroke::ReadFromProto(Read(b), &stroke));
    // A value outside the valid range, to see that a refusal does not write.
    float coverage = -7;
    LogCapture log;
    EXPECT_EQ(stroke.GetCoverage(0, &coverage), c.warning == nullptr) << c.coverage;
    if (c.warning == nullptr) {
      EXPECT_EQ(coverage, c.coverage);
      EXPECT_TRUE(log.Messages().empty());
    } else {
      EXPECT_EQ(coverage, -7.0f);
      EXPECT_THAT(log.Messages(orel::base::kWarning), ElementsAre(c.warning));
    }
  }
  Stroke stroke;
  ASSERT_TRUE(Stroke::ReadFromProto(Read(GoodBundle(2)), &stroke));
  float coverage = 0;
  LogCapture log;
  // With two levels the valid indexes are 0 and 1, so 2 is the first one past the end.
  EXPECT_FALSE(stroke.GetCoverage(2, &coverage));
  EXPECT_THAT(log.Messages(orel::base::kError), ElementsAre("bad index to GetCoverage"));
}

TEST(StrokeTest, WriteToProtoMakesAStrokeElement) {
  Stroke stroke("u", Textured, glm::mat4(1.0f));
  // The constructor fills only the member shader_type. The message has its own field, and
  // WriteToProto copies the message alone.
  stroke.stroke.set_shader_type(proto::Stroke::TEXTURED);
  stroke.stroke.add_lods()->set_ctm_blob("b");
  proto::Element element;
  // Earlier content of the element, which must be gone after the write.
  element.set_opaque_text("old");
  element.mutable_attributes()->set_selectable(false);
  Stroke::WriteToProto(&element, stroke);
  EXPECT_FALSE(element.has_opaque_text());
  EXPECT_FALSE(element.has_attributes());
  EXPECT_EQ(element.format_version(), 1u);
  // Comparing the serialized bytes covers the whole message without naming its fields.
  EXPECT_EQ(element.stroke().SerializeAsString(), stroke.stroke.SerializeAsString());
}

}  // namespace
}  // namespace corvane
