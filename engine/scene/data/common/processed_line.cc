#include "engine/scene/data/common/processed_line.h"

#include <utility>

#include "engine/scene/data/common/openctm_serializer.h"
#include "engine/util/dbg/log.h"
#include "engine/util/security.h"
#include "engine/util/stringprintf.h"

namespace corvane {

ProcessedLine::ProcessedLine(ElementId id) : id(id) {}

namespace {

// The inverse of the packing that OptimizedMesh(shader_type, mesh) gives the mesh, computed
// as it does, so that the mesh's matrix times this is its object matrix exactly.
glm::mat4 UnpackingOf(const Mesh& mesh, ShaderType shader_type) {
  return glm::inverse(ComputePackingTransform(rect::CreateBoundingRect(mesh.verts),
                                              VertFormatForShaderType(shader_type)));
}

void AppendLod(std::unique_ptr<OptimizedMesh> optimized, const glm::mat4& unpacking,
               float coverage, ProcessedLine* line) {
  bool largest = line->maxCoveragePercentages.empty();
  if (!largest) {
    float max_coverage = line->maxCoveragePercentages.front();
    for (float c : line->maxCoveragePercentages) {
      if (c > max_coverage) max_coverage = c;
    }
    largest = coverage > max_coverage;
  }
  if (largest) {
    line->transform = optimized->object_matrix;
    line->unpacking = unpacking;
  }
  line->meshes.push_back(std::move(optimized));
  line->maxCoveragePercentages.push_back(coverage);
}

}  // namespace

void ProcessedLine::AddLod(const Mesh& mesh, ShaderType shader_type, float coverage) {
  const glm::mat4 unpacking = UnpackingOf(mesh, shader_type);
  AppendLod(std::make_unique<OptimizedMesh>(shader_type, mesh), unpacking, coverage, this);
}

void ProcessedLine::AddLod(Mesh&& mesh, ShaderType shader_type, float coverage) {
  // Taken before the mesh's index list is: the bounds need only its vertices.
  const glm::mat4 unpacking = UnpackingOf(mesh, shader_type);
  AppendLod(std::make_unique<OptimizedMesh>(shader_type, std::move(mesh)), unpacking, coverage,
            this);
}

bool ProcessedLine::FromStroke(ElementId id, const Stroke& stroke,
                               const ElementAttributes& attributes,
                               std::unique_ptr<ProcessedLine>* out) {
  return FromStrokeMessage(id, stroke.stroke, stroke.shader_type, stroke.transform, attributes,
                           out);
}

bool ProcessedLine::FromStrokeMessage(ElementId id, const proto::Stroke& stroke,
                                      ShaderType shader_type, const glm::mat4& transform,
                                      const ElementAttributes& attributes,
                                      std::unique_ptr<ProcessedLine>* out) {
  *out = std::make_unique<ProcessedLine>(id);
  ProcessedLine* line = out->get();
  line->attributes = attributes;
  const int lods = stroke.lods_size();
  line->meshes.reserve(static_cast<size_t>(lods));
  line->maxCoveragePercentages.reserve(static_cast<size_t>(lods));
  for (int i = 0; i < lods; ++i) {
    // As Stroke::GetMesh and Stroke::GetCoverage.
    const proto::LOD& lod = stroke.lods(i);
    OpenCtmReader reader;
    std::unique_ptr<OptimizedMesh> optimized;
    float coverage = lod.max_coverage_percentage();
    // Read unplaced: the level's matrix is then the packing of its decoded bounds undone,
    // which the stored transform is applied to. The scene reads every later stored
    // transform with the same product, so that it places the level as this load does.
    if (!reader.ReadOptimized(lod, shader_type, stroke.rgba(), glm::mat4(1.0f), &optimized) ||
        !util::BoundsCheckLowerExclusive(coverage, 0, 1)) {
      SLOG(kLogError, "couldn't deserialize mesh %s", StringPrintf("%u", static_cast<unsigned>(i)).c_str());
      out->reset();
      return false;
    }
    const glm::mat4 unpacking = optimized->object_matrix;
    optimized->object_matrix = transform * unpacking;
    AppendLod(std::move(optimized), unpacking, coverage, line);
  }
  line->reads_stored = true;
  line->stored_unpacking = line->unpacking;
  line->own_frame = line->unpacking;
  if (!InputPoints::ReadCompressed(stroke, &line->input_points)) {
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

