/*
 * Turns the notifications of a document into changes of the scene, the page bounds, the
 * background, the border and the grid. Each handler ignores changes that came from the engine,
 * checks what it was given, and only then calls the root controller or a service from its
 * registry. Input refused by a check is logged and changes nothing. Element and bounds changes
 * hand their source on, so they also need one that can be read; the background, border and grid
 * handlers use it only to recognize the engine.
 */
#include "engine/scene/unsafe_scene_helper.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
#include "engine/colors/colors.h"
#include "engine/geometry/primitives/rect.h"
#include "engine/geometry/primitives/rect_proto.h"
#include "engine/public/proto_validators.h"
#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/gl_managers/texture_info.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/root_controller.h"
#include "engine/scene/types/source_details.h"
#include "engine/service/registry.h"
#include "engine/util/dbg/log.h"
#include "engine/util/proto/serialize.h"
#include "engine/util/security.h"
#include "proto/document.pb.h"
#include "proto/elements.pb.h"

namespace corvane {

namespace {

// Looks at the raw message, so handlers can ignore an engine change before any validation and
// without logging an error for it.
bool IsFromEngine(const proto::SourceDetails& source) {
  return source.origin() == proto::SourceDetails::ENGINE;
}

// The source of a document notification. Documents relay only Host changes here; a
// source that does not read comes from stored or page data and drops the
// notification.
bool ReadSource(const proto::SourceDetails& proto_source, SourceDetails* source) {
  if (util::ReadFromProto(proto_source, source)) return true;
  SLOG(kLogError, "Dropping a document notification whose source details cannot be read.");
  return false;
}

// Whether an added element goes to the scene, and with which source. The document has
// taken the element in already: the scene shows every element it holds, under the uuid
// it was stored with.
bool ReadAddition(const proto::ElementBundle& bundle, const proto::SourceDetails& source_details,
                  SourceDetails* source) {
  // Comes first so that an engine addition is skipped silently, even if its bundle would not
  // validate.
  if (IsFromEngine(source_details)) return false;
  if (!ValidateHeldElementBundle(bundle)) {
    SLOG(kLogError, "Unable to validate proto.");
    return false;
  }
  return ReadSource(source_details, source);
}

}  // namespace

// Callers must check the result and not the matrix: it is untouched when a field is not finite,
// and becomes the identity when the finished matrix turns out to be unusable.
bool ReadElementTransform(const proto::AffineTransform& transform, glm::mat4* matrix) {
  // Checked before the conversion, because a single NaN or infinity would spread through the
  // arithmetic into other matrix elements.
  const float fields[] = {transform.tx(), transform.ty(), transform.scale_x(), transform.scale_y(),
                          transform.rotation()};
  for (float f : fields) {
    if (!std::isfinite(f)) {
      SLOG(kLogError, "Rejecting transform with a value that is not finite.");
      return false;
    }
  }
  if (!util::ReadFromProto(transform, matrix)) return false;
  // Large finite values can still overflow into the matrix, its determinant or its
  // inverse, which hit tests and bounds need.
  if (!IsUsableTransform(*matrix)) {
    // For example, scales of 1e30 in x and y are finite, but their product in the determinant,
    // 1e60, is far beyond the largest float of about 3.4e38.
    SLOG(kLogError, "Rejecting transform with a value that is not finite.");
    *matrix = glm::mat4(1.0f);
    return false;
  }
  return true;
}

// Bounds without area pass, because PageBoundsChanged stores them but never asks the camera to
// show them. Bounds with an area must give a window that the camera can take.
bool IsUsablePageBounds(const rect& bounds, const Camera& camera) {
  return bounds.Area() == 0 || camera.CanShowWorldWindow(bounds);
}

// The handlers call through this pointer without a check, so it must not be null.
UnsafeSceneHelper::UnsafeSceneHelper(RootController* root_controller)
    : root_controller_(root_controller) {}

UnsafeSceneHelper::~UnsafeSceneHelper() = default;

void UnsafeSceneHelper::ElementAdded(const proto::ElementBundle& bundle,
                                     const std::string& below_uuid,
                                     const proto::SourceDetails& source_details) {
  SourceDetails source;
  if (!ReadAddition(bundle, source_details, &source)) return;
  root_controller_->AddElementBelow(bundle, source, below_uuid);
}

void UnsafeSceneHelper::ElementAdded(std::shared_ptr<const proto::ElementBundle> bundle,
                                     const std::string& below_uuid,
                                     const proto::SourceDetails& source_details) {
  SourceDetails source;
  // The pointer is dereferenced here without a check, so callers must pass a bundle.
  if (!ReadAddition(*bundle, source_details, &source)) return;
  // Moved only now, after ReadAddition has finished with the bundle. This overload passes the
  // shared bundle on instead of a plain reference to it.
  root_controller_->AddElementBelow(std::move(bundle), source, below_uuid);
}

void UnsafeSceneHelper::ElementsMutated(const proto::ElementMutation& mutation,
                                        const proto::SourceDetails& source_details) {
  if (IsFromEngine(source_details)) return;
  if (!ValidateHeldElementMutation(mutation)) {
    SLOG(kLogError, "Unable to validate proto.");
    return;
  }
  SourceDetails source;
  if (!ReadSource(source_details, &source)) return;
  // Each transform is read as a load of the stored element reads it, on its own: one
  // that places nothing (only stored data holds one) puts its element where a load
  // would, and leaves the rest of the batch as it is.
  std::vector<StoredTransform> transforms;
  transforms.reserve(static_cast<size_t>(mutation.transforms_size()));
  for (int i = 0; i < mutation.transforms_size(); ++i) {
    // Each transform is added whether it places something or not, so that index i keeps meaning
    // the same element here and in the list of uuids.
    transforms.push_back(StoredTransform::Read(mutation.transforms(i)));
    glm::mat4 matrix;
    // Reports a transform that places nothing, except one that reads as exactly the identity, for
    // which standing unmoved is the right result. The matrix is compared only after a successful
    // read, since before that it may hold no defined values. The branch only logs; the element
    // stays in the batch.
    if (!transforms.back().places &&
        !(util::ReadFromProto(mutation.transforms(i), &matrix) && matrix == glm::mat4(1.0f))) {
      SLOG(kLogError, "element %s: its stored transform places nothing; it stands where a "
           "load puts it", mutation.uuids(i).c_str());
    }
  }
  std::vector<std::string> uuids(mutation.uuids().begin(), mutation.uuids().end());
  root_controller_->PlaceAsStored(uuids, transforms, source);
}

void UnsafeSceneHelper::ElementsRemoved(const proto::ElementIdList& removed,
                                        const proto::SourceDetails& source_details) {
  if (IsFromEngine(source_details)) return;
  SourceDetails source;
  if (!ReadSource(source_details, &source)) return;
  // Gathered first, so that the controller gets the whole removal as one call with one source.
  std::vector<std::string> uuids;
  uuids.reserve(static_cast<size_t>(removed.uuids_size()));
  for (const std::string& uuid : removed.uuids()) {
    SLOG(kLogInfo, "Got Engine RemoveElement for UUID: %s", uuid.c_str());
    uuids.push_back(uuid);
  }
  root_controller_->RemoveElements(uuids, source);
}

void UnsafeSceneHelper::PageBoundsChanged(const proto::Rect& bounds,
                                          const proto::SourceDetails& source_details) {
  if (IsFromEngine(source_details)) return;
  rect r;
  if (!util::ReadFromProto(bounds, &r)) {
    SLOG(kLogError, "malformed bounds");
    return;
  }
  SourceDetails source;
  if (!ReadSource(source_details, &source)) return;
  const service::Registry& registry = *root_controller_->registry();
  // Must come before SetBounds: otherwise the page could keep bounds that the SetView below cannot
  // turn into a camera window.
  if (!IsUsablePageBounds(r, *registry.Get<Camera>())) {
    SLOG(kLogError, "Refusing page bounds that cannot make a camera window.");
    return;
  }
  registry.Get<PageBounds>()->SetBounds(r, source);
  // Bounds without area are stored too, but they give neither the image nor the camera anything to
  // fit to.
  if (r.Area() > 0) {
    std::shared_ptr<GLResourceManager> gl = registry.Get<GLResourceManager>();
    BackgroundImage* image = nullptr;
    // An image may have arrived while the page had no bounds, and then BackgroundImageChanged
    // could give it none. It gets the page's now; an image that already has an area keeps it.
    if (gl->background_state->GetImage(&image) && !image->HasArea()) image->SetBounds(r);
    registry.Get<CameraController>()->SetView(r);
  }
  registry.Get<SceneGraphRenderer>()->Invalidate();
}

void UnsafeSceneHelper::BackgroundColorChanged(const proto::Color& color,
                                               const proto::SourceDetails& source_details) {
  if (IsFromEngine(source_details)) return;
  SLOG(kLogInfo, "Setting background color");
  const glm::vec4 c = UintToVec4ARGB(color.argb());
  SLOG(kLogInfo, "Setting background to solid color (r,g,b,a)=%s",
       StringPrintf("(%.2f, %.2f, %.2f, %.2f)", c.r, c.g, c.b, c.a).c_str());
  const service::Registry& registry = *root_controller_->registry();
  std::shared_ptr<GLResourceManager> gl = registry.Get<GLResourceManager>();
  // The color is logged as given but stored premultiplied: a half-transparent red of (1, 0, 0,
  // 0.5) becomes (0.5, 0, 0, 0.5).
  gl->background_state->SetColor(*gl->texture_manager, RGBtoRGBPremultiplied(c));
  registry.Get<SceneGraphRenderer>()->Invalidate();
}

void UnsafeSceneHelper::BackgroundImageChanged(const proto::BackgroundImageInfo& image,
                                               const proto::SourceDetails& source_details) {
  if (IsFromEngine(source_details)) return;
  SLOG(kLogInfo, "BackgroundImageChanged");
  SLOG(kLogInfo, "Setting background image to uri %s.", image.uri().c_str());
  const service::Registry& registry = *root_controller_->registry();
  // Chosen in order: the bounds in the message, else those of the page. If there are neither, the
  // rect stays as constructed and PageBoundsChanged can supply an area later.
  rect bounds;
  if (image.has_first_instance_bounds()) {
    // Bounds that are present but malformed refuse the whole image; they do not fall back to the
    // page bounds.
    if (!util::ReadFromProto(image.first_instance_bounds(), &bounds)) {
      SLOG(kLogError, "Malformed firstInstanceBounds");
      return;
    }
    SLOG(kLogInfo, "bg image has explicit bounds of %s", bounds.ToString().c_str());
  } else {
    std::shared_ptr<PageBounds> page_bounds = registry.Get<PageBounds>();
    if (page_bounds->HasBounds()) {
      bounds = page_bounds->DisplayBounds();
      SLOG(kLogInfo, "bg image does not have bounds; setting to %s", bounds.ToString().c_str());
    }
  }
  std::shared_ptr<GLResourceManager> gl = registry.Get<GLResourceManager>();
  TextureInfo info(image.uri());
  info.texture_id = -1;
  gl->background_state->SetImage(*gl->texture_manager, info, bounds);
  registry.Get<SceneGraphRenderer>()->Invalidate();
}

void UnsafeSceneHelper::BorderChanged(const proto::Border& border,
                                      const proto::SourceDetails& source_details) {
  if (IsFromEngine(source_details)) return;
  // An absent uri is the request to clear the border. One that is present but empty is an error
  // further down, and leaves the current border in place.
  if (!border.has_uri()) {
    SLOG(kLogInfo, "clearing page border");
    root_controller_->ClearPageBorder();
    return;
  }
  SLOG(kLogInfo, "Setting page border to uri: %s", border.uri().c_str());
  if (border.uri().empty()) {
    SLOG(kLogError, "could not set page border, missing param uri");
    return;
  }
  if (!util::InRange(border.scale(), 0.00001f, 10000.0f)) {
    // Only two decimals are printed, so a refused scale of 0.000001 appears in the log as 0.00.
    SLOG(kLogError, "could not set page border, invalid scale (%s)",
         StringPrintf("%.2f", static_cast<double>(border.scale())).c_str());
    return;
  }
  root_controller_->SetPageBorder(border.uri(), border.scale());
}

void UnsafeSceneHelper::GridChanged(const proto::GridInfo& grid,
                                    const proto::SourceDetails& source_details) {
  if (IsFromEngine(source_details)) return;
  // Unlike for the border, an empty uri clears the grid just as an absent one does. The size and
  // origin are not looked at in that case.
  if (!grid.has_uri() || grid.uri().empty()) {
    root_controller_->ClearGrid();
    return;
  }
  if (!util::InRange(grid.size(), 0.000244140625f, 16777215.0f)) {
    SLOG(kLogError, "Could not set grid, invalid size (%s)",
         StringPrintf("%.2f", static_cast<double>(grid.size())).c_str());
    return;
  }
  // The origin is optional, and without one only the size is checked. With one, a single
  // coordinate out of range is enough to refuse the grid: (0, 20000000) fails because of y.
  if (grid.has_origin()) {
    const float x = grid.origin().x();
    const float y = grid.origin().y();
    if (!util::InRange(x, -16777215.0f, 16777215.0f) ||
        !util::InRange(y, -16777215.0f, 16777215.0f)) {
      SLOG(kLogError, "Could not set grid, the absolute value of the origin is too large (%s, %s)",
           StringPrintf("%.2f", static_cast<double>(x)).c_str(),
           StringPrintf("%.2f", static_cast<double>(y)).c_str());
      return;
    }
  }
  // The message is handed on whole, so the size and origin must have passed the checks above
  // before this call.
  root_controller_->SetGrid(grid);
}

}  // namespace corvane
