#ifndef PLATFORM_KX_VAR_H_
#define PLATFORM_KX_VAR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kx {

// A value exchanged with the page. Strings, numbers and booleans are plain values;
// arrays, dictionaries and array buffers are references: copies of a Var share the
// same container, as the page's objects do.
class Var {
 public:
  enum class Type {
    kUndefined,
    kNull,
    kBool,
    kInt32,
    kDouble,
    kString,
    kObject,
    kArray,
    kDictionary,
    kArrayBuffer,
    kResource,
  };
  struct Null {};

  Var() = default;  // undefined
  Var(Null) : type_(Type::kNull) {}
  Var(bool value) : type_(Type::kBool), bool_(value) {}
  Var(int32_t value) : type_(Type::kInt32), int_(value) {}
  Var(double value) : type_(Type::kDouble), double_(value) {}
  Var(const char* value);
  Var(const std::string& value);
  Var(std::string&& value);

  // An opaque host object or resource with the given id.
  static Var Object(int32_t id);
  static Var Resource(int32_t id);

  Type type() const { return type_; }
  bool is_undefined() const { return type_ == Type::kUndefined; }
  bool is_null() const { return type_ == Type::kNull; }
  bool is_bool() const { return type_ == Type::kBool; }
  bool is_int() const { return type_ == Type::kInt32; }
  bool is_double() const { return type_ == Type::kDouble; }
  bool is_number() const { return is_int() || is_double(); }
  bool is_string() const { return type_ == Type::kString; }
  bool is_object() const { return type_ == Type::kObject; }
  bool is_array() const { return type_ == Type::kArray; }
  bool is_dictionary() const { return type_ == Type::kDictionary; }
  bool is_array_buffer() const { return type_ == Type::kArrayBuffer; }
  bool is_resource() const { return type_ == Type::kResource; }

  // Conversions. AsBool: the boolean, else false. AsInt: an integer unchanged, a
  // double truncated toward zero (NaN gives 0; out of range saturates), else 0.
  // AsDouble: a number, else 0. AsString: a string's text, else "".
  bool AsBool() const;
  int32_t AsInt() const;
  double AsDouble() const;
  std::string AsString() const;
  // The id of an object or resource, else 0.
  int32_t AsId() const { return is_object() || is_resource() ? int_ : 0; }

  // "Var(UNDEFINED)", "Var(NULL)", "Var(true)", "Var(false)", "Var(%d)", "Var(%f)",
  // "Var<'%s'>", "Var(OBJECT)", "Var(ARRAY)", "Var(DICTIONARY)", "Var(ARRAY_BUFFER)",
  // "Var(RESOURCE)". The text fits the wrapper's 256-byte buffer: a longer one is cut
  // to 252 bytes followed by "..." (255 bytes).
  std::string DebugString() const;

  // True when both are the same value: equal plain values, or the same container.
  bool StrictlyEquals(const Var& other) const;

 protected:
  struct ArrayData {
    std::vector<Var> elements;
  };
  struct DictionaryData {
    std::vector<std::pair<std::string, Var>> entries;  // in insertion order
  };
  struct BufferData {
    std::vector<uint8_t> bytes;
    int32_t map_count = 0;
  };

  Type type_ = Type::kUndefined;
  bool bool_ = false;
  int32_t int_ = 0;
  double double_ = 0.0;
  std::shared_ptr<const std::string> string_;
  std::shared_ptr<ArrayData> array_;
  std::shared_ptr<DictionaryData> dictionary_;
  std::shared_ptr<BufferData> buffer_;
};

// An array of Vars.
class VarArray : public Var {
 public:
  // A new empty array.
  VarArray();
  // The array `var` refers to; for any other kind, an array of no elements that
  // belongs to nothing else.
  explicit VarArray(const Var& var);

  uint32_t GetLength() const;
  // Grows with undefined elements or cuts. True.
  bool SetLength(uint32_t length);
  // Undefined past the end.
  Var Get(uint32_t index) const;
  // Grows the array (with undefined elements) when `index` is past the end.
  bool Set(uint32_t index, const Var& value);
};

// A dictionary of string keys, in insertion order.
class VarDictionary : public Var {
 public:
  // A new empty dictionary.
  VarDictionary();
  // The dictionary `var` refers to; for any other kind, an empty one that belongs to
  // nothing else.
  explicit VarDictionary(const Var& var);

  // Undefined for a key that is absent or not a string.
  Var Get(const Var& key) const;
  // False (nothing changes) when the key is not a string.
  bool Set(const Var& key, const Var& value);
  void Delete(const Var& key);
  bool HasKey(const Var& key) const;
  // The keys as an array of strings, in insertion order.
  VarArray GetKeys() const;
  uint32_t GetSize() const;
};

// A byte buffer (the page's ArrayBuffer).
class VarArrayBuffer : public Var {
 public:
  // A new zero-filled buffer of `size_in_bytes`.
  explicit VarArrayBuffer(uint32_t size_in_bytes);
  // The buffer `var` refers to; for any other kind, a buffer that maps no bytes.
  explicit VarArrayBuffer(const Var& var);

  // 0 for a buffer that maps no bytes.
  uint32_t ByteLength() const;
  // The bytes, or null for a buffer that maps no bytes. Maps may nest; each Map is
  // paired with an Unmap. The pointer stays valid while any Var refers to the buffer.
  void* Map();
  void Unmap();
  // How many maps are open (for tests of the pairing).
  int32_t map_count() const;
};

}  // namespace kx

#endif  // PLATFORM_KX_VAR_H_
