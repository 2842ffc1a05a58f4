/*
 * Implements a tagged value in which type_ tells which of the storage members counts. Scalars are
 * held directly, text sits in a shared constant string, and containers sit behind shared pointers,
 * so a change made through one copy shows in the others. VarArray, VarDictionary and
 * VarArrayBuffer add no fields of their own: they are views that set or check the tag and then
 * work on the matching pointer. The array and dictionary views always build a container when given
 * another kind, which lets their methods dereference without a null check.
 */
#include "platform/kx/var.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kx {
namespace {

constexpr size_t kDebugTextLimit = 255;  // the wrapper's 256-byte text and its NUL

std::string FitDebugText(std::string text) {
  if (text.size() <= kDebugTextLimit) return text;
  // Leaves room for the three dots: a 300-byte text becomes 252 bytes plus "...", 255 in total.
  text.resize(kDebugTextLimit - 3);
  text += "...";
  return text;
}

}  // namespace

Var::Var(const char* value)
    : type_(Type::kString), string_(std::make_shared<const std::string>(value ? value : "")) {}

Var::Var(const std::string& value)
    : type_(Type::kString), string_(std::make_shared<const std::string>(value)) {}

Var::Var(std::string&& value)
    : type_(Type::kString), string_(std::make_shared<const std::string>(std::move(value))) {}

// The id shares int_ with integers, but the tag keeps them apart: AsInt() gives 0 for an object,
// while AsId() returns the id.
Var Var::Object(int32_t id) {
  Var var;
  var.type_ = Type::kObject;
  var.int_ = id;
  return var;
}

Var Var::Resource(int32_t id) {
  Var var;
  var.type_ = Type::kResource;
  var.int_ = id;
  return var;
}

bool Var::AsBool() const { return is_bool() && bool_; }

int32_t Var::AsInt() const {
  if (is_int()) return int_;
  if (!is_double()) return 0;
  // NaN fails both range comparisons below and would reach the cast, so it is handled first.
  if (std::isnan(double_)) return 0;
  const double truncated = std::trunc(double_);
  // The limits are tested before the cast because converting an out-of-range double to int32_t is
  // undefined. For example, 3e9 gives 2147483647, and -3.7 passes both tests and gives -3.
  if (truncated >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (truncated <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(truncated);
}

double Var::AsDouble() const {
  if (is_double()) return double_;
  if (is_int()) return static_cast<double>(int_);
  return 0.0;
}

std::string Var::AsString() const { return is_string() ? *string_ : std::string(); }

std::string Var::DebugString() const {
  switch (type_) {
    case Type::kUndefined: return "Var(UNDEFINED)";
    case Type::kNull: return "Var(NULL)";
    case Type::kBool: return bool_ ? "Var(true)" : "Var(false)";
    case Type::kInt32: return "Var(" + std::to_string(int_) + ")";
    case Type::kDouble: {
      // The first call only measures, without the terminating NUL: 1.5 prints as "Var(1.500000)",
      // so n is 13. The second is given 14 bytes, and its NUL lands on the string's own
      // terminator.
      const int n = snprintf(nullptr, 0, "Var(%f)", double_);
      std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
      if (n > 0) snprintf(&text[0], text.size() + 1, "Var(%f)", double_);
      return FitDebugText(std::move(text));
    }
    // The wrapping adds 7 bytes, so a string of up to 248 bytes is shown whole; a longer one loses
    // its closing quote and bracket to the dots.
    case Type::kString: return FitDebugText("Var<'" + *string_ + "'>");
    case Type::kObject: return "Var(OBJECT)";
    case Type::kArray: return "Var(ARRAY)";
    case Type::kDictionary: return "Var(DICTIONARY)";
    case Type::kArrayBuffer: return "Var(ARRAY_BUFFER)";
    case Type::kResource: return "Var(RESOURCE)";
  }
  return "Var(UNDEFINED)";
}

bool Var::StrictlyEquals(const Var& other) const {
  // There is no numeric conversion: the integer 1 and the double 1.0 are different values here.
  if (type_ != other.type_) return false;
  switch (type_) {
    case Type::kUndefined:
    case Type::kNull: return true;
    case Type::kBool: return bool_ == other.bool_;
    case Type::kInt32:
    case Type::kObject:
    case Type::kResource: return int_ == other.int_;
    // Follows floating-point comparison, so NaN is not equal even to itself.
    case Type::kDouble: return double_ == other.double_;
    case Type::kString: return *string_ == *other.string_;
    // Containers compare by identity: two separate arrays with the same elements are not equal.
    case Type::kArray: return array_ == other.array_;
    case Type::kDictionary: return dictionary_ == other.dictionary_;
    case Type::kArrayBuffer: return buffer_ == other.buffer_;
  }
  return false;
}

// VarArray

VarArray::VarArray() {
  type_ = Type::kArray;
  array_ = std::make_shared<ArrayData>();
}

VarArray::VarArray(const Var& var) : Var(var) {
  if (!var.is_array()) {
    *static_cast<Var*>(this) = VarArray();
  }
}

uint32_t VarArray::GetLength() const {
  return static_cast<uint32_t>(array_->elements.size());
}

bool VarArray::SetLength(uint32_t length) {
  // Resizes the shared container, so other Vars that refer to this array see the new length.
  array_->elements.resize(length);
  return true;
}

Var VarArray::Get(uint32_t index) const {
  if (index >= array_->elements.size()) return Var();
  return array_->elements[index];
}

bool VarArray::Set(uint32_t index, const Var& value) {
  if (index >= array_->elements.size()) {
    // The largest index would need a length of 4294967296, which GetLength() could not report in
    // 32 bits.
    if (index == std::numeric_limits<uint32_t>::max()) return false;
    // Setting index 5 in an array of two elements makes the length 6 and leaves elements 2 to 4
    // undefined.
    array_->elements.resize(static_cast<size_t>(index) + 1);
  }
  array_->elements[index] = value;
  return true;
}

// VarDictionary

VarDictionary::VarDictionary() {
  type_ = Type::kDictionary;
  dictionary_ = std::make_shared<DictionaryData>();
}

VarDictionary::VarDictionary(const Var& var) : Var(var) {
  if (!var.is_dictionary()) {
    *static_cast<Var*>(this) = VarDictionary();
  }
}

Var VarDictionary::Get(const Var& key) const {
  if (!key.is_string()) return Var();
  const std::string name = key.AsString();
  // Entries are a plain vector searched from the front, so lookups take time in proportion to the
  // size but insertion order is kept.
  for (const auto& entry : dictionary_->entries) {
    if (entry.first == name) return entry.second;
  }
  return Var();
}

bool VarDictionary::Set(const Var& key, const Var& value) {
  if (!key.is_string()) return false;
  std::string name = key.AsString();
  for (auto& entry : dictionary_->entries) {
    if (entry.first == name) {
      // Overwrites in place, so the key keeps its position and stays unique. A key that was
      // deleted and set again goes to the end instead.
      entry.second = value;
      return true;
    }
  }
  dictionary_->entries.emplace_back(std::move(name), value);
  return true;
}

void VarDictionary::Delete(const Var& key) {
  if (!key.is_string()) return;
  const std::string name = key.AsString();
  auto& entries = dictionary_->entries;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->first == name) {
      entries.erase(it);
      // Erasing invalidates the iterator, so the loop must stop here; keys are unique, so nothing
      // further could match.
      return;
    }
  }
}

