/*
 * Edits a crop rectangle in world coordinates by pointer drags and draws it over the page.
 * SetEnabled loads the rectangle and its outer limits, OnInput turns contact samples into a drag,
 * and Commit hands the result to PageBounds. StartDrag decides once what is grabbed and how far it
 * may go; UpdateDrag then only applies the pointer's offset within that range. The existence of
 * drag_ is the state that separates starting from updating, and the thirds grid fades in and out
 * with it.
 */
#include "engine/realtime/crop_controller.h"

#include <algorithm>
#include <utility>

#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
#include "engine/rendering/gl_managers/background_state.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/types/source_details.h"
#include "engine/util/animation/animation_curve.h"
#include "engine/util/animation/interpolator.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/dbg/log.h"

namespace corvane {
namespace tools {

namespace {

const glm::vec4 kWhite(1, 1, 1, 1);
const glm::vec4 kTransparent(0, 0, 0, 0);
const glm::vec4 kDimColor(0, 0, 0, 0.7f);

// Projects p onto the line through a and b and clamps the result to the segment, so past an end
// the distance is to that end. For a = (0, 0) and b = (10, 0), p = (5, 3) gives t = 0.5 and
// distance 3, while p = (13, 4) gives t = 1.3, clamped to 1, and distance 5. A segment of zero
// length is treated as the point a, which avoids dividing by zero.
float DistanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  float t = length2 > 0 ? glm::dot(p - a, ab) / length2 : 0.0f;
  t = std::min(std::max(t, 0.0f), 1.0f);
  return glm::distance(p, a + t * ab);
}

// The upper bound is applied last, so it wins if lo is greater than hi; StartDrag collapses
// reversed ranges before they get here.
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The bar between two opposite corners.
rect Bar(glm::vec2 a, glm::vec2 b) { return rect(a, b); }

}  // namespace

// shape_drawer_ is built from the member gl_resources_, because the parameter has already been
// moved from. This relies on gl_resources_ being declared before shape_drawer_ in the class.
CropController::CropController(std::shared_ptr<CameraController> camera_controller,
                               std::shared_ptr<Camera> camera,
                               std::shared_ptr<PageBounds> page_bounds,
                               std::shared_ptr<GLResourceManager> gl_resources,
                               std::shared_ptr<IEngineListener> engine_listener,
                               std::shared_ptr<FrameState> frame_state,
                               std::shared_ptr<AnimationController> animation_controller)
    : camera_controller_(std::move(camera_controller)),
      camera_(std::move(camera)),
      page_bounds_(std::move(page_bounds)),
      gl_resources_(std::move(gl_resources)),
      engine_listener_(std::move(engine_listener)),
      frame_state_(std::move(frame_state)),
      shape_drawer_(gl_resources_),
      highlight_(0.0f, std::move(animation_controller)),
      handle_shape_(kRectangle),
      frame_shape_(kRectangle),
      dim_shape_(kRectangle) {
  CV_EXPECT_NOT_NULL(camera_controller_.get());
  CV_EXPECT_NOT_NULL(camera_.get());
  CV_EXPECT_NOT_NULL(page_bounds_.get());
  CV_EXPECT_NOT_NULL(gl_resources_.get());
  handle_shape_.SetFillColor(kWhite);
  frame_shape_.SetBorderColor(kWhite);
  // Only the border of this shape should show; a visible fill would cover the page inside the
  // rectangle.
  frame_shape_.SetFillColor(kTransparent);
  dim_shape_.SetFillColor(kDimColor);
}

CropController::~CropController() { SLOG(kLogTasks, "CropController dtor"); }

void CropController::SetEnabled(bool on) {
  enabled_ = on;
  // A drag refers to the rectangle as it was; it must not continue into another session.
  EndDrag();
  if (!on) {
    page_bounds_->SetCropDisplayBounds(rect());
    // Without page bounds there is nothing to return to, so the view stays where it is.
    if (page_bounds_->HasBounds()) {
      camera_controller_->AnimateView(page_bounds_->Bounds(), kViewSeconds);
    }
    return;
  }

  // Both start as the page's display bounds, and an image then replaces only the limits. A page
  // already cropped to part of its image can therefore be widened again, up to the image's edges.
  crop_rect_ = limits_ = page_bounds_->DisplayBounds();
  BackgroundImage* image = nullptr;
  if (gl_resources_->background_state && gl_resources_->background_state->GetImage(&image) &&
      image != nullptr) {
    if (!image->HasArea()) {
      SLOG(kLogError, "unexpected background image without first instance world coords");
    } else {
      limits_ = image->Bounds();
    }
  }
  // Written as a negated comparison so that a NaN area counts as empty too. If either rectangle is
  // unusable both are replaced by the visible window, so they agree with each other.
  if (!(crop_rect_.Area() > 0) || !(limits_.Area() > 0)) {
    crop_rect_ = limits_ = camera_->WorldWindow();
  }
  page_bounds_->SetCropDisplayBounds(limits_);
  // The view is scaled a little beyond the limits, which leaves room for the frame and handles
  // that lie outside the rectangle.
  camera_controller_->AnimateView(limits_.Scale(kViewScale), kViewSeconds);
}

void CropController::Commit() {
  if (!enabled_) {
    SLOG(kLogError, "Attempted to commit crop while it wasn't enabled!");
    return;
  }
  // Drags write straight into crop_rect_, so a commit in the middle of one takes the rectangle as
  // it stands at that moment.
  page_bounds_->SetBounds(crop_rect_, SourceDetails::FromEngine());
}

// Does not look at enabled_: whoever drives the controller decides when it receives input. A
// sample that is neither a cancel nor an accepted contact, such as a release, a hover or a second
// finger that is not primary, ends the drag and is still captured.
input::CaptureResult CropController::OnInput(const InputData& data, const Camera& camera) {
  if (data.Get(input::Cancel)) {
    // The contact is gone: a later contact must not continue this drag.
    EndDrag();
    return input::CaptureResult::kRefuse;
  }
  if (data.Get(input::InContact) && (data.Get(input::Primary) || data.pointers_down == 1)) {
    if (drag_) {
      UpdateDrag(data);
      return input::CaptureResult::kCapture;
    }
    // Needs no TDown: a contact sample that finds no running drag tries to start one. The sample
    // that starts it moves nothing; movement begins with the next one.
    if (StartDrag(data, camera)) {
      // Runs for whatever StartDrag accepted, so the grid also appears while the whole rectangle
      // is moved.
      highlight_.AnimateTo(kHighlight, kHighlightSeconds, DefaultAnimationCurve(),
                           std::make_unique<Interpolator<float>>());
      return input::CaptureResult::kCapture;
    }
    return input::CaptureResult::kRefuse;
  }
  EndDrag();
  return input::CaptureResult::kCapture;
}

void CropController::EndDrag() {
  // OnInput calls this for samples without contact too; returning early keeps them from restarting
  // the fade.
  if (!drag_) return;
  drag_.reset();
  highlight_.AnimateTo(0.0f, kHighlightSeconds, DefaultAnimationCurve(),
                       std::make_unique<Interpolator<float>>());
}

// Hit testing is done on the screen, so the grab radius and the minimum size feel the same at any
// zoom. The allowed range is then converted to world coordinates, where UpdateDrag works. The new
// drag is stored in drag_ only at the end, so a miss leaves drag_ null.
bool CropController::StartDrag(const InputData& data, const Camera& camera) {
  drag_.reset();
  const rect r = camera.ConvertRect(crop_rect_, CoordType::kWorldPosition,
                                    CoordType::kScreenPosition);
  const rect b =
      camera.ConvertRect(limits_, CoordType::kWorldPosition, CoordType::kScreenPosition);
  const glm::vec2 p = data.screen_pos;
  // Touch gets the wider radius. At 160 pixels per inch, 0.4 cm is about 25 pixels and 0.3 cm
  // about 19.
  const float hit_cm =
      data.type == input::InputType::Touch ? kTouchHitRadiusCm : kHitRadiusCm;
  const float h = camera.ConvertDistance(hit_cm, CoordType::kCentimeters,
                                         CoordType::kScreenDistance);
  const float m = kMinSizePixels;

  struct Corner {
    glm::vec2 point;
    uint32_t edges;
  };
  const Corner corners[] = {
      {r.Lefttop(), CropDrag::kTop | CropDrag::kLeft},
      {r.Righttop(), CropDrag::kTop | CropDrag::kRight},
      {r.Leftbottom(), CropDrag::kBottom | CropDrag::kLeft},
      {r.Rightbottom(), CropDrag::kBottom | CropDrag::kRight},
  };
  struct Side {
    glm::vec2 from;
    glm::vec2 to;
    uint32_t edges;
  };
  const Side sides[] = {
      {r.Lefttop(), r.Righttop(), CropDrag::kTop},
      {r.Rightbottom(), r.Righttop(), CropDrag::kRight},
      {r.Leftbottom(), r.Lefttop(), CropDrag::kLeft},
      {r.Leftbottom(), r.Rightbottom(), CropDrag::kBottom},
  };

  bool hit = false;
  uint32_t edges = 0;
  // Corners go first because a point near a corner is also near two sides, and would otherwise
  // grab just one edge.
  for (const Corner& corner : corners) {
    if (glm::distance(p, corner.point) < h) {
      hit = true;
      edges = corner.edges;
      break;
    }
  }
  if (!hit) {
    // The first side in reach wins, so in a rectangle too narrow to tell left from right, the
    // right edge is taken.
    for (const Side& side : sides) {
      if (DistanceToSegment(p, side.from, side.to) < h) {
        hit = true;
        edges = side.edges;
        break;
      }
    }
  }

  auto drag = std::make_unique<CropDrag>();
  drag->start = data.world_pos;
  drag->target = &crop_rect_;
  drag->start_rect = crop_rect_;
  if (!hit) {
    // Away from the handles, only a point inside an unlocked rectangle starts a drag, and that one
    // moves the whole rectangle within the full limits.
    if (!r.Contains(p) || move_locked_ != 0) return false;
    drag->edges = 0;
    drag->limits = limits_;
  } else {
    drag->edges = edges;
    // Screen ranges of the moved edges; the edges that stay keep the rectangle's own.
    float bottom = r.Bottom(), top = r.Top(), left = r.Left(), right = r.Right();
    // The moved edge may go from the minimum size short of the opposite edge out to the limit.
    // With the rectangle at y 20 to 108 on screen and the limit at 128, the top edge gets the
    // range 60 to 128.
    if (edges & CropDrag::kTop) {
      bottom = r.Bottom() + m;
      top = b.Top();
    } else if (edges & CropDrag::kBottom) {
      bottom = b.Bottom();
      top = r.Top() - m;
    }
    if (edges & CropDrag::kLeft) {
      left = b.Left();
      right = r.Right() - m;
    } else if (edges & CropDrag::kRight) {
      left = r.Left() + m;
      right = b.Right();
    }
    // The range is reversed when there is less than the minimum size between the opposite edge and
    // the limit. With the bottom at 100 and the limit at 120, the top edge would get 140 to 120.
    // Such a range is collapsed to one value before the conversion to keep the sides in order.
    const bool y_pinned = bottom > top;
    const bool x_pinned = left > right;
    if (y_pinned) bottom = top;
    if (x_pinned) left = right;
    rect world = camera.ConvertRect(rect::FromSides(left, bottom, right, top),
                                    CoordType::kScreenPosition, CoordType::kWorldPosition);
    // A rectangle already closer than the minimum size to a limit leaves its edge no
    // room: the edge stays where it is rather than jump across the range.
    float wl = world.Left(), wb = world.Bottom(), wr = world.Right(), wt = world.Top();
    // With both ends equal, Clamp in UpdateDrag returns this one value wherever the pointer goes,
    // while the other axis of a corner drag can still move.
    if (y_pinned) {
      wb = wt = (edges & CropDrag::kTop) ? crop_rect_.Top() : crop_rect_.Bottom();
    }
    if (x_pinned) {
      wl = wr = (edges & CropDrag::kLeft) ? crop_rect_.Left() : crop_rect_.Right();
    }
    drag->limits = rect::FromSides(wl, wb, wr, wt);
  }
  drag_ = std::move(drag);
  return true;
}

// Needs a running drag. Works from the rectangle and pointer position saved at the start, not from
// the previous sample, so overshooting a limit causes no drift. If the top starts at 108 with
// range 60 to 128, a pointer offset of 40 gives 148, clamped to 128, and coming back to an offset
// of 10 gives 118.
void CropController::UpdateDrag(const InputData& data) {
  CropDrag& drag = *drag_;
  const glm::vec2 d = data.world_pos - drag.start;
  const rect& s = drag.start_rect;
  const rect& lim = drag.limits;
  rect& target = *drag.target;
  if (drag.edges != 0) {
    float left = target.Left(), bottom = target.Bottom(), right = target.Right(),
          top = target.Top();
    if (drag.edges & CropDrag::kTop) {
      top = Clamp(s.Top() + d.y, lim.Bottom(), lim.Top());
    } else if (drag.edges & CropDrag::kBottom) {
      bottom = Clamp(s.Bottom() + d.y, lim.Bottom(), lim.Top());
    }
    if (drag.edges & CropDrag::kLeft) {
      left = Clamp(s.Left() + d.x, lim.Left(), lim.Right());
    } else if (drag.edges & CropDrag::kRight) {
      right = Clamp(s.Right() + d.x, lim.Left(), lim.Right());
    }
    target = rect::FromSides(left, bottom, right, top);
    return;
  }
  // Shifts the rectangle back instead of clamping its sides, which keeps its size. With limits 0
  // to 128, a rectangle at 20 to 108 moved by 40 reaches 60 to 148 and is pushed back to 40 to
  // 128. If it is larger than the limits, the later corrections win and it lines up with the top
  // and right.
  rect moved = s + d;
  if (moved.Left() < lim.Left()) moved = moved + glm::vec2(lim.Left() - moved.Left(), 0);
  if (moved.Bottom() < lim.Bottom()) {
    moved = moved + glm::vec2(0, lim.Bottom() - moved.Bottom());
  }
  if (moved.Top() > lim.Top()) moved = moved + glm::vec2(0, lim.Top() - moved.Top());
  if (moved.Right() > lim.Right()) moved = moved + glm::vec2(lim.Right() - moved.Right(), 0);
  target = moved;
}

// Skips rectangles without a positive width and height. Draw relies on this: when the crop
// rectangle reaches past the window, the sides of a dimmed band cross and nothing must be drawn
// there.
void CropController::DrawRect(const Camera& camera, Shape& shape, const rect& r, double time) {
  if (!(r.Right() > r.Left()) || !(r.Top() > r.Bottom())) return;
  shape.SetRect(r);
  shape_drawer_.Draw(camera, shape, time);
}

void CropController::Draw(const Camera& camera, double time) {
  const rect w = camera.WorldWindow();
  const rect& k = crop_rect_;
  // Sizes in centimeters are converted on each call, so lines and handles keep their thickness on
  // screen as the view zooms.
  const float b =
      camera.ConvertDistance(kFrameWidthCm, CoordType::kCentimeters, CoordType::kWorldDistance);
  const float t = camera.ConvertDistance(kHandleThicknessCm, CoordType::kCentimeters,
                                         CoordType::kWorldDistance);
  const float l = camera.ConvertDistance(kHandleLengthCm, CoordType::kCentimeters,
                                         CoordType::kWorldDistance);

  // The dimmed bands around the rectangle.
  DrawRect(camera, dim_shape_, rect::FromSides(w.Left(), k.Top(), w.Right(), w.Top()), time);
  // The side bands stop at the rectangle's top and bottom, because the bands above and below
  // already span the window. Overlapping at 0.7 opacity would leave 0.09 of the page's light
  // instead of 0.3.
  DrawRect(camera, dim_shape_, rect::FromSides(w.Left(), k.Bottom(), k.Left(), k.Top()), time);
  DrawRect(camera, dim_shape_, rect::FromSides(w.Left(), w.Bottom(), w.Right(), k.Bottom()),
           time);
  DrawRect(camera, dim_shape_, rect::FromSides(k.Right(), k.Bottom(), w.Right(), k.Top()),
           time);

  // The frame just outside the rectangle.
  if (k.Right() > k.Left() && k.Top() > k.Bottom()) {
    rect frame = k;
    frame_shape_.SetRectAndBorder(frame, glm::vec2(b, b), false);
    shape_drawer_.Draw(camera, frame_shape_, time);
  }

  // The handles, all just outside the rectangle.
  handle_shape_.SetFillColor(kWhite);
  const float x0 = k.Left(), x1 = k.Right(), y0 = k.Bottom(), y1 = k.Top();
  const float xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
  // In a corner angle the horizontal bar includes the corner square and the vertical one is
  // shorter by t, so the two do not overlap and both arms measure l from the outer corner. The
  // bars in the middle of the edges are 2 * l long.
  const rect bars[] = {
      // Top-left corner.
      Bar({x0 - t, y1}, {x0 + l - t, y1 + t}),
      Bar({x0 - t, y1 - (l - t)}, {x0, y1}),
      // Top-right corner.
      Bar({x1 - (l - t), y1}, {x1 + t, y1 + t}),
      Bar({x1, y1 - (l - t)}, {x1 + t, y1}),
      // Bottom-left corner.
      Bar({x0 - t, y0 - t}, {x0 + l - t, y0}),
      Bar({x0 - t, y0}, {x0, y0 + (l - t)}),
      // Bottom-right corner.
      Bar({x1 - (l - t), y0 - t}, {x1 + t, y0}),
      Bar({x1, y0}, {x1 + t, y0 + (l - t)}),
      // Middles of the top, left, right and bottom edges.
      Bar({xm - l, y1}, {xm + l, y1 + t}),
      Bar({x0 - t, ym - l}, {x0, ym + l}),
      Bar({x1, ym - l}, {x1 + t, ym + l}),
      Bar({xm - l, y0 - t}, {xm + l, y0}),
  };
  for (const rect& bar : bars) DrawRect(camera, handle_shape_, bar, time);

  // The thirds grid while a handle is held (and while it fades).
  const float highlight = highlight_.Value();
  if (highlight > 0) {
    // The handles use this shape too, which is why its fill is set back to opaque white before
    // they are drawn on the next call.
    handle_shape_.SetFillColor(glm::vec4(1, 1, 1, highlight));
    const float width = k.Width(), height = k.Height();
    // Half the frame width on either side of the position centers the line on the third.
    const float h = b / 2;
    for (float x : {x0 + width / 3, x1 - width / 3}) {
      DrawRect(camera, handle_shape_, rect::FromSides(x - h, y0, x + h, y1), time);
    }
    for (float y : {y0 + height / 3, y1 - height / 3}) {
      DrawRect(camera, handle_shape_, rect::FromSides(x0, y - h, x1, y + h), time);
    }
  }
}

}  // namespace tools
}  // namespace corvane
