// A finished stroke of 1,000 input points with three levels of detail: serialized into
// its element bundle (every part), and read back from the bundle's bytes through the
// bundle, stroke and processed line readers. Counters give the bundle size and the
// bytes per stored input point.

#include <cmath>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/geometry/mesh/mesh.h"
#include "engine/scene/data/common/input_points.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/data/common/stroke.h"
#include "engine/scene/types/element_bundle.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace {

// Builds one synthetic stroke and times writing it, reading it back, and the compressed input
// points alone. Line makes the stroke from three Ribbon meshes and a set of samples along the same
// sine path. SerializedBytes turns it into the bytes that the read benchmark parses, so that
// preparation stays outside the timed loop. Point count and mesh sizes all derive from this
// constant: the levels have 250, 500 and 1,000 cross sections.
constexpr int kPoints = 1000;

// The ribbon an extruded stroke makes along the pen path, `steps` cross sections.
Mesh Ribbon(int steps) {
  Mesh mesh;
  for (int i = 0; i < steps; ++i) {
    // Runs from 0 to 1 inclusive. `steps` must be at least 2, since 1 would divide zero by zero.
    const float t = static_cast<float>(i) / static_cast<float>(steps - 1);
    const float x = 50.0f + 900.0f * t;
    const float y = 400.0f + 250.0f * std::sin(t * 9.0f);
    // Each cross section adds two vertices, 6 units either side of the path, so section i owns
    // vertices 2i and 2i + 1. The index loop below relies on this order.
    for (int side = 0; side < 2; ++side) {
      vertex v(x, y + (side == 0 ? -6.0f : 6.0f));
      v.color = glm::vec4(0.9f * t, 0.2f, 1.0f - t, 1.0f);
      mesh.verts.push_back(v);
    }
  }
  for (int i = 0; i + 1 < steps; ++i) {
    // Indices are 16 bits wide, which limits a ribbon to 32,768 sections; the largest one here
    // ends at vertex 1,999.
    const uint16_t a = static_cast<uint16_t>(2 * i);
    // Two triangles with the same winding join section i to the next. For i = 3 they are 6, 7, 8
    // and 7, 9, 8.
    for (int k : {0, 1, 2, 1, 3, 2}) mesh.idx.push_back(static_cast<uint16_t>(a + k));
  }
  return mesh;
}

std::unique_ptr<ProcessedLine> Line(ShaderType type) {
  auto line = std::make_unique<ProcessedLine>(ElementId(ElementId::kPoly, 1));
  line->AddLod(Ribbon(kPoints / 4), type, 0.25f);
  line->AddLod(Ribbon(kPoints / 2), type, 0.5f);
  line->AddLod(Ribbon(kPoints), type, 1.0f);
  for (int i = 0; i < kPoints; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(kPoints - 1);
    // Samples follow the centre of the ribbon and are 0.004 apart in time, from 12.5 to 16.496.
    line->input_points.AddInputSample({50.0f + 900.0f * t, 400.0f + 250.0f * std::sin(t * 9.0f)},
                                      12.5 + 0.004 * i);
  }
  // The samples were added in the coordinates the ribbons were built in; the inverse matrix takes
  // them into the first mesh's object space. This has to follow AddLod, because it reads
  // meshes[0].
  line->input_points.Transform(glm::inverse(line->meshes[0]->object_matrix));
  return line;
}

CallbackFlags AllParts() {
  CallbackFlags flags;
  flags.any = flags.flag_1 = flags.flag_2 = flags.flag_3 = true;
  return flags;
}

std::string SerializedBytes(const ProcessedLine& line) {
  SerializedElement serialized("a0b1c2", line.id, SourceDetails::FromHost(1), AllParts());
  Serialize(&serialized, line);
  return serialized.bundle->SerializeAsString();
}

void BM_SerializeStroke(benchmark::State& state) {
  const std::unique_ptr<ProcessedLine> line = Line(static_cast<ShaderType>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    // A new target per iteration means Serialize never writes into a bundle that is already
    // filled; constructing it is part of the measured time.
    SerializedElement serialized("a0b1c2", line->id, SourceDetails::FromHost(1), AllParts());
    Serialize(&serialized, *line);
    bytes = serialized.bundle->ByteSizeLong();
    benchmark::DoNotOptimize(serialized.bundle.get());
  }
  state.counters["bundle_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SerializeStroke)->Arg(VertexColored)->Arg(SolidColored)->Unit(benchmark::kMicrosecond);

void BM_ReadStroke(benchmark::State& state) {
  const std::string bytes = SerializedBytes(*Line(static_cast<ShaderType>(state.range(0))));
  for (auto _ : state) {
    proto::ElementBundle message;
    ElementBundle bundle;
    Stroke stroke;
    std::unique_ptr<ProcessedLine> line;
    // Each reader takes the output of the one before it, and && stops at the first failure, so no
    // later step runs on a value that did not load.
    const bool ok = message.ParseFromString(bytes) &&
                    ElementBundle::ReadFromProto(message, &bundle) &&
                    Stroke::ReadFromProto(bundle, &stroke) &&
                    ProcessedLine::FromStroke(ElementId(ElementId::kPoly, 1), stroke,
                                              ElementAttributes(), &line);
    if (!ok) state.SkipWithError("stroke did not load");
    benchmark::DoNotOptimize(line.get());
  }
  state.counters["bundle_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadStroke)->Arg(VertexColored)->Arg(SolidColored)->Unit(benchmark::kMicrosecond);

void BM_InputPointsOnly(benchmark::State& state) {
  const std::unique_ptr<ProcessedLine> line = Line(SolidColored);
  size_t bytes = 0;
  for (auto _ : state) {
    proto::Stroke stroke;
    InputPoints::WriteCompressed(&stroke, line->input_points);
    InputPoints back;
    if (!InputPoints::ReadCompressed(stroke, &back)) state.SkipWithError("points did not load");
    bytes = stroke.ByteSizeLong();
    benchmark::DoNotOptimize(back.points.data());
  }
  // Divides the size of the whole stroke message, field overhead included, by the point count:
  // 5,200 bytes would give 5.2.
  state.counters["bytes_per_point"] = static_cast<double>(bytes) / kPoints;
}
BENCHMARK(BM_InputPointsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
