/*
 * Checks how a line collects its levels of detail and how it is built from a stored stroke. Levels
 * are added directly with AddLod, or written into a stroke message by StoredStroke and read back
 * through FromStroke, so the mesh writer and reader are checked against each other. The failure
 * tests spoil one part of such a stroke and then look at the return value, the output pointer and
 * the captured log. A log capture has to exist before the call whose messages it collects.
 */
#include "engine/scene/data/common/processed_line.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/data/common/element_data_test_util.h"
#include "engine/scene/data/common/openctm_serializer.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/log_capture.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;
using testing::LogCapture;
using testing::Ribbon;

const ElementId kId(ElementId::kPoly, 17);

TEST(ProcessedLineTest, NewLine) {
  ProcessedLine line(kId);
  EXPECT_EQ(line.id, kId);
  EXPECT_TRUE(line.meshes.empty());
  EXPECT_TRUE(line.maxCoveragePercentages.empty());
  EXPECT_TRUE(line.outline.empty());
  EXPECT_EQ(line.transform, glm::mat4(1.0f));
  // The values stand for selectable, erasable, pushable_a and pushable_b, in that order.
  EXPECT_EQ(line.attributes, (ElementAttributes{true, true, false, false}));
}

// The coverages 0.5, 1.0, 1.0 and 0.75 give a rise, a tie and a fall: the transform moves to level
// 1 and stays there.
TEST(ProcessedLineTest, TransformFollowsTheFirstLargestCoverage) {
  ProcessedLine line(kId);
  line.AddLod(Ribbon(4, 0, 0), SolidColored, 0.5f);
  EXPECT_EQ(line.transform, line.meshes[0]->object_matrix);
  line.AddLod(Ribbon(4, 500, 0), SolidColored, 1.0f);
  line.AddLod(Ribbon(4, 900, 0), SolidColored, 1.0f);  // a tie keeps the earlier level
  line.AddLod(Ribbon(4, 1300, 0), SolidColored, 0.75f);
  ASSERT_EQ(line.meshes.size(), 4u);
  EXPECT_THAT(line.maxCoveragePercentages, ElementsAre(0.5f, 1.0f, 1.0f, 0.75f));
  // The offsets 500 and 900 give the tied levels different matrices; if these were equal, the next
  // check could not tell which level had won.
  EXPECT_NE(line.meshes[1]->object_matrix, line.meshes[2]->object_matrix);
  EXPECT_EQ(line.transform, line.meshes[1]->object_matrix);
  EXPECT_EQ(line.meshes[3]->type, SolidColored);
}

TEST(ProcessedLineTest, WriterTakesTheCoordinateBitsOfTheFormat) {
  // A vertex-coloured mesh packs into 0..2047 and is written on a 2^-11 grid; the
  // others into 0..4095 on a 2^-12 grid. The largest packed coordinate reads back
  // within half a grid step either way.
  for (ShaderType type : {VertexColored, SolidColored, Textured}) {
    SCOPED_TRACE(type);
    OptimizedMesh mesh(type, Ribbon(8));
    proto::LOD lod;
    ASSERT_TRUE(CreateMeshWriter(mesh)->MeshToLod(mesh, &lod));
    Mesh read;
    ASSERT_TRUE(CreateMeshReader()->Read(lod, type, 0xFFFFFFFFu, &read));
    float max_x = 0;
    for (const vertex& v : read.verts) max_x = std::max(max_x, v.position.x);
    EXPECT_NEAR(max_x, type == VertexColored ? 2047.0f : 4095.0f, 0.5f);
  }
}

// A stored stroke of the given levels, written by the mesh writer.
Stroke StoredStroke(const std::vector<std::pair<Mesh, float>>& levels, ShaderType type) {
  Stroke stroke("a1", type, glm::mat4(1.0f));
  // The cast keeps the number, so ShaderType and the message's enum must agree on the value of
  // each type.
  stroke.stroke.set_shader_type(static_cast<proto::Stroke::ShaderType>(type));
  for (const auto& level : levels) {
    OptimizedMesh optimized(type, level.first);
    proto::LOD* lod = stroke.stroke.add_lods();
    lod->set_max_coverage_percentage(level.second);
    // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(CreateMeshWriter(optimized)->MeshToLod(optimized, lod));
  }
  return stroke;
}

