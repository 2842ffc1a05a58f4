#ifndef CORVANE_ENGINE_UTIL_ELEMENT_ID_H_
#define CORVANE_ENGINE_UTIL_ELEMENT_ID_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

// The engine's handle of an element: one word, kind in bits 0-1, serial in bits 2-31.
class ElementId {
 public:
  enum Kind : uint32_t {
    kInvalidKind = 0,
    kPoly = 1,
  };

  // The invalid id (word 0).
  constexpr ElementId() : word_(0) {}
  // The word (serial << 2) | kind. Neither part is masked: callers pass a kind below 4
  // and a serial below 2^30.
  constexpr ElementId(uint32_t kind, uint32_t serial) : word_((serial << 2) | kind) {}

  static constexpr ElementId FromWord(uint32_t word) {
    ElementId id;
    id.word_ = word;
    return id;
  }

  constexpr uint32_t Word() const { return word_; }
  constexpr uint32_t Kind() const { return word_ & 0x3u; }
  constexpr uint32_t Serial() const { return word_ >> 2; }
  constexpr bool IsValid() const { return word_ != 0; }

  // The serial alone, "%u".
  std::string ToString() const;
  // "POLY" for kind 1, empty for the others.
  std::string KindName() const;

  constexpr bool operator==(const ElementId& other) const { return word_ == other.word_; }
  constexpr bool operator!=(const ElementId& other) const { return word_ != other.word_; }
  constexpr bool operator<(const ElementId& other) const { return word_ < other.word_; }

 private:
  uint32_t word_;
};

constexpr ElementId kInvalidElementId = ElementId();

}  // namespace corvane

namespace std {
template <>
struct hash<corvane::ElementId> {
  size_t operator()(const corvane::ElementId& id) const {
    return std::hash<uint32_t>()(id.Word());
  }
};
}  // namespace std

#endif  // CORVANE_ENGINE_UTIL_ELEMENT_ID_H_
