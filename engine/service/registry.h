#ifndef CORVANE_ENGINE_SERVICE_REGISTRY_H_
#define CORVANE_ENGINE_SERVICE_REGISTRY_H_

#include <memory>
#include <unordered_map>
#include <utility>

#include "engine/service/definition.h"

namespace corvane {
namespace service {

class DefinitionList;

// Creates every service of a DefinitionList exactly once, each after the services it
// depends on, and hands them out by interface type. The set of services is fixed once
// the constructor returns. A dependency cycle, a missing definition or the lookup of a
// type without an instance is a broken composition and fatal. Main thread only.
class Registry {
 public:
  explicit Registry(std::unique_ptr<DefinitionList> definitions);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The service of interface T; shares its ownership.
  template <typename T>
  std::shared_ptr<T> Get() const {
    std::shared_ptr<void> instance = FindType(KeyOf<T>());
    T* view = static_cast<T*>(instance.get());
    return std::shared_ptr<T>(std::move(instance), view);
  }

  // The instance of `type`; fatal when it has none.
  std::shared_ptr<void> FindType(TypeKey type) const;

 private:
  // Creates `type` and, before it, everything it depends on.
  void InstantiateType(TypeKey type);

  // An entry whose pointer is empty marks a service being created.
  std::unordered_map<TypeKey, std::shared_ptr<void>> instances_;
  std::unique_ptr<DefinitionList> definitions_;
};

}  // namespace service
}  // namespace corvane

#endif  // CORVANE_ENGINE_SERVICE_REGISTRY_H_