bool VarDictionary::HasKey(const Var& key) const {
  if (!key.is_string()) return false;
  const std::string name = key.AsString();
  for (const auto& entry : dictionary_->entries) {
    if (entry.first == name) return true;
  }
  return false;
}

// Builds a separate array each time; changing it, or the dictionary later, does not affect the
// other.
VarArray VarDictionary::GetKeys() const {
  VarArray keys;
  keys.SetLength(static_cast<uint32_t>(dictionary_->entries.size()));
  uint32_t i = 0;
  for (const auto& entry : dictionary_->entries) keys.Set(i++, Var(entry.first));
  return keys;
}

uint32_t VarDictionary::GetSize() const {
  return static_cast<uint32_t>(dictionary_->entries.size());
}

// VarArrayBuffer

VarArrayBuffer::VarArrayBuffer(uint32_t size_in_bytes) {
  type_ = Type::kArrayBuffer;
  buffer_ = std::make_shared<BufferData>();
  // One spare byte keeps the mapping of an empty buffer non-null.
  buffer_->bytes.reserve(static_cast<size_t>(size_in_bytes) + 1);
  // Stays within the capacity reserved above, so the storage is not reallocated.
  buffer_->bytes.resize(size_in_bytes, 0);
}

VarArrayBuffer::VarArrayBuffer(const Var& var) : Var(var) {
  // A buffer of another kind keeps no data: it maps no bytes.
  if (!var.is_array_buffer()) buffer_.reset();
}

uint32_t VarArrayBuffer::ByteLength() const {
  return buffer_ ? static_cast<uint32_t>(buffer_->bytes.size()) : 0;
}

void* VarArrayBuffer::Map() {
  if (!buffer_) return nullptr;
  // The count lives in the shared buffer, so maps opened through different copies add up.
  ++buffer_->map_count;
  return buffer_->bytes.data();
}

void VarArrayBuffer::Unmap() {
  // An Unmap without an open map is ignored, which keeps the count from going negative. The bytes
  // themselves are not freed here.
  if (buffer_ && buffer_->map_count > 0) --buffer_->map_count;
}

int32_t VarArrayBuffer::map_count() const { return buffer_ ? buffer_->map_count : 0; }

}  // namespace kx
