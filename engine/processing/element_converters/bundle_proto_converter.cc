#include "engine/processing/element_converters/bundle_proto_converter.h"

#include <glm/glm.hpp>

#include "engine/processing/element_converters/bezier_path_converter.h"
#include "engine/scene/data/common/stroke.h"
#include "engine/scene/types/element_attributes.h"
#include "engine/util/dbg/log.h"
#include "engine/util/proto/serialize.h"

namespace corvane {
namespace {

void ReadAttributes(const proto::ElementAttributes& message, ElementAttributes* out) {
  out->selectable = message.selectable();
  out->erasable = message.erasable();
  out->pushable_a = message.pushable_a();
  out->pushable_b = message.pushable_b();
}

}  // namespace

void BundleProtoConverter::GiveIdentityPathItsFrame(proto::ElementBundle* bundle) {
  if (!bundle->has_element() || !bundle->element().has_path() ||
      bundle->element().has_stroke() || !bundle->has_transform()) {
    return;
  }
  glm::mat4 stored(1.0f);
  if (!util::ReadFromProto(bundle->transform(), &stored) || stored != glm::mat4(1.0f)) return;
  glm::mat4 frame(1.0f);
  if (!BezierPathConverter::ObjectMatrixOf(bundle->element().path(), &frame)) return;
  util::WriteToProto(bundle->mutable_transform(), frame);
}

BundleProtoConverter::BundleProtoConverter(proto::ElementBundle bundle)
    : BundleProtoConverter(std::make_shared<const proto::ElementBundle>(std::move(bundle))) {}

BundleProtoConverter::BundleProtoConverter(std::shared_ptr<const proto::ElementBundle> bundle)
    : shared_bundle_(std::move(bundle)), bundle_(*shared_bundle_) {}

std::unique_ptr<ProcessedLine> BundleProtoConverter::Convert(ElementId id) {
  // The bundle is checked and read in place: nothing of it is copied. Its uuid is the
  // document's, taken in at its own door: an element stored under any uuid is drawn.
  if (!bundle_.has_element() || !bundle_.has_transform()) {
    SLOG(kLogError, "tried to read proto that was missing fields");
    SLOG(kLogError, "Failed to deserialize bundle");
    return nullptr;
  }
  const proto::Element& element = bundle_.element();
  if (element.has_stroke()) {
    ShaderType shader_type = NoShader;
    glm::mat4 transform(1.0f);
    if (Stroke::Check(element, bundle_.transform(), &shader_type, &transform)) {
      ElementAttributes attributes;
      ReadAttributes(element.attributes(), &attributes);
      std::unique_ptr<ProcessedLine> line;
      if (ProcessedLine::FromStrokeMessage(id, element.stroke(), shader_type, transform,
                                           attributes, &line) &&
          line != nullptr) {
        line->has_stored_form = true;
        line->stored_form = bundle_.transform();
        return line;
      }
    }
  }
  if (element.has_path()) {
    // A path is stored with the identity while it sits where its coordinates say; once
    // it has been moved, its transform is its whole placement, as for a stroke.
    glm::mat4 placement(1.0f);
    const bool placed = util::ReadUsableTransform(bundle_.transform(), &placement) &&
                        placement != glm::mat4(1.0f);
    std::unique_ptr<ProcessedLine> line =
        placed ? BezierPathConverter(element.path(), placement).Convert(id)
               : BezierPathConverter(element.path()).Convert(id);
    if (line == nullptr) {
      SLOG(kLogError, "Failed to create processed line from path");
    } else {
      line->has_stored_form = true;
      line->stored_form = bundle_.transform();
    }
    return line;
  }
  SLOG(kLogError, "Failed to deserialize bundle");
  return nullptr;
}

}  // namespace corvane
