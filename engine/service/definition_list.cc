/*
 * Resolves a type through two maps, ready objects first and recipes second, and treats a type
 * found in neither as fatal. A provided object is returned as it is on each call, while a
 * definition makes a new instance each time, so keeping one instance per service is left to the
 * caller. The registry asks for a type's dependencies before its instance.
 */
#include "engine/service/definition_list.h"

#include "engine/util/dbg/errors.h"
#include "engine/util/stringprintf.h"

namespace corvane {
namespace service {

namespace {

// Fixed numbers instead of __LINE__, so edits to this code leave the messages unchanged; the
// registry tests expect both.
constexpr int kGetInstanceErrorLine = 22;
constexpr int kGetDirectDependenciesErrorLine = 42;

// The noreturn mark lets the lookups below end without a return statement.
[[noreturn]] void NotDefined(TypeKey type, const char* function, int line) {
  RuntimeError(FormatErrorLocation(StringPrintf("Service %s is not defined", type.name()),
                                   function, __FILE__, line));
}

}  // namespace

DefinitionList::DefinitionList() {
  definitions_.max_load_factor(1.0);
  provided_.max_load_factor(1.0);
}

std::vector<TypeKey> DefinitionList::GetDefinedTypes() const {
  std::vector<TypeKey> types;
  types.reserve(definitions_.size() + provided_.size());
  for (const auto& entry : definitions_) types.push_back(entry.first);
  for (const auto& entry : provided_) types.push_back(entry.first);
  return types;
}

std::shared_ptr<void> DefinitionList::GetInstance(TypeKey type, const Registry& registry) const {
  auto provided = provided_.find(type);
  if (provided != provided_.end()) return provided->second;
  auto definition = definitions_.find(type);
  if (definition != definitions_.end()) return definition->second->CreateInstance(registry);
  NotDefined(type, "GetInstance", kGetInstanceErrorLine);
}

TypeKeySet DefinitionList::GetDirectDependencies(TypeKey type) const {
  if (provided_.count(type) != 0) return TypeKeySet();
  auto definition = definitions_.find(type);
  if (definition != definitions_.end()) return definition->second->GetDirectDependencies();
  NotDefined(type, "GetDirectDependencies", kGetDirectDependenciesErrorLine);
}

}  // namespace service
}  // namespace corvane
