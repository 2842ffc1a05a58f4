/*
 * Feeds arbitrary bytes to the element readers and reports whether each one either refuses them or
 * yields data within its bounds. The bytes are parsed twice, independently: as an element bundle,
 * which Load takes through the bundle, stroke and line readers, and as a stroke message for the
 * compressed points reader. A line that loads is serialized and sent through Load again. A refusal
 * is a normal outcome; broken promises travel in one `ok` flag that is only ever lowered.
 */
#include "test_support/element_data_fuzz.h"

#include <cmath>
#include <memory>

#include "engine/scene/data/common/input_points.h"
#include "engine/scene/data/common/processed_line.h"
#include "engine/scene/data/common/serialized_element.h"
#include "engine/scene/data/common/stroke.h"
#include "engine/scene/types/element_bundle.h"
#include "engine/util/proto/serialize.h"
#include "proto/elements.pb.h"

namespace corvane {
namespace testing {
namespace {

// Points and times are parallel arrays, so their sizes must match. An empty pair passes.
bool PointsKeepPromises(const InputPoints& points) {
  if (points.points.size() != points.times.size() || points.points.size() > 99999) return false;
  for (double t : points.times) {
    if (!std::isfinite(t)) return false;
  }
  return true;
}

// The counts are compared first because the loop below indexes maxCoveragePercentages by mesh
// number.
bool LineKeepsPromises(const ProcessedLine& line, const Stroke& stroke) {
  if (line.meshes.size() != stroke.NumLods() || line.meshes.empty() || line.meshes.size() > 10 ||
      line.maxCoveragePercentages.size() != line.meshes.size()) {
    return false;
  }
  for (size_t i = 0; i < line.meshes.size(); ++i) {
    const float c = line.maxCoveragePercentages[i];
    // Written as a negated range so that NaN fails too; `c <= 0 || c > 1` would let it through.
    if (!(c > 0.0f && c <= 1.0f)) return false;
    const OptimizedMesh& mesh = *line.meshes[i];
    const size_t v = mesh.verts.size();
    if (mesh.type != stroke.shader_type || v < 1 || v > 28000) return false;
    // Three indices make a triangle: 6 pass, 7 leave a remainder of 1 and fail.
    if (mesh.idx.empty() || mesh.idx.size() % 3 != 0) return false;
    for (uint16_t index : mesh.idx) {
      if (index >= v) return false;
    }
  }
  return PointsKeepPromises(line.input_points);
}

// Bundle -> stroke -> line. True when the line loaded; `ok` false on a broken promise.
bool Load(const proto::ElementBundle& message, std::unique_ptr<ProcessedLine>* line,
          std::string* uuid, bool* ok) {
  // The two early returns for unreadable input leave `ok` alone, because refusing is allowed.
  ElementBundle bundle;
  if (!ElementBundle::ReadFromProto(message, &bundle)) return false;
  if (bundle.uuid().empty()) *ok = false;
  Stroke stroke;
  if (!Stroke::ReadFromProto(bundle, &stroke)) return false;
  if (stroke.NumLods() < 1 || stroke.NumLods() > 10) *ok = false;
  if (!ProcessedLine::FromStroke(ElementId(ElementId::kPoly, 1), stroke, ElementAttributes(),
                                 line)) {
    // A failed read must leave the output null. This relies on callers passing in an empty
    // pointer.
    if (*line != nullptr) *ok = false;
    return false;
  }
  if (*line == nullptr || !LineKeepsPromises(**line, stroke)) *ok = false;
  *uuid = bundle.uuid();
  // A broken line still counts as loaded, so callers have to look at `ok` as well as at the
  // result.
  return *line != nullptr;
}

}  // namespace

bool ReadElementDataKeepsPromises(const uint8_t* data, size_t size) {
  bool ok = true;
  proto::ElementBundle message;
  if (message.ParseFromArray(data, static_cast<int>(size))) {
    std::unique_ptr<ProcessedLine> line;
    std::string uuid;
    if (Load(message, &line, &uuid, &ok) && ok) {
      // What loads is stored again with every part, and that loads too, as long as the
      // element's transform itself survives writing as one that places it (near the
      // ends of the float range it may not).
      CallbackFlags flags;
      flags.any = flags.flag_1 = flags.flag_2 = flags.flag_3 = true;
      SerializedElement serialized(uuid, line->id, SourceDetails::FromHost(1), flags);
      Serialize(&serialized, *line);
      glm::mat4 written;
      if (serialized.bundle == nullptr) {
        ok = false;
      } else if (util::ReadUsableTransform(serialized.bundle->transform(), &written)) {
        std::unique_ptr<ProcessedLine> again;
        std::string again_uuid;
        // The order of the tests matters: `again` is non-null only once Load has returned true.
        // Mesh counts and the presence of points are compared, not their values.
        if (!Load(*serialized.bundle, &again, &again_uuid, &ok) ||
            again->meshes.size() != line->meshes.size() ||
            again->input_points.points.empty() != line->input_points.points.empty()) {
          ok = false;
        }
      }
    }
  }
  // Runs whatever the first parse gave, since the same bytes may be readable as both messages.
  proto::Stroke stroke;
  if (stroke.ParseFromArray(data, static_cast<int>(size))) {
    InputPoints points;
    if (InputPoints::ReadCompressed(stroke, &points) && !PointsKeepPromises(points)) ok = false;
  }
  return ok;
}

}  // namespace testing
}  // namespace corvane
