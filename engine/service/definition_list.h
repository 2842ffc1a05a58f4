#ifndef CORVANE_ENGINE_SERVICE_DEFINITION_LIST_H_
#define CORVANE_ENGINE_SERVICE_DEFINITION_LIST_H_

#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/service/definition.h"
#include "engine/service/registry.h"

namespace corvane {
namespace service {

namespace service_internal {

// The dependencies of a definition as a tuple of pointer types. They may be named one
// by one (A, B) or as one tuple of pointer types (std::tuple<A*, B*>).
template <typename... Dependencies>
struct DependencyTuple {
  using type = std::tuple<Dependencies*...>;
};
template <typename... Dependencies>
struct DependencyTuple<std::tuple<Dependencies*...>> {
  using type = std::tuple<Dependencies*...>;
};

}  // namespace service_internal

// Says, for each interface type, how to make its service or which ready object to use.
// A type is either defined or provided, never both; a later entry for a type replaces
// the earlier one.
class DefinitionList {
 public:
  DefinitionList();
  DefinitionList(const DefinitionList&) = delete;
  DefinitionList& operator=(const DefinitionList&) = delete;

  // The service of Interface is an Implementation made from the services of
  // Dependencies..., given to its constructor as shared pointers in that order. The
  // dependencies may also be given as one std::tuple of pointer types.
  template <typename Interface, typename Implementation, typename... Dependencies>
  void Define() {
    const TypeKey key = KeyOf<Interface>();
    provided_.erase(key);
    definitions_[key] = std::make_unique<service_internal::TypedDefinition<
        Interface, Implementation,
        typename service_internal::DependencyTuple<Dependencies...>::type>>();
  }

  // The service of Interface is `object`. One object may be provided under several
  // interfaces.
  template <typename Interface>
  void Provide(std::shared_ptr<Interface> object) {
    const TypeKey key = KeyOf<Interface>();
    definitions_.erase(key);
    provided_[key] = std::shared_ptr<void>(std::move(object));
  }

  // Every defined type, then every provided type.
  std::vector<TypeKey> GetDefinedTypes() const;

  // The provided object, or a new instance made by the definition. A type neither
  // defined nor provided is fatal.
  std::shared_ptr<void> GetInstance(TypeKey type, const Registry& registry) const;

  // What the type's service needs: nothing for a provided object. A type neither
  // defined nor provided is fatal.
  TypeKeySet GetDirectDependencies(TypeKey type) const;

 private:
  std::unordered_map<TypeKey, std::unique_ptr<service_internal::Definition>> definitions_;
  std::unordered_map<TypeKey, std::shared_ptr<void>> provided_;
};

namespace service_internal {

template <typename Interface, typename Implementation, typename... Dependencies>
std::shared_ptr<void>
TypedDefinition<Interface, Implementation, std::tuple<Dependencies*...>>::CreateInstance(
    const Registry& registry) {
  // Braces: the lookups run in the order of the constructor's parameters.
  std::tuple<std::shared_ptr<Dependencies>...> dependencies{registry.Get<Dependencies>()...};
  std::shared_ptr<Interface> instance = std::apply(
      [](auto&&... deps) { return std::make_shared<Implementation>(std::move(deps)...); },
      std::move(dependencies));
  return std::shared_ptr<void>(std::move(instance));
}

}  // namespace service_internal
}  // namespace service
}  // namespace corvane

#endif  // CORVANE_ENGINE_SERVICE_DEFINITION_LIST_H_
