#include "engine/scene/data/common/processed_line.h"

#include <utility>

#include "engine/scene/data/common/openctm_serializer.h"
#include "engine/util/dbg/log.h"
#include "engine/util/stringprintf.h"

namespace corvane {

ProcessedLine::ProcessedLine(ElementId id) : id(id) {}

void ProcessedLine::AddLod(const Mesh& mesh, ShaderType shader_type, float coverage) {
  auto optimized = std::make_unique<OptimizedMesh>(shader_type, mesh);
  bool largest = maxCoveragePercentages.empty();
  if (!largest) {
    float max_coverage = maxCoveragePercentages.front();
    for (float c : maxCoveragePercentages) {
      if (c > max_coverage) max_coverage = c;
    }
    largest = coverage > max_coverage;
  }
  if (largest) transform = optimized->object_matrix;
  meshes.push_back(std::move(optimized));
  maxCoveragePercentages.push_back(coverage);
}

bool ProcessedLine::FromStroke(ElementId id, const Stroke& stroke,
                               const ElementAttributes& attributes,
                               std::unique_ptr<ProcessedLine>* out) {
  *out = std::make_unique<ProcessedLine>(id);
  ProcessedLine* line = out->get();
  line->attributes = attributes;
  for (unsigned i = 0; i < stroke.NumLods(); ++i) {
    Mesh mesh;
    std::unique_ptr<IMeshReader> reader = CreateMeshReader();
    float coverage = 0;
    if (!stroke.GetMesh(reader.get(), i, &mesh) || !stroke.GetCoverage(i, &coverage)) {
      SLOG(kLogError, "couldn't deserialize mesh %s", StringPrintf("%u", i).c_str());
      out->reset();
      return false;
    }
    line->AddLod(mesh, stroke.shader_type, coverage);
  }
  if (!InputPoints::ReadCompressed(stroke.stroke, &line->input_points)) {
    SLOG(kLogError, "couldn't deserialize input points");
    line->input_points.Clear();
  }
  return true;
}

std::unique_ptr<IMeshReader> CreateMeshReader() { return std::make_unique<OpenCtmReader>(); }

std::unique_ptr<IMeshWriter> CreateMeshWriter(const OptimizedMesh& mesh) {
  return std::make_unique<OpenCtmWriter>(mesh.verts.GetFormat());
}

}  // namespace corvane

