#ifndef CORVANE_ENGINE_SCENE_TYPES_ELEMENT_ATTRIBUTES_H_
#define CORVANE_ENGINE_SCENE_TYPES_ELEMENT_ATTRIBUTES_H_

namespace corvane {

// The flags of an element, in the order of the fields of proto::ElementAttributes.
struct ElementAttributes {
  bool selectable = true;
  bool erasable = true;
  bool pushable_a = false;  // Carried unchanged.
  bool pushable_b = false;  // Carried unchanged.

  bool operator==(const ElementAttributes& o) const {
    return selectable == o.selectable && erasable == o.erasable && pushable_a == o.pushable_a &&
           pushable_b == o.pushable_b;
  }
  bool operator!=(const ElementAttributes& o) const { return !(*this == o); }
};

}  // namespace corvane

#endif  // CORVANE_ENGINE_SCENE_TYPES_ELEMENT_ATTRIBUTES_H_
