/*
 * Checks a stroke message on the way in and serves its levels of detail afterwards. ReadFromProto
 * lets Check fill local values and fills the stroke only once everything has passed. GetMesh and
 * GetCoverage then read from the stored message; the mesh data itself is decoded by the reader at
 * each call.
 */
#include "engine/scene/data/common/stroke.h"

#include <utility>

#include "engine/util/dbg/log.h"
#include "engine/util/proto/serialize.h"
#include "engine/util/security.h"

namespace corvane {
namespace {

constexpr unsigned kMaxLods = 10;

bool ReadShaderType(const proto::Stroke& stroke, ShaderType* type) {
  if (!stroke.has_shader_type()) {
    SLOG(kLogError, "Expected a shader_type in proto -- not set. ");
    return false;
  }
  // The message's enum is matched by number against ShaderType. A set but zero type falls to the
  // default and is refused like an unknown one.
  const int value = static_cast<int>(stroke.shader_type());
  switch (value) {
    case VertexColored:
    case SolidColored:
    case Eraser:
    case Textured:
      *type = static_cast<ShaderType>(value);
      return true;
    default:
      SLOG(kLogError, "Unknown shader type: %d", value);
      return false;
  }
}

}  // namespace

Stroke::Stroke(std::string uuid, ShaderType shader_type, const glm::mat4& transform)
    : uuid(std::move(uuid)), transform(transform), shader_type(shader_type) {}

bool Stroke::Check(const proto::Element& element, const proto::AffineTransform& transform,
                   ShaderType* shader_type, glm::mat4* matrix) {
  if (!element.has_stroke()) {
    SLOG(kLogError, "bundle element does not have a stroke");
    return false;
  }
  const proto::Stroke& message = element.stroke();
  ShaderType type = NoShader;
  if (!ReadShaderType(message, &type)) {
    SLOG(kLogError, "could not deserialize shader type from stroke");
    return false;
  }
  const unsigned lods = static_cast<unsigned>(message.lods_size());
  // The lower end is excluded and the upper included: 1 and 10 levels pass, 0 and 11 do not.
  if (!util::BoundsCheckLowerExclusive(lods, 0u, kMaxLods)) {
    SLOG(kLogError, "stroke has unexpected number of LODs (%s)", StringPrintf("%u", lods).c_str());
    return false;
  }
  glm::mat4 m(1.0f);
  if (!util::ReadUsableTransform(transform, &m)) {
    SLOG(kLogError, "Transform from bundle cannot be read or is invalid.");
    return false;
  }
  // Only the presence of each blob is checked. Its content is first read in GetMesh, which can
  // therefore still fail for a stroke that passed here.
  for (const proto::LOD& lod : message.lods()) {
    if (!lod.has_ctm_blob()) {
      SLOG(kLogError, "stroke missing ctm_blob");
      return false;
    }
  }
  *shader_type = type;
  *matrix = m;
  return true;
}

bool Stroke::ReadFromProto(const ElementBundle& bundle, Stroke* out) {
  ShaderType type = NoShader;
  glm::mat4 matrix(1.0f);
  if (!Check(bundle.element(), bundle.transform(), &type, &matrix)) return false;
  out->uuid = bundle.uuid();
  out->stroke = bundle.element().stroke();
  out->transform = matrix;
  out->shader_type = type;
  return true;
}

void Stroke::WriteToProto(proto::Element* element, const Stroke& stroke) {
  // Without this, fields beside the stroke, such as attributes, would survive from the element's
  // earlier use.
  element->Clear();
  element->set_format_version(1);
  *element->mutable_stroke() = stroke.stroke;
}

unsigned Stroke::NumLods() const { return static_cast<unsigned>(stroke.lods_size()); }

bool Stroke::GetMesh(IMeshReader* reader, unsigned index, Mesh* mesh) const {
  *mesh = Mesh();
  // The mesh has been reset by now, so a refused index leaves it empty instead of showing the
  // previous level.
  if (index >= NumLods()) {
    SLOG(kLogError, "bad index to GetMesh");
    return false;
  }
  // Set before the read, because the reader is handed the mesh with its matrix in place.
  mesh->object_matrix = transform;
  return reader->Read(stroke.lods(static_cast<int>(index)), shader_type, stroke.rgba(), mesh);
}

bool Stroke::GetCoverage(unsigned index, float* coverage) const {
  if (index >= NumLods()) {
    SLOG(kLogError, "bad index to GetCoverage");
    return false;
  }
  const float c = stroke.lods(static_cast<int>(index)).max_coverage_percentage();
  // An unset percentage reads as 0 and is refused like a stored 0, and so is NaN; the output keeps
  // its value.
  if (!util::BoundsCheckLowerExclusive(c, 0, 1)) return false;
  *coverage = c;
  return true;
}

}  // namespace corvane
