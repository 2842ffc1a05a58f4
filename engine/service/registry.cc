#include "engine/service/registry.h"

#include <utility>
#include <vector>

#include "engine/service/definition_list.h"
#include "engine/util/dbg/errors.h"
#include "engine/util/stringprintf.h"

namespace corvane {
namespace service {

namespace {
constexpr int kFindTypeErrorLine = 21;
constexpr int kInstantiateTypeErrorLine = 40;
}  // namespace

Registry::Registry(std::unique_ptr<DefinitionList> definitions)
    : definitions_(std::move(definitions)) {
  instances_.max_load_factor(1.0);
  for (TypeKey type : definitions_->GetDefinedTypes()) InstantiateType(type);
}

// The list goes first (provided objects, then definitions), then the instances.
Registry::~Registry() { definitions_.reset(); }

std::shared_ptr<void> Registry::FindType(TypeKey type) const {
  auto it = instances_.find(type);
  if (it == instances_.end()) {
    RuntimeError(FormatErrorLocation(
        StringPrintf("Type %s has not been instantiated!", type.name()), "FindType", __FILE__,
        kFindTypeErrorLine));
  }
  return it->second;
}

void Registry::InstantiateType(TypeKey type) {
  auto existing = instances_.find(type);
  if (existing != instances_.end()) {
    if (existing->second) return;
    RuntimeError(FormatErrorLocation(
        StringPrintf("Could not construct %s, circular dependency found.", type.name()),
        "InstantiateType", __FILE__, kInstantiateTypeErrorLine));
  }
  // Mark the type as being created. No iterator into the table is kept across the
  // recursion below: creating dependencies inserts entries and may rehash.
  instances_.emplace(type, nullptr);
  for (TypeKey dependency : definitions_->GetDirectDependencies(type)) {
    InstantiateType(dependency);
  }
  std::shared_ptr<void> instance = definitions_->GetInstance(type, *this);
  instances_[type] = std::move(instance);
}

}  // namespace service
}  // namespace corvane
