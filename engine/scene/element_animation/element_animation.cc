/*
 * Builds the animations that change an element's colour and transform through the scene graph.
 * StartElementAnimation walks a chain of messages, makes the parts of each link and queues them
 * with the controller, which steps them in later frames. Each part reads its current value through
 * a getter, writes steps through a setter and writes the exact target once more in a completion
 * callback. These closures hold the scene graph weakly, so a queued animation neither keeps it
 * alive nor touches it once it is gone.
 */
#include "engine/scene/element_animation/element_animation.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/colors/colors.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/util/animation/animation_curve.h"
#include "engine/util/animation/fixed_interp_animation.h"
#include "engine/util/animation/interpolator.h"
#include "engine/util/dbg/log.h"
#include "glm/gtc/matrix_transform.hpp"
#include "proto/animations.pb.h"

namespace corvane {
namespace {

// NaN and infinities fail the first test, zero and negative values the second.
bool UsableColorDuration(double duration) { return std::isfinite(duration) && duration > 0; }

// Zero and negative durations finish in the first frame; only non-finite ones would
// never finish.
bool UsableScaleDuration(double duration) { return std::isfinite(duration); }

// Negative factors pass: they mirror the element, and the matrix can still be inverted.
bool UsableScaleFactor(float factor) { return std::isfinite(factor) && factor != 0.0f; }

// The scene graph takes parallel lists of ids and transforms; a single element makes lists of one.
void SetTransform(SceneGraph* scene, ElementId id, const glm::mat4& transform,
                  const SourceDetails& source) {
  scene->TransformElements(std::vector<ElementId>{id}, std::vector<glm::mat4>{transform},
                           source);
}

}  // namespace

std::unique_ptr<Animation> MakeColorElementAnimation(const ElementId& id,
                                                     const proto::ColorAnimation& animation,
                                                     std::shared_ptr<SceneGraph> scene) {
  // Premultiplied before the animation starts, so that the interpolation runs between values of
  // the same kind as the scene's colours. Half-transparent red, 0xFF000080, becomes about (0.502,
  // 0, 0, 0.502).
  const glm::vec4 target = RGBtoRGBPremultiplied(UintToVec4RGBA(animation.rgba()));
  std::weak_ptr<SceneGraph> weak_scene = scene;
  auto getter = [id, weak_scene]() {
    std::shared_ptr<SceneGraph> graph = weak_scene.lock();
    return graph ? graph->GetColor(id) : glm::vec4(0, 0, 0, 0);
  };
  auto setter = [id, weak_scene](glm::vec4 color) {
    if (std::shared_ptr<SceneGraph> graph = weak_scene.lock()) {
      graph->SetColor(id, color, SourceDetails::EngineInternal());
    }
  };
  auto result = std::make_unique<FixedInterpAnimation<glm::vec4>>(
      animation.duration(), target, getter, setter, util::ReadFromProto(animation.curve()),
      std::make_unique<Interpolator<glm::vec4>>());
  // Writes the target itself, with an origin that differs from that of the steps, so listeners can
  // tell the final value from the ones on the way.
  result->SetCallback([id, target, weak_scene]() {
    if (std::shared_ptr<SceneGraph> graph = weak_scene.lock()) {
      graph->SetColor(id, target, SourceDetails::FromEngine());
    }
  });
  return result;
}

std::unique_ptr<Animation> MakeScaleElementAnimation(const ElementId& id,
                                                     const proto::ScaleAnimation& animation,
                                                     std::shared_ptr<SceneGraph> scene) {
  const float sx = animation.scale_x();
  const float sy = animation.scale_y();
  // A zero or non-finite factor would leave the element with a transform that cannot be
  // inverted, stored and later unreadable.
  if (!UsableScaleFactor(sx) || !UsableScaleFactor(sy)) {
    SLOG(kLogError, "invalid scale factors");
    return nullptr;
  }
  // Unknown ids come back with the invalid id in their metadata. This is checked before the
  // transform is used below.
  const ElementMetadata metadata = scene->GetElementMetadata(id);
  if (metadata.id == SceneGraph::kInvalidId) {
    SLOG(kLogError, "cannot animate unknown id");
    return nullptr;
  }
  // A known element whose conversion is still under way has no bounds yet.
  if (!scene->IsElementInScene(id)) {
    SLOG(kLogError, "cannot animate unknown id");
    return nullptr;
  }
  const glm::mat4 start = metadata.transform;
  const glm::vec2 center = scene->GetBounds(std::vector<ElementId>{id}).Center();
  // The centre is in world coordinates, but the scaling below works in the element's own space, so
  // the point is taken back through the inverse of the start transform.
  const glm::vec4 local = glm::inverse(start) * glm::vec4(center.x, center.y, 0, 1);
  const glm::vec3 pivot(local.x, local.y, 0);
  // Applied to a point from right to left: the pivot goes to the origin, the factors scale there,
  // the pivot goes back, and the start transform follows. The pivot therefore keeps its place in
  // the world. With an identity start, pivot (1, 1) and factors 2 and 3, the translation becomes 1
  // - 2 = -1 and 1 - 3 = -2.
  const glm::mat4 end =
      glm::translate(glm::scale(glm::translate(start, pivot), glm::vec3(sx, sy, 1)), -pivot);
  // The end is stored: one that cannot be stored and placed is refused before anything
  // moves.
  if (!scene->CanPlaceMoved(id, end)) {
    SLOG(kLogError, "refusing a scale animation whose end cannot place the element");
    return nullptr;
  }

  std::weak_ptr<SceneGraph> weak_scene = scene;
  auto getter = [id, weak_scene]() {
    std::shared_ptr<SceneGraph> graph = weak_scene.lock();
    return graph ? graph->GetElementMetadata(id).transform : glm::mat4(1.0f);
  };
  auto setter = [id, weak_scene](glm::mat4 transform) {
    if (std::shared_ptr<SceneGraph> graph = weak_scene.lock()) {
      SetTransform(graph.get(), id, transform, SourceDetails::EngineInternal());
    }
  };
  auto result = std::make_unique<FixedInterpAnimation<glm::mat4>>(
      animation.duration(), end, getter, setter, util::ReadFromProto(animation.curve()),
      std::make_unique<Interpolator<glm::mat4>>());
  // Sets the stored end matrix, not an interpolated one, so the element finishes on exactly the
  // value that was checked above.
  result->SetCallback([id, end, weak_scene]() {
    if (std::shared_ptr<SceneGraph> graph = weak_scene.lock()) {
      SetTransform(graph.get(), id, end, SourceDetails::FromEngine());
    }
  });
  return result;
}

void StartElementAnimation(const proto::ElementAnimation& animation,
                           std::shared_ptr<SceneGraph> scene,
                           std::shared_ptr<ElementAnimationController> controller) {
  // Links of one chain are queued one by one; a long chain is walked, not recursed.
  for (const proto::ElementAnimation* link = &animation; link != nullptr;
       link = link->has_next_animation() ? &link->next_animation() : nullptr) {
    // The controller learns of removed elements only as a listener of the graph; without this
    // their queues would stay in its map.
    controller->WatchSceneGraph(scene.get());
    auto parallel = std::make_unique<ParallelAnimation>();
    // An unknown uuid does not end the link here. Only the scale part checks the element, so a
    // colour part is queued all the same.
    const ElementId id = scene->UuidToElementId(link->uuid());
    if (link->has_color_animation()) {
      if (!UsableColorDuration(link->color_animation().duration())) {
        SLOG(kLogError, "corrupted or negative duration");
      } else {
        parallel->Add(MakeColorElementAnimation(id, link->color_animation(), scene));
      }
    }
    if (link->has_scale_animation()) {
      if (!UsableScaleDuration(link->scale_animation().duration())) {
        // A null result has been logged already and is left out, since the parallel animation
        // calls its children without a null check.
        SLOG(kLogError, "corrupted or negative duration");
      } else if (auto scale = MakeScaleElementAnimation(id, link->scale_animation(), scene)) {
        parallel->Add(std::move(scale));
      }
    }
    // Queued even when no part was accepted. An empty ParallelAnimation counts as done, so the
    // queue just removes it in a frame of its own.
    controller->EnqueueAnimation(id, std::move(parallel));
  }
}

}  // namespace corvane