TEST(ProcessedLineTest, FromStrokeKeepsLevelsInStoredOrder) {
  Stroke stroke = StoredStroke({{Ribbon(10), 0.5f}, {Ribbon(30), 1.0f}}, VertexColored);
  stroke.stroke.add_x_deltas(5);
  stroke.stroke.add_y_deltas(6);
  stroke.stroke.add_time_deltas_ms(0);
  stroke.stroke.set_start_time_ms(1500);
  const ElementAttributes attributes{false, true, true, false};
  std::unique_ptr<ProcessedLine> line;
  ASSERT_TRUE(ProcessedLine::FromStroke(kId, stroke, attributes, &line));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->id, kId);
  ASSERT_EQ(line->meshes.size(), 2u);
  // A ribbon of n steps has 2n vertices and 6(n - 1) indices, so the sizes 20 and 60 show that the
  // levels were not swapped.
  EXPECT_EQ(line->meshes[0]->verts.size(), 20u);
  EXPECT_EQ(line->meshes[1]->verts.size(), 60u);
  EXPECT_EQ(line->meshes[1]->idx.size(), 29u * 6u);
  EXPECT_EQ(line->meshes[0]->type, VertexColored);
  EXPECT_THAT(line->maxCoveragePercentages, ElementsAre(0.5f, 1.0f));
  EXPECT_EQ(line->transform, line->meshes[1]->object_matrix);
  EXPECT_EQ(line->attributes, attributes);
  // The first deltas are the first point itself, (5, 6), and its time is the start time plus the
  // first time delta: 1500 ms + 0 ms, read as 1.5 seconds.
  EXPECT_THAT(line->input_points.points, ElementsAre(glm::vec2(5, 6)));
  EXPECT_THAT(line->input_points.times, ElementsAre(1.5));
  EXPECT_TRUE(line->outline.empty());
}

TEST(ProcessedLineTest, FromStrokeFailsOnADamagedLevel) {
  Stroke stroke = StoredStroke({{Ribbon(10), 0.5f}, {Ribbon(30), 1.0f}}, SolidColored);
  std::string* blob = stroke.stroke.mutable_lods(1)->mutable_ctm_blob();
  // Half a blob does not decode. Level 0 stays intact, which shows that a single bad level loses
  // the whole line.
  blob->resize(blob->size() / 2);
  // Starts out non-null, so the check below proves that a failure clears the output.
  std::unique_ptr<ProcessedLine> line = std::make_unique<ProcessedLine>(kId);
  LogCapture log;
  EXPECT_FALSE(ProcessedLine::FromStroke(kId, stroke, ElementAttributes(), &line));
  EXPECT_EQ(line, nullptr);
  const std::vector<std::string> errors = log.Messages(orel::base::kError);
  // The decoder logs errors of its own first; only the closing one, which names the index of the
  // failed level, is compared by text.
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors.back(), "couldn't deserialize mesh 1");
}

TEST(ProcessedLineTest, FromStrokeFailsOnACoverageOutOfRange) {
  // The mesh is good here and only the coverage is wrong: 1.5 lies above the range (0, 1].
  Stroke stroke = StoredStroke({{Ribbon(10), 1.5f}}, SolidColored);
  std::unique_ptr<ProcessedLine> line;
  LogCapture log;
  EXPECT_FALSE(ProcessedLine::FromStroke(kId, stroke, ElementAttributes(), &line));
  EXPECT_EQ(line, nullptr);
  EXPECT_THAT(log.Messages(orel::base::kWarning), ElementsAre("1.50 not in (0, 1]"));
  EXPECT_THAT(log.Messages(orel::base::kError), ElementsAre("couldn't deserialize mesh 0"));
}

TEST(ProcessedLineTest, UndecodableInputPointsLeaveTheMeshes) {
  Stroke stroke = StoredStroke({{Ribbon(10), 1.0f}}, Eraser);
  // Three x, two y and three time deltas cannot be paired into points.
  for (int v : {1, 2, 3}) stroke.stroke.add_x_deltas(v);
  for (int v : {1, 2}) stroke.stroke.add_y_deltas(v);
  for (int v : {0, 1, 2}) stroke.stroke.add_time_deltas_ms(static_cast<uint32_t>(v));
  std::unique_ptr<ProcessedLine> line;
  LogCapture log;
  ASSERT_TRUE(ProcessedLine::FromStroke(kId, stroke, ElementAttributes(), &line));
  EXPECT_EQ(line->meshes.size(), 1u);
  EXPECT_TRUE(line->input_points.points.empty());
  EXPECT_TRUE(line->input_points.times.empty());
  EXPECT_THAT(log.Messages(orel::base::kError),
              ElementsAre("Could not decode midpoint data, num x points, num y points, and num "
                          "times should be equal, but found x=3, y=2, and t=3.",
                          "couldn't deserialize input points"));
}

}  // namespace
}  // namespace corvane
