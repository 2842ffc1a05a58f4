/*
 * Builds registries from small lists of numbered services and checks which services are made, in
 * what order, with which dependencies, and when they are destroyed. Making a service adds a log
 * line and takes the next number from a counter, so order can be read from either. The valid lists
 * share one table whose rows fill a list, compare the log and may run a check of their own. The
 * death tests build broken compositions and match the fatal message; as the definitions sit in a
 * hash map, the cycle cases first work out which type creation starts with.
 */
#include "engine/service/registry.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "engine/service/definition_list.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"

namespace corvane {
namespace service {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// What the test services write: "make N" when made, "drop N" when destroyed.
std::vector<std::string>& Log() {
  // Shared by all tests in the process, so old lines stay until someone clears them.
  static std::vector<std::string> log;
  return log;
}
int& Sequence() {
  // Incremented before use, so the first node after a reset gets number 1.
  static int sequence = 0;
  return sequence;
}

// Every test service is a Node: it keeps its dependencies and the order of its making.
struct Node {
  Node(std::string n, std::vector<std::shared_ptr<Node>> d)
      : name(std::move(n)), deps(std::move(d)), made_at(++Sequence()) {
    // Reads the member, because the parameter `n` has been moved from.
    Log().push_back("make " + name);
  }
  // The body runs before the members are destroyed, so a node's line comes before the lines of
  // dependencies that it was the last to own.
  virtual ~Node() { Log().push_back("drop " + name); }
  std::string name;
  // Shared ownership: a node keeps its dependencies alive even after the registry is gone.
  std::vector<std::shared_ptr<Node>> deps;
  int made_at;
};

// Interface N, and two implementations of it.
template <int N>
struct I : virtual Node {
  // The most derived class initializes a virtual base, so this initializer is skipped when an
  // Impl, OtherImpl or Both is made, and no extra line is logged. It is needed because Node has no
  // default constructor.
  I() : Node("", {}) {}
};

template <int N>
struct Impl : I<N> {
  // Takes any number of shared pointers, including none, and keeps them in parameter order; each
  // converts to a Node pointer because every interface here derives from Node.
  template <typename... D>
  explicit Impl(std::shared_ptr<D>... d)
      : Node(std::to_string(N), std::vector<std::shared_ptr<Node>>{d...}) {}
};

// Differs from Impl only in its name, which lets the log show which implementation was used.
template <int N>
struct OtherImpl : I<N> {
  template <typename... D>
  explicit OtherImpl(std::shared_ptr<D>... d)
      : Node("other " + std::to_string(N), std::vector<std::shared_ptr<Node>>{d...}) {}
};

// One object offered as interfaces 5 and 6.
struct Both : I<5>, I<6> {
  // Both interfaces share the one virtual Node, so a single "make both" is logged.
  Both() : Node("both", {}) {}
};

template <typename T>
std::string NameOf() {
  // The text depends on the compiler, so expected messages are built from it instead of being
  // spelled out.
  return typeid(T).name();
}

class RegistryTest : public ::testing::Test {
 protected:
  // Runs once per test, not per table row; the table loop clears the log itself.
  void SetUp() override {
    Log().clear();
    Sequence() = 0;
  }
};

// Every service of the registry was made after each of its dependencies, and the
// dependencies it holds are the registry's own instances.
template <typename T>
void ExpectMadeAfterItsDependencies(const Registry& registry) {
  std::shared_ptr<T> node = registry.Get<T>();
  for (const auto& dep : node->deps) {
    // Strictly less, since no two nodes share a number.
    EXPECT_LT(dep->made_at, node->made_at) << node->name << " needs " << dep->name;
  }
}

TEST_F(RegistryTest, DefinitionListsAndTheirServices) {
  struct Case {
    const char* what;
    std::function<void(DefinitionList*)> fill;
    std::vector<std::string> logged;  // From filling the list to the built registry, in any order.
    // May be null when the log alone settles the case.
    std::function<void(const Registry&)> check;
  } cases[] = {
      {"a chain is made from its end",
       [](DefinitionList* list) {
         // The order is the same whichever type creation starts with: starting at 1 makes 2, then
         // 1, and 0 follows later.
         list->Define<I<0>, Impl<0>, I<1>>();
         list->Define<I<1>, Impl<1>, I<2>>();
         list->Define<I<2>, Impl<2>>();
       },
       {"make 0", "make 1", "make 2"},
       [](const Registry&) {
         EXPECT_THAT(Log(), ElementsAre("make 2", "make 1", "make 0"));
       }},
      {"a shared dependency is made once and given to every dependent",
       [](DefinitionList* list) {
         list->Define<I<0>, Impl<0>, I<1>, I<2>>();
         list->Define<I<1>, Impl<1>, I<3>>();
         list->Define<I<2>, Impl<2>, I<3>>();
         list->Define<I<3>, Impl<3>>();
       },
       {"make 0", "make 1", "make 2", "make 3"},
       [](const Registry& registry) {
         // Held as a Node pointer, the type in which the dependents store their dependencies.
         std::shared_ptr<Node> shared = registry.Get<I<3>>();
         EXPECT_EQ(registry.Get<I<1>>()->deps.at(0), shared);
         EXPECT_EQ(registry.Get<I<2>>()->deps.at(0), shared);
         ExpectMadeAfterItsDependencies<I<0>>(registry);
         ExpectMadeAfterItsDependencies<I<1>>(registry);
         ExpectMadeAfterItsDependencies<I<2>>(registry);
       }},
      {"dependencies reach the constructor in the order they are named",
       [](DefinitionList* list) {
         // Named as 3, 1, 2, so passing them in numeric order would be noticed.
         list->Define<I<0>, Impl<0>, I<3>, I<1>, I<2>>();
         list->Define<I<1>, Impl<1>>();
         list->Define<I<2>, Impl<2>>();
         list->Define<I<3>, Impl<3>>();
       },
       {"make 0", "make 1", "make 2", "make 3"},
       [](const Registry& registry) {
         const auto& deps = registry.Get<I<0>>()->deps;
         ASSERT_EQ(deps.size(), 3u);
         EXPECT_EQ(deps[0]->name, "3");
         EXPECT_EQ(deps[1]->name, "1");
         EXPECT_EQ(deps[2]->name, "2");
       }},
      {"dependencies may be named as one tuple of pointer types",
       [](DefinitionList* list) {
         list->Define<I<0>, Impl<0>, std::tuple<I<2>*, I<1>*>>();
         // An empty tuple means no dependencies, just like naming none.
         list->Define<I<1>, Impl<1>, std::tuple<>>();
         list->Define<I<2>, Impl<2>>();
       },
       {"make 0", "make 1", "make 2"},
       [](const Registry& registry) {
         const auto& deps = registry.Get<I<0>>()->deps;
         ASSERT_EQ(deps.size(), 2u);
         EXPECT_EQ(deps[0]->name, "2");
         EXPECT_EQ(deps[1]->name, "1");
       }},
      {"an object provided under two interfaces is not made by the registry",
       [](DefinitionList* list) {
         auto both = std::make_shared<Both>();
         // The pointer is converted to each interface before its type is erased. The registry
         // casts it back to that same interface, so storing a plain pointer to Both under either
         // key would give a wrong view.
         list->Provide<I<5>>(both);
         list->Provide<I<6>>(both);
         list->Define<I<0>, Impl<0>, I<5>, I<6>>();
         // Removes the "make both" line, leaving only what the registry makes.
         Log().clear();
       },
       {"make 0"},
       [](const Registry& registry) {
         std::shared_ptr<I<5>> five = registry.Get<I<5>>();
         std::shared_ptr<I<6>> six = registry.Get<I<6>>();
         EXPECT_EQ(five->name, "both");
         // The two interface parts lie at different addresses inside the object, so both are cast
         // down to Both before comparing.
         EXPECT_EQ(static_cast<Both*>(five.get()), static_cast<Both*>(six.get()))
             << "both lookups are views of one object";
         // These are Node pointers, equal because the object has just one Node.
         EXPECT_EQ(registry.Get<I<0>>()->deps.at(0), registry.Get<I<0>>()->deps.at(1));
       }},
      {"defining an interface again keeps the second recipe",
       [](DefinitionList* list) {
         // Only a recipe is stored, so replacing it leaves no trace in the log.
         list->Define<I<0>, Impl<0>>();
         list->Define<I<0>, OtherImpl<0>>();
       },
       {"make other 0"},
       nullptr},
      {"providing an object drops the definition",
       [](DefinitionList* list) {
         list->Define<I<0>, Impl<0>>();
         list->Provide<I<0>>(std::make_shared<OtherImpl<0>>());
         Log().clear();
       },
       {},
       [](const Registry& registry) { EXPECT_EQ(registry.Get<I<0>>()->name, "other 0"); }},
      {"defining an interface drops the provided object",
       [](DefinitionList* list) {
         list->Provide<I<0>>(std::make_shared<OtherImpl<0>>());
         // Erasing the provided entry releases its last owner, so the object is dropped while the
         // list is still being filled, before the registry makes anything.
         list->Define<I<0>, Impl<0>>();
       },
       {"make other 0", "drop other 0", "make 0"},
       [](const Registry& registry) { EXPECT_EQ(registry.Get<I<0>>()->name, "0"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also removes the drop lines that the previous row's registry wrote when it went out of
    // scope.
    Log().clear();
    auto list = std::make_unique<DefinitionList>();
    c.fill(list.get());
    {
      Registry registry(std::move(list));
      // The hash map decides where creation starts, so the order is left open here; a row that
      // depends on order checks it itself.
      EXPECT_THAT(Log(), UnorderedElementsAreArray(c.logged));
      if (c.check) c.check(registry);
    }
  }
}

TEST_F(RegistryTest, ServicesAreDestroyedBeforeTheirDependenciesAndLookupsShareOwnership) {
  auto list = std::make_unique<DefinitionList>();
  list->Define<I<0>, Impl<0>, I<1>>();
  list->Define<I<1>, Impl<1>, I<2>>();
  list->Define<I<2>, Impl<2>>();
  auto provided = std::make_shared<OtherImpl<3>>();
  // Watches the object without keeping it alive.
  std::weak_ptr<Node> weak_provided = provided;
  // Moved in, so the test holds no owning pointer of its own.
  list->Provide<I<3>>(std::move(provided));
  std::shared_ptr<I<1>> kept;
  {
    Registry registry(std::move(list));
    // Holding 1 also keeps 2 alive, because 1 owns it.
    kept = registry.Get<I<1>>();
    Log().clear();
  }
  // Services 1 and 2 survive through `kept`. The two that go have no fixed order, as the instances
  // are in a hash map.
  EXPECT_THAT(Log(), UnorderedElementsAre("drop 0", "drop other 3"));
  EXPECT_TRUE(weak_provided.expired());
  EXPECT_EQ(kept->name, "1") << "the looked-up service outlives the registry";
  Log().clear();
  kept.reset();
  EXPECT_THAT(Log(), ElementsAre("drop 1", "drop 2"));
}

TEST_F(RegistryTest, DefinedTypesListDefinitionsThenProvidedObjects) {
  DefinitionList list;
  // Provided before anything is defined, yet expected last in the list.
  list.Provide<I<5>>(std::make_shared<Impl<5>>());
  list.Define<I<0>, Impl<0>>();
  list.Define<I<1>, Impl<1>>();
  std::vector<TypeKey> types = list.GetDefinedTypes();
  ASSERT_EQ(types.size(), 3u);
  // Only the provided type has a known place; the two definitions may come in either order before
  // it.
  EXPECT_EQ(types[2], KeyOf<I<5>>());
  EXPECT_TRUE(list.GetDirectDependencies(KeyOf<I<5>>()).empty());
  // Naming 0 twice gives one entry, as the result is a set. No registry is built, so the
  // constructor is never called with these three arguments.
  list.Define<I<2>, Impl<2>, I<0>, I<1>, I<0>>();
  EXPECT_EQ(list.GetDirectDependencies(KeyOf<I<2>>()), TypeKeySet({KeyOf<I<0>>(), KeyOf<I<1>>()}));
}

std::string Located(const std::string& message, const char* function, const char* file,
                    int line) {
  // For example: "Type X has not been instantiated! in FindType at registry.cc:21", with X as the
  // type's name.
  return testing::Literal(message + " in " + function + " at " + file + ":" +
                          std::to_string(line));
}

// Lists with a dependency cycle: 0 and 1 need each other; or 0 leads into the cycle
// 1 -> 2 -> 3 -> 1.
void FillPairCycle(DefinitionList* list) {
  list->Define<I<0>, Impl<0>, I<1>>();
  list->Define<I<1>, Impl<1>, I<0>>();
}
void FillLongCycle(DefinitionList* list) {
  // Service 0 is not part of the cycle and is never the type reached twice.
  list->Define<I<0>, Impl<0>, I<1>>();
  list->Define<I<1>, Impl<1>, I<2>>();
  list->Define<I<2>, Impl<2>, I<3>>();
  list->Define<I<3>, Impl<3>, I<1>>();
}

// Of `candidates`, the type that a registry built from `fill`'s list starts creating
// first (the list's order of defined types).
TypeKey FirstCreated(void (*fill)(DefinitionList*), const std::vector<TypeKey>& candidates) {
  // Relies on two lists filled by the same calls in the same order being walked in the same order.
  DefinitionList list;
  fill(&list);
  for (TypeKey type : list.GetDefinedTypes()) {
    for (TypeKey candidate : candidates) {
      if (type == candidate) return type;
    }
  }
  // Marks the test as failed but goes on, so a value must still be returned.
  ADD_FAILURE() << "no candidate is defined";
  return candidates.front();
}

// Takes the same fill function as FirstCreated, so the prediction and the run use equal lists.
void BuildRegistry(void (*fill)(DefinitionList*)) {
  auto list = std::make_unique<DefinitionList>();
  fill(list.get());
  Registry registry(std::move(list));
}

std::string CycleMessage(TypeKey reached_twice) {
  return Located(std::string("Could not construct ") + reached_twice.name() +
                     ", circular dependency found.",
                 "InstantiateType", "registry.cc", 40);
}

TEST(RegistryDeathTest, BrokenCompositionsAreFatal) {
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string message;  // A regular expression.
  } cases[] = {
      {"lookup in an empty registry",
       [] {
         // An empty list builds without error; the lookup is what fails.
         Registry registry(std::make_unique<DefinitionList>());
         registry.Get<I<0>>();
       },
       Located("Type " + NameOf<I<0>>() + " has not been instantiated!", "FindType",
               "registry.cc", 21)},
      {"lookup of a type that is not in the list",
       [] {
         auto list = std::make_unique<DefinitionList>();
         list->Define<I<0>, Impl<0>>();
         Registry registry(std::move(list));
         registry.Get<I<1>>();
       },
       Located("Type " + NameOf<I<1>>() + " has not been instantiated!", "FindType",
               "registry.cc", 21)},
      {"a service that needs itself",
       [] {
         auto list = std::make_unique<DefinitionList>();
         // The empty entry for 0 is already in the table when its own dependency is visited, which
         // is how the cycle is noticed.
         list->Define<I<0>, Impl<0>, I<0>>();
         Registry registry(std::move(list));
       },
       Located("Could not construct " + NameOf<I<0>>() + ", circular dependency found.",
               "InstantiateType", "registry.cc", 40)},
      {"two services that need each other", [] { BuildRegistry(FillPairCycle); },
       // The one created first is reached again through the other.
       CycleMessage(FirstCreated(FillPairCycle, {KeyOf<I<0>>(), KeyOf<I<1>>()}))},
      {"a longer cycle behind a sound service", [] { BuildRegistry(FillLongCycle); },
       // The cycle is entered at the first of its types to be created, or at 1 when
       // creation starts with 0; that type is reached again.
       [] {
         // Starting at 2 the path is 2, 3, 1, 2, and the message names 2. Starting at 0 it is 0,
         // 1, 2, 3, 1, and the message names 1.
         TypeKey entered = FirstCreated(
             FillLongCycle, {KeyOf<I<0>>(), KeyOf<I<1>>(), KeyOf<I<2>>(), KeyOf<I<3>>()});
         return CycleMessage(entered == KeyOf<I<0>>() ? KeyOf<I<1>>() : entered);
       }()},
      {"a dependency that nobody defines or provides",
       [] {
         auto list = std::make_unique<DefinitionList>();
         // Fails while asking for the dependencies of 7, which the registry does before asking for
         // its instance.
         list->Define<I<0>, Impl<0>, I<7>>();
         Registry registry(std::move(list));
       },
       Located("Service " + NameOf<I<7>>() + " is not defined", "GetDirectDependencies",
               "definition_list.cc", 42)},
      {"an instance of a type that nobody defines or provides",
       [] {
         Registry registry(std::make_unique<DefinitionList>());
         DefinitionList list;
         // Called directly, because a registry would already stop at the dependencies of an
         // unknown type and never get this far.
         list.GetInstance(KeyOf<I<7>>(), registry);
       },
       Located("Service " + NameOf<I<7>>() + " is not defined", "GetInstance",
               "definition_list.cc", 22)},
  };
  for (const Case& c : cases) {
    EXPECT_FATAL(c.run(), c.message) << c.what;
  }
}

}  // namespace
}  // namespace service
}  // namespace corvane
