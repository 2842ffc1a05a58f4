#ifndef CORVANE_ENGINE_SCENE_UNSAFE_SCENE_HELPER_H_
#define CORVANE_ENGINE_SCENE_UNSAFE_SCENE_HELPER_H_

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/public/host/ielement_listener.h"
#include "engine/public/host/ipage_properties_listener.h"

namespace corvane {

class Camera;
class RootController;
class rect;

namespace proto {
class AffineTransform;
class ElementBundle;
}  // namespace proto

// Reads an element transform that the page sent: every field finite and the matrix one
// that places an element (IsUsableTransform), else false (with the reader's log) and
// `matrix` untouched or identity.
bool ReadElementTransform(const proto::AffineTransform& transform, glm::mat4* matrix);

// Page bounds that the camera can use: either no area (the page has no bounds) or a
// window the camera can show (`Camera::CanShowWorldWindow`), so that neither the view
// nor an export falls back to an unusable window. The sides are read already (finite,
// min not above max).
bool IsUsablePageBounds(const rect& bounds, const Camera& camera);

// Applies the attached document's changes to the live scene: element additions,
// transform changes and removals become the root controller's scene requests, page
// properties become settings of the page bounds, background, border and grid, each
// value checked first. Changes made by the engine itself (origin Engine) were applied
// already and are ignored.
//
// Owned by the root controller, which it reaches through a back pointer; the engine
// facade registers it with whichever document is attached. Main thread only.
class UnsafeSceneHelper : public IElementListener, public IPagePropertiesListener {
 public:
  explicit UnsafeSceneHelper(RootController* root_controller);
  ~UnsafeSceneHelper() override;
  UnsafeSceneHelper(const UnsafeSceneHelper&) = delete;
  UnsafeSceneHelper& operator=(const UnsafeSceneHelper&) = delete;

  // IElementListener.
  void ElementAdded(const proto::ElementBundle& bundle, const std::string& below_uuid,
                    const proto::SourceDetails& source) override;
  void ElementsMutated(const proto::ElementMutation& mutation,
                       const proto::SourceDetails& source) override;
  void ElementsRemoved(const proto::ElementIdList& removed,
                       const proto::SourceDetails& source) override;
  // The same for a bundle shared with its owner, which must not change it meanwhile:
  // the scene reads it instead of a copy.
  void ElementAdded(std::shared_ptr<const proto::ElementBundle> bundle,
                    const std::string& below_uuid, const proto::SourceDetails& source);

  // IPagePropertiesListener.
  void PageBoundsChanged(const proto::Rect& bounds, const proto::SourceDetails& source) override;
  void BackgroundColorChanged(const proto::Color& color,
                              const proto::SourceDetails& source) override;
  void BackgroundImageChanged(const proto::BackgroundImageInfo& image,
                              const proto::SourceDetails& source) override;
  void BorderChanged(const proto::Border& border, const proto::SourceDetails& source) override;
  void GridChanged(const proto::GridInfo& grid, const proto::SourceDetails& source) override;

 private:
  RootController* root_controller_;
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_UNSAFE_SCENE_HELPER_H_
