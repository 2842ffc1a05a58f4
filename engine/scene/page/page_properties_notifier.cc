#include "engine/scene/page/page_properties_notifier.h"

#include <utility>

#include "engine/geometry/primitives/rect_proto.h"
#include "engine/public/host/ipage_properties_listener.h"
#include "proto/elements.pb.h"
#include "proto/rect_bounds.pb.h"

namespace corvane {

PagePropertiesNotifier::PagePropertiesNotifier(std::shared_ptr<IPagePropertiesListener> listener)
    : listener_(std::move(listener)) {}

PagePropertiesNotifier::~PagePropertiesNotifier() = default;

void PagePropertiesNotifier::PageBoundsChanged(const rect& bounds, const SourceDetails& source) {
  if (source.origin == SourceDetails::Origin::Host) return;
  if (!listener_) return;
  proto::Rect bounds_proto;
  util::WriteToProto(&bounds_proto, bounds);
  // Engine and engine-internal changes are passed on alike. The shared source writer
  // refuses the engine-internal origin, so the origin is written here directly.
  proto::SourceDetails source_proto;
  source_proto.set_origin(source.origin == SourceDetails::Origin::Engine
                              ? proto::SourceDetails::ENGINE
                              : proto::SourceDetails::ENGINE_INTERNAL);
  source_proto.set_host_data(source.hostData);
  listener_->PageBoundsChanged(bounds_proto, source_proto);
}

}  // namespace corvane
