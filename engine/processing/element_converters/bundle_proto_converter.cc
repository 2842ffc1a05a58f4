#include "engine/processing/element_converters/bundle_proto_converter.h"

#include "engine/processing/element_converters/bezier_path_converter.h"
#include "engine/scene/data/common/stroke.h"
#include "engine/scene/types/element_attributes.h"
#include "engine/scene/types/element_bundle.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace {

void ReadAttributes(const proto::ElementAttributes& message, ElementAttributes* out) {
  out->selectable = message.selectable();
  out->erasable = message.erasable();
  out->pushable_a = message.pushable_a();
  out->pushable_b = message.pushable_b();
}

}  // namespace

BundleProtoConverter::BundleProtoConverter(const proto::ElementBundle& bundle) : bundle_(bundle) {}

std::unique_ptr<ProcessedLine> BundleProtoConverter::Convert(ElementId id) {
  ElementBundle record;
  if (!ElementBundle::ReadFromProto(bundle_, &record)) {
    SLOG(kLogError, "Failed to deserialize bundle");
    return nullptr;
  }
  const proto::Element element = record.element();
  if (element.has_stroke()) {
    Stroke stroke;
    if (Stroke::ReadFromProto(record, &stroke)) {
      ElementAttributes attributes;
      ReadAttributes(element.attributes(), &attributes);
      std::unique_ptr<ProcessedLine> line;
      if (ProcessedLine::FromStroke(id, stroke, attributes, &line) && line != nullptr) {
        return line;
      }
    }
  }
  if (element.has_path()) {
    BezierPathConverter converter(element.path());
    std::unique_ptr<ProcessedLine> line = converter.Convert(id);
    if (line == nullptr) SLOG(kLogError, "Failed to create processed line from path");
    return line;
  }
  SLOG(kLogError, "Failed to deserialize bundle");
  return nullptr;
}

}  // namespace corvane
