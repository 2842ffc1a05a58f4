#ifndef CORVANE_ENGINE_SCENE_TYPES_ELEMENT_ATTRIBUTES_H_
#define CORVANE_ENGINE_SCENE_TYPES_ELEMENT_ATTRIBUTES_H_

namespace corvane {

// An element's flags, fixed when it is added. The tools read them: the selection keeps
// selectable elements, the magic eraser skips elements that are not erasable, the pusher's
// filters test the two further flags.
struct ElementAttributes {
  bool selectable = true;
  bool erasable = true;
  bool pushable_a = false;
  bool pushable_b = false;

  ElementAttributes() = default;
  ElementAttributes(bool selectable_flag, bool erasable_flag, bool pushable_a_flag,
                    bool pushable_b_flag)
      : selectable(selectable_flag),
        erasable(erasable_flag),
        pushable_a(pushable_a_flag),
        pushable_b(pushable_b_flag) {}

  bool operator==(const ElementAttributes& o) const {
    return selectable == o.selectable && erasable == o.erasable && pushable_a == o.pushable_a &&
           pushable_b == o.pushable_b;
  }
  bool operator!=(const ElementAttributes& o) const { return !(*this == o); }
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_TYPES_ELEMENT_ATTRIBUTES_H_
