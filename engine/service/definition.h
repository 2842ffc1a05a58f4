#ifndef CORVANE_ENGINE_SERVICE_DEFINITION_H_
#define CORVANE_ENGINE_SERVICE_DEFINITION_H_

#include <memory>
#include <tuple>
#include <typeindex>
#include <typeinfo>
#include <unordered_set>

namespace corvane {
namespace service {

class Registry;

// A service is known by the run-time type identity of its interface.
using TypeKey = std::type_index;
using TypeKeySet = std::unordered_set<TypeKey>;

template <typename T>
TypeKey KeyOf() {
  return TypeKey(typeid(T));
}

namespace service_internal {

// The type-erased recipe of one service.
class Definition {
 public:
  virtual ~Definition() = default;
  // A new service object, viewed as its interface, type-erased. Every dependency must
  // exist in `registry` already.
  virtual std::shared_ptr<void> CreateInstance(const Registry& registry) = 0;
  // The interfaces the service's constructor needs.
  virtual TypeKeySet GetDirectDependencies() const = 0;
};

template <typename Interface, typename Implementation, typename DependencyTuple>
class TypedDefinition;

// Makes an Implementation from the services of the interfaces Dependencies..., passed
// to its constructor as shared pointers in that order.
template <typename Interface, typename Implementation, typename... Dependencies>
class TypedDefinition<Interface, Implementation, std::tuple<Dependencies*...>>
    : public Definition {
 public:
  std::shared_ptr<void> CreateInstance(const Registry& registry) override;

  TypeKeySet GetDirectDependencies() const override {
    TypeKeySet dependencies;
    dependencies.max_load_factor(1.0);
    (dependencies.insert(KeyOf<Dependencies>()), ...);
    return dependencies;
  }
};

}  // namespace service_internal
}  // namespace service
}  // namespace corvane

#endif  // CORVANE_ENGINE_SERVICE_DEFINITION_H_
