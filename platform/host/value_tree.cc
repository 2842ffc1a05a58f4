/*
 * Converts page values to JSON trees and back by deep copy, so neither side shares storage with
 * the other. Two recursive helpers, one for each direction, switch on the value's type and pass a
 * depth that starts at 0 and grows by one per container level. That depth is the only state they
 * carry, and past the limit both give null instead of recursing further, which is also what ends a
 * walk through a container that holds itself.
 */
#include "platform/host/value_tree.h"

#include <cstring>
#include <limits>
#include <string>

namespace kxhost {
namespace {

// The top value has depth 0, so depth 64 is still converted and 65 is not: an array at depth 64
// keeps its length, but its elements, plain numbers included, all become null.
ValueTree ToTree(const kx::Var& var, int depth) {
  if (depth > kMaxValueTreeDepth) return nullptr;
  switch (var.type()) {
    case kx::Var::Type::kBool: return var.AsBool();
    case kx::Var::Type::kInt32: return var.AsInt();
    case kx::Var::Type::kDouble: return var.AsDouble();
    case kx::Var::Type::kString: return var.AsString();
    case kx::Var::Type::kArray: {
      kx::VarArray array(var);
      ValueTree tree = ValueTree::array();
      for (uint32_t i = 0; i < array.GetLength(); ++i) {
        // An element that can't be converted is still pushed, as null, so later elements keep
        // their indexes.
        tree.push_back(ToTree(array.Get(i), depth + 1));
      }
      return tree;
    }
    case kx::Var::Type::kDictionary: {
      kx::VarDictionary dictionary(var);
      ValueTree tree = ValueTree::object();
      const kx::VarArray keys = dictionary.GetKeys();
      for (uint32_t i = 0; i < keys.GetLength(); ++i) {
        const kx::Var key = keys.Get(i);
        // New keys are appended, so the tree's key order is the order GetKeys returns.
        tree[key.AsString()] = ToTree(dictionary.Get(key), depth + 1);
      }
      return tree;
    }
    case kx::Var::Type::kArrayBuffer: {
      kx::VarArrayBuffer buffer(var);
      const uint32_t length = buffer.ByteLength();
      std::vector<uint8_t> bytes(length);
      const void* data = buffer.Map();
      // The copy must come before Unmap. If Map gives null, the result keeps its length and stays
      // filled with zeros.
      if (data && length > 0) memcpy(bytes.data(), data, length);
      buffer.Unmap();
      return ValueTree::binary(std::move(bytes));
    }
    case kx::Var::Type::kUndefined:
    case kx::Var::Type::kNull:
    case kx::Var::Type::kObject:
    case kx::Var::Type::kResource:
      break;
  }
  return nullptr;
}

kx::Var FromTree(const ValueTree& tree, int depth) {
  if (depth > kMaxValueTreeDepth) return kx::Var(kx::Var::Null());
  switch (tree.type()) {
    case ValueTree::value_t::boolean: return kx::Var(tree.get<bool>());
    case ValueTree::value_t::number_integer: {
      const int64_t value = tree.get<int64_t>();
      if (value >= std::numeric_limits<int32_t>::min() &&
          value <= std::numeric_limits<int32_t>::max()) {
        return kx::Var(static_cast<int32_t>(value));
      }
      // 2147483648 is one past the 32-bit range and becomes 2147483648.0; beyond 2^53 in
      // magnitude, a double can't hold every integer, so low digits may be rounded.
      return kx::Var(static_cast<double>(value));
    }
    // The JSON parser stores non-negative integers as unsigned, so small values such as 5 can
    // arrive here too; only the upper bound needs a test.
    case ValueTree::value_t::number_unsigned: {
      const uint64_t value = tree.get<uint64_t>();
      if (value <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return kx::Var(static_cast<int32_t>(value));
      }
      return kx::Var(static_cast<double>(value));
    }
    case ValueTree::value_t::number_float: return kx::Var(tree.get<double>());
    case ValueTree::value_t::string: return kx::Var(tree.get<std::string>());
    case ValueTree::value_t::array: {
      kx::VarArray array;
      array.SetLength(static_cast<uint32_t>(tree.size()));
      uint32_t i = 0;
      for (const ValueTree& element : tree) array.Set(i++, FromTree(element, depth + 1));
      return array;
    }
    case ValueTree::value_t::object: {
      kx::VarDictionary dictionary;
      for (auto it = tree.begin(); it != tree.end(); ++it) {
        dictionary.Set(kx::Var(it.key()), FromTree(it.value(), depth + 1));
      }
      return dictionary;
    }
    case ValueTree::value_t::binary: {
      const auto& bytes = tree.get_binary();
      kx::VarArrayBuffer buffer(static_cast<uint32_t>(bytes.size()));
      void* data = buffer.Map();
      if (data && !bytes.empty()) memcpy(data, bytes.data(), bytes.size());
      buffer.Unmap();
      return buffer;
    }
    case ValueTree::value_t::null:
    case ValueTree::value_t::discarded:
      break;
  }
  return kx::Var(kx::Var::Null());
}

}  // namespace

ValueTree ToValueTree(const kx::Var& var) { return ToTree(var, 0); }

kx::Var FromValueTree(const ValueTree& tree) { return FromTree(tree, 0); }

std::vector<uint8_t> DecodeBytes(const ValueTree& tree) {
  if (!tree.is_binary()) return {};
  const auto& bytes = tree.get_binary();
  // Copies just the bytes; a subtype tag on the binary value is dropped.
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace kxhost
