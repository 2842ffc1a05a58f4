#ifndef PLATFORM_HOST_VALUE_TREE_H_
#define PLATFORM_HOST_VALUE_TREE_H_

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/kx/var.h"

namespace kxhost {

// A page value as the host keeps it: a JSON tree whose keys keep their insertion
// order; byte buffers are binary values.
using ValueTree = nlohmann::ordered_json;

// Containers nested deeper than this (or referring to themselves) become null.
constexpr int kMaxValueTreeDepth = 64;

// A deep copy of `var`. Undefined and null become null; objects and resources, which
// the page cannot read, become null too.
ValueTree ToValueTree(const kx::Var& var);

// A new Var for `tree`: integers that fit 32 bits become integers, other numbers
// doubles; binary values become array buffers.
kx::Var FromValueTree(const ValueTree& tree);

// The bytes of a binary value; empty for anything else.
std::vector<uint8_t> DecodeBytes(const ValueTree& tree);

}  // namespace kxhost

#endif  // PLATFORM_HOST_VALUE_TREE_H_
