#ifndef CORVANE_ENGINE_SCENE_ELEMENT_ANIMATION_ELEMENT_ANIMATION_H_
#define CORVANE_ENGINE_SCENE_ELEMENT_ANIMATION_ELEMENT_ANIMATION_H_

#include <memory>

#include "engine/scene/element_animation/element_animation_controller.h"
#include "engine/util/animation/animation_controller.h"
#include "engine/util/element_id.h"

namespace corvane {

class SceneGraph;

namespace proto {
class ColorAnimation;
class ElementAnimation;
class ScaleAnimation;
}  // namespace proto

// Turns a page's element animation into running animations: each link of the chain
// becomes one ParallelAnimation (colour and scale side by side) queued for its element,
// in chain order. Every step goes through the scene graph's ordinary mutations: the
// intermediate steps with origin EngineInternal, the final value with origin Engine.
// Problems are logged; a refused part is skipped and the rest goes on:
//   - a colour duration that is not finite and positive, or a scale duration that is
//     not finite: "corrupted or negative duration";
//   - a scale of an element the scene graph does not know, or that is not in the scene
//     yet: "cannot animate unknown id";
//   - a scale factor that is zero or not finite: "invalid scale factors".
void StartElementAnimation(const proto::ElementAnimation& animation,
                           std::shared_ptr<SceneGraph> scene,
                           std::shared_ptr<ElementAnimationController> controller);

// Fades the element's colour to the message's 0xRRGGBBAA colour, premultiplied.
std::unique_ptr<Animation> MakeColorElementAnimation(const ElementId& id,
                                                     const proto::ColorAnimation& animation,
                                                     std::shared_ptr<SceneGraph> scene);

// Scales the element along its own axes about the centre of its world bounds. The end
// transform is fixed now, from the element's transform and bounds at this moment. None
// when the element is not in the scene or a factor is zero or not finite.
std::unique_ptr<Animation> MakeScaleElementAnimation(const ElementId& id,
                                                     const proto::ScaleAnimation& animation,
                                                     std::shared_ptr<SceneGraph> scene);

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_ELEMENT_ANIMATION_ELEMENT_ANIMATION_H_
