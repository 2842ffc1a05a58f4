/*
 * Turns a processed line into the bundle that is handed to the source which added it. Serialize
 * builds a stroke, wraps it in an element and puts that into the bundle together with the
 * transform; the callback flags decide whether input points, compressed meshes and the plain
 * outline are included. Transform, shader type and colours are taken from the first level of
 * detail, so a line needs at least one level as soon as a flag is set.
 */
#include "engine/scene/data/common/serialized_element.h"

#include <cmath>
#include <utility>

#include "engine/colors/colors.h"
#include "engine/scene/data/common/input_points.h"
#include "engine/scene/data/common/stroke.h"
#include "engine/scene/types/element_bundle.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"
#include "engine/util/proto/serialize.h"

namespace corvane {
namespace {

// Checks the type before the cast, which would carry any number into the message. The range test
// relies on NoShader being the lowest and Textured the highest value.
ShaderType SerializeShaderTypeToStroke(const OptimizedMesh& mesh, proto::Stroke* stroke) {
  const ShaderType type = mesh.type;
  if (type == NoShader) CV_RUNTIME_ERROR("Expected a shader to be set. Got NoShader.");
  if (type > Textured || type < NoShader) {
    CV_RUNTIME_ERROR("Unknown shader type: %d", static_cast<int>(type));
  }
  stroke->set_shader_type(static_cast<proto::Stroke::ShaderType>(type));
  return type;
}

// Shader type, colour and one level per mesh that could be stored. When none could,
// the compressed form is left out altogether: a stroke without levels does not load.
void WriteCompressedStroke(const ProcessedLine& line, proto::Stroke* stroke) {
  // Serialize has already checked that there is a level. The type and colour of this one stand for
  // the whole stroke.
  const OptimizedMesh& first = *line.meshes.front();
  const ShaderType type = SerializeShaderTypeToStroke(first, stroke);
  if (type == SolidColored || type == Eraser) stroke->set_rgba(Vec4ToUintABGR(first.color));
  for (size_t i = 0; i < line.meshes.size(); ++i) {
    // Filled on the side and moved in only on success, so a failed level leaves no empty entry.
    // Stored indices may therefore differ from mesh indices, but each coverage stays with its
    // mesh.
    proto::LOD lod;
    lod.set_max_coverage_percentage(line.maxCoveragePercentages[i]);
    std::unique_ptr<IMeshWriter> writer = CreateMeshWriter(*line.meshes[i]);
    if (!writer->MeshToLod(*line.meshes[i], &lod) || !lod.has_ctm_blob()) {
      SLOG(kLogError, "could not read mesh");
      continue;
    }
    *stroke->add_lods() = std::move(lod);
  }
  if (stroke->lods_size() == 0) {
    SLOG(kLogError, "no level of detail could be stored; the stroke is sent without meshes");
    stroke->clear_shader_type();
    stroke->clear_rgba();
  }
}

// Straight-alpha RGBA; a transparent colour (and any NaN channel) gives 0.
uint32_t OutlineColor(const glm::vec4& premultiplied) {
  // Written as a negated comparison so that a NaN alpha also ends here, along with zero and
  // negative ones; the division by alpha below then has a positive divisor.
  if (!(premultiplied.a > 0.0f)) return 0;
  glm::vec4 c = RGBPremultipliedtoRGB(premultiplied);
  for (int i = 0; i < 4; ++i) {
    if (std::isnan(c[i])) c[i] = 0.0f;
  }
  return Vec4ToUintRGBA(c);
}

}  // namespace

SerializedElement::SerializedElement(std::string uuid, ElementId id, SourceDetails source,
                                     CallbackFlags flags)
    : uuid(std::move(uuid)), id(id), source(source), flags(flags) {}

void Serialize(SerializedElement* serialized, const ProcessedLine& processed_line) {
  if (!serialized->flags.any) {
    // Drops a bundle left by an earlier call.
    serialized->bundle.reset();
    return;
  }
  serialized->bundle = std::make_unique<proto::ElementBundle>();
  proto::AffineTransform transform;
  proto::Element element;
  // Comes after the early return, so an empty line is fatal only when some flag is set.
  CV_EXPECT(!processed_line.meshes.empty());

  // Not necessarily the level behind processed_line.transform, which follows the largest coverage.
  const OptimizedMesh& first = *processed_line.meshes.front();
  util::WriteToProto(&transform, first.object_matrix);
  Stroke stroke(serialized->uuid, first.type, first.object_matrix);
  if (serialized->flags.flag_3) {
    InputPoints::WriteCompressed(&stroke.stroke, processed_line.input_points);
  }
  if (serialized->flags.flag_1) WriteCompressedStroke(processed_line, &stroke.stroke);
  // The optional parts must be in the stroke by now, since the element is written from it here.
  Stroke::WriteToProto(&element, stroke);
  util::WriteToProto(element.mutable_attributes(), processed_line.attributes);
  ElementBundle::WriteToProto(serialized->bundle.get(), serialized->uuid, element, transform);

  // Tested before mutable_uncompressed_element(), which would create the message even for an empty
  // outline.
  if (serialized->flags.flag_2 && !processed_line.outline.empty()) {
    proto::UncompressedStroke* outline =
        serialized->bundle->mutable_uncompressed_element()->mutable_stroke();
    outline->mutable_outline()->Reserve(static_cast<int>(processed_line.outline.size()));
    for (const glm::vec2& p : processed_line.outline) {
      proto::Point* point = outline->add_outline();
      point->set_x(p.x);
      point->set_y(p.y);
    }
    outline->set_rgba(OutlineColor(first.color));
  }
}

namespace util {

void WriteToProto(proto::ElementAttributes* proto, const ElementAttributes& attributes) {
  SLOG(kLogInfo, "Writing attributes selectable:%d erasable:%d", attributes.selectable ? 1 : 0,
       attributes.erasable ? 1 : 0);
  // Each field is set even when false, so a reader can tell a stored false from an absent field.
  proto->set_selectable(attributes.selectable);
  proto->set_erasable(attributes.erasable);
  proto->set_pushable_a(attributes.pushable_a);
  proto->set_pushable_b(attributes.pushable_b);
}

}  // namespace util
}  // namespace corvane
