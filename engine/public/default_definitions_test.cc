/*
 * Checks the default service table first as data and then as a running registry. The data tests
 * compare the list's keys and dependencies with rows written out by hand, walk the dependency
 * graph for cycles and depth, and try out replacing entries. Rows hold no implementing class, so
 * the registry tests build the services with a fake platform and use casts, shared pointers and
 * visible side effects to show which class was made and who shares it. A change to a definition's
 * dependencies needs the same change in the rows, and may change the expected depth.
 */
#include "engine/public/default_definitions.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/brushes/line_modifier_factory.h"
#include "engine/camera/camera.h"
#include "engine/camera_controller/camera_controller.h"
#include "engine/camera_controller/pan_handler.h"
#include "engine/geometry/spatial/spatial_index_factory.h"
#include "engine/input/input_dispatch.h"
#include "engine/input/input_modeler.h"
#include "engine/input/input_predictor.h"
#include "engine/input/physics_input_modeler.h"
#include "engine/input/swappable_predictor.h"
#include "engine/processing/runner/task_runner.h"
#include "engine/public/host/iplatform.h"
#include "engine/public/host/public_events.h"
#include "engine/realtime/crop_controller.h"
#include "engine/realtime/crop_mode.h"
#include "engine/realtime/line_tool_data_sink.h"
#include "engine/realtime/magic_eraser.h"
#include "engine/realtime/tool_controller.h"
#include "engine/rendering/compositing/triple_buffered_renderer.h"
#include "engine/rendering/gl_managers/gl_resource_manager.h"
#include "engine/rendering/grid_manager.h"
#include "engine/rendering/particle_manager.h"
#include "engine/rendering/renderers/direct_renderer.h"
#include "engine/rendering/renderers/scene_graph_renderer.h"
#include "engine/rendering/root_renderer.h"
#include "engine/scene/element_animation/element_animation_controller.h"
#include "engine/scene/frame_state/frame_state.h"
#include "engine/scene/graph/scene_graph.h"
#include "engine/scene/page/page_border.h"
#include "engine/scene/page/page_bounds.h"
#include "engine/scene/page/page_properties_notifier.h"
#include "engine/service/registry.h"
#include "engine/scene/update_loop.h"
#include "engine/settings/flags.h"
#include "engine/util/animation/animation_controller.h"
#include "engine/util/time/wall_clock.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "test_support/death_check.h"
#include "test_support/fake_platform.h"
#include "test_support/gl_context.h"

namespace corvane {
namespace {

using service::KeyOf;
using service::TypeKey;
using service::TypeKeySet;

// One definition as the composition fixes it: its key and its direct dependencies.
struct Row {
  TypeKey key;
  // A set, so neither the order of the dependencies nor a repeated one is compared.
  TypeKeySet dependencies;
  std::string name;
};

template <typename Interface, typename... Dependencies>
Row MakeRow(const char* name) {
  // An empty pack gives an empty set, which is what a service without dependencies, such as
  // Camera, is expected to report.
  return Row{KeyOf<Interface>(), TypeKeySet{KeyOf<Dependencies>()...}, name};
}

// The engine's services and what each is made from, for a renderer kind.
std::vector<Row> ExpectedDefinitions(int kind) {
  // These 28 rows are common to every kind; the scene-graph renderer below makes 29. With the
  // hub's four keys a list holds 33.
  std::vector<Row> rows = {
      MakeRow<PagePropertiesNotifier, IPagePropertiesListener>("PagePropertiesNotifier"),
      MakeRow<GLResourceManager, IPlatform, FrameState>("GLResourceManager"),
      MakeRow<PageBounds, PagePropertiesNotifier>("PageBounds"),
      MakeRow<settings::Flags, IEngineListener>("settings::Flags"),
      MakeRow<input::InputDispatch, settings::Flags>("input::InputDispatch"),
      MakeRow<Camera>("Camera"),
      MakeRow<CameraController, Camera, PageBounds, FrameState, input::InputDispatch,
              AnimationController>("CameraController"),
      MakeRow<FrameState, IPlatform, IEngineListener>("FrameState"),
      MakeRow<AnimationController, FrameState>("AnimationController"),
      MakeRow<SceneGraph, GLResourceManager, IElementListener,
              spatial::SpatialIndexFactoryInterface>("SceneGraph"),
      MakeRow<LineToolDataSink, SceneGraph, GLResourceManager, FrameState, ITaskRunner>(
          "LineToolDataSink"),
      MakeRow<PanHandler, input::InputDispatch, Camera, settings::Flags, CameraController>(
          "PanHandler"),
      MakeRow<ToolController, PanHandler, settings::Flags>("ToolController"),
      MakeRow<MagicEraserStylusHandler, settings::Flags, input::InputDispatch, SceneGraph>(
          "MagicEraserStylusHandler"),
      MakeRow<input::InputPredictor>("input::InputPredictor"),
      MakeRow<input::InputModeler, input::InputPredictor>("input::InputModeler"),
      MakeRow<LineModifierFactory, GLResourceManager, PageBounds>("LineModifierFactory"),
      MakeRow<RootRenderer, GLResourceManager, Camera, IPlatform, PageBounds, ToolController,
              SceneGraphRenderer, GridManager, ParticleManager, PageBorder>("RootRenderer"),
      MakeRow<WallClockInterface>("WallClockInterface"),
      MakeRow<spatial::SpatialIndexFactoryInterface, settings::Flags, ITaskRunner,
              GLResourceManager>("spatial::SpatialIndexFactoryInterface"),
      MakeRow<ElementAnimationController, AnimationController>("ElementAnimationController"),
      MakeRow<UpdateLoop, AnimationController, ITaskRunner, SceneGraph, ToolController,
              SceneGraphRenderer, Camera, WallClockInterface, ParticleManager>("UpdateLoop"),
      MakeRow<GridManager, GLResourceManager>("GridManager"),
      MakeRow<ParticleManager, GLResourceManager, FrameState>("ParticleManager"),
      MakeRow<PageBorder, GLResourceManager, PageBounds>("PageBorder"),
      MakeRow<tools::CropController, CameraController, Camera, PageBounds, GLResourceManager,
              IEngineListener, FrameState, AnimationController>("tools::CropController"),
      MakeRow<CropMode, tools::CropController, input::InputDispatch, RootRenderer,
              settings::Flags>("CropMode"),
      MakeRow<ITaskRunner, FrameState>("ITaskRunner"),
  };
  // The key is the same in both branches and only the dependencies differ, so comparing keys
  // cannot tell the kinds apart but comparing dependencies can.
  if (kind == kDirectRendererKind) {
    rows.push_back(MakeRow<SceneGraphRenderer, SceneGraph, FrameState, GLResourceManager>(
        "SceneGraphRenderer"));
  } else {
    rows.push_back(MakeRow<SceneGraphRenderer, FrameState, GLResourceManager,
                           input::InputDispatch, SceneGraph, WallClockInterface>(
        "SceneGraphRenderer"));
  }
  return rows;
}

const std::vector<TypeKey>& HubKeys() {
  static const std::vector<TypeKey> keys = {KeyOf<PublicEvents>(), KeyOf<IElementListener>(),
                                            KeyOf<IEngineListener>(),
                                            KeyOf<IPagePropertiesListener>()};
  return keys;
}

// The longest chain of defined services from `key` down, counting `key`; provided keys
// (in `memo` as 0 already) count nothing; -1 on a cycle.
int LongestChain(const service::DefinitionList& list, TypeKey key,
                 std::unordered_map<TypeKey, int>* memo) {
  // Marks a key whose dependencies are still being walked. It has to differ from -1, which is a
  // finished result, and from 0 and up, which are lengths.
  constexpr int kOnPath = -2;
  auto found = memo->find(key);
  // Reaching a key that is still on the path means the walk came back to it, hence a cycle. A
  // finished key answers from the memo, so a service shared by many dependents is walked once.
  if (found != memo->end()) return found->second == kOnPath ? -1 : found->second;
  (*memo)[key] = kOnPath;
  int longest = 0;
  for (const TypeKey& dependency : list.GetDirectDependencies(key)) {
    const int chain = LongestChain(list, dependency, memo);
    // The -1 is stored for this key as well and passed up, so services that merely depend on a
    // cycle are marked too, not just its members.
    if (chain < 0) return (*memo)[key] = -1;
    longest = std::max(longest, chain);
  }
  // A service resting on provided keys alone gets 0 + 1 = 1. FrameState is such a one;
  // AnimationController over it gets 2, and CameraController, whose longest dependency is 2, gets
  // 3. The entry is looked up again by key because the recursion may have grown the map and
  // invalidated iterators.
  return (*memo)[key] = longest + 1;
}

TEST(DefaultDefinitionsTest, EveryDefinitionHasItsKeyAndDirectDependencies) {
  // 2 and -1 have no renderer of their own; they pin down that an unknown kind falls to the
  // triple-buffered set of dependencies.
  for (int kind : {0, 1, 2, -1}) {
    SCOPED_TRACE(kind);
    std::unique_ptr<service::DefinitionList> list = MakeDefaultDefinitionList(kind);
    const std::vector<Row> expected = ExpectedDefinitions(kind);
    const std::vector<TypeKey> types = list->GetDefinedTypes();

    // The hub's four keys and one key per definition, nothing else.
    std::vector<TypeKey> expected_keys = HubKeys();
    for (const Row& row : expected) expected_keys.push_back(row.key);
    // Fails for an extra key as well as for an absent one, so a new definition needs a new row.
    EXPECT_THAT(types, ::testing::UnorderedElementsAreArray(expected_keys));

    for (const Row& row : expected) {
      SCOPED_TRACE(row.name);
      EXPECT_EQ(list->GetDirectDependencies(row.key), row.dependencies);
    }
    for (const TypeKey& key : HubKeys()) EXPECT_TRUE(list->GetDirectDependencies(key).empty());
  }
}

TEST(DefaultDefinitionsTest, EveryDependencyIsDefinedOrProvidedAndNoneFormsACycle) {
  std::unique_ptr<service::DefinitionList> list = MakeDefaultServiceDefinitions();
  const std::vector<TypeKey> types = list->GetDefinedTypes();
  const TypeKeySet known(types.begin(), types.end());
  std::unordered_map<TypeKey, int> memo;
  memo[KeyOf<IPlatform>()] = 0;  // The root controller provides the host.
  // Without this seed a hub key, which has no dependencies, would count as a service of length 1
  // and the longest chain would come out as 8.
  for (const TypeKey& key : HubKeys()) memo[key] = 0;
  int longest = 0;
  for (const TypeKey& type : types) {
    for (const TypeKey& dependency : list->GetDirectDependencies(type)) {
      // The platform is the one dependency allowed to be absent from this list.
      EXPECT_TRUE(known.count(dependency) == 1 || dependency == KeyOf<IPlatform>())
          << type.name() << " needs " << dependency.name();
    }
    const int chain = LongestChain(*list, type, &memo);
    EXPECT_GE(chain, 0) << type.name() << " is on a dependency cycle";
    longest = std::max(longest, chain);
  }
  // For example CropMode over RootRenderer, ToolController, PanHandler, CameraController,
  // AnimationController and FrameState.
  EXPECT_EQ(longest, 7);
}

TEST(DefaultDefinitionsTest, ProvidingAndDefiningReplaceEntries) {
  std::unique_ptr<service::DefinitionList> list = MakeDefaultServiceDefinitions();
  // The counts below are relative to this one: equal means an entry was replaced, one more means a
  // key was added.
  const size_t count = list->GetDefinedTypes().size();

  // The host's predictor replaces the repeat predictor's definition.
  list->Define<input::InputPredictor, input::SwappablePredictor>();
  EXPECT_EQ(list->GetDefinedTypes().size(), count);
  EXPECT_TRUE(list->GetDirectDependencies(KeyOf<input::InputPredictor>()).empty());

  // The root controller's platform adds one key.
  list->Provide<IPlatform>(std::make_shared<testing::FakePlatform>());
  EXPECT_EQ(list->GetDefinedTypes().size(), count + 1);

  // Providing a defined key removes the definition; defining a provided key releases the
  // instance.
  auto clock = std::make_shared<WallClock>();
  list->Provide<WallClockInterface>(clock);
  // One reference is held here and one by the list; the Define further down brings the count back
  // to 1, which shows that the list let go of the instance.
  EXPECT_EQ(clock.use_count(), 2);
  EXPECT_EQ(list->GetDefinedTypes().size(), count + 1);
  list->Define<WallClockInterface, WallClock>();
  EXPECT_EQ(clock.use_count(), 1);
  EXPECT_EQ(list->GetDefinedTypes().size(), count + 1);
}

// No service is asked for: building the registry is enough to fail. The expected text is put
// together from typeid because the spelling of type names is up to the implementation.
TEST(DefaultDefinitionsDeathTest, ARegistryWithoutThePlatformIsFatal) {
  EXPECT_FATAL(
      {
        testing::ScopedGlContext gl;
        service::Registry registry(MakeDefaultServiceDefinitions());
      },
      testing::Literal("Service " + std::string(typeid(IPlatform).name()) +
                       " is not defined"));
}

class DefaultRegistryTest : public testing::GlContextTest {
 protected:
  // Overrides go into the list before the registry takes it over, so services that depend on the
  // predictor are made from the replacement.
  std::unique_ptr<service::Registry> Build(int kind, bool swappable_predictor = false) {
    std::unique_ptr<service::DefinitionList> list = MakeDefaultDefinitionList(kind);
    if (swappable_predictor) list->Define<input::InputPredictor, input::SwappablePredictor>();
    list->Provide<IPlatform>(platform_);
    return std::make_unique<service::Registry>(std::move(list));
  }

  std::shared_ptr<testing::FakePlatform> platform_ =
      std::make_shared<testing::FakePlatform>();
};

TEST_F(DefaultRegistryTest, TheHubIsOneObjectUnderFourKeys) {
  std::unique_ptr<service::Registry> registry = Build(0);
  std::shared_ptr<PublicEvents> events = registry->Get<PublicEvents>();
  ASSERT_NE(events, nullptr);
  // The casts matter: in a class with several bases, an interface pointer may hold another address
  // than the object's own, so each key is compared with the hub converted to that interface.
  EXPECT_EQ(registry->Get<IElementListener>().get(), static_cast<IElementListener*>(events.get()));
  EXPECT_EQ(registry->Get<IEngineListener>().get(), static_cast<IEngineListener*>(events.get()));
  EXPECT_EQ(registry->Get<IPagePropertiesListener>().get(),
            static_cast<IPagePropertiesListener*>(events.get()));
  EXPECT_EQ(registry->Get<IPlatform>().get(), platform_.get());
}

TEST_F(DefaultRegistryTest, ServicesAreMadeOnceAndDependentsShareThem) {
  std::unique_ptr<service::Registry> registry = Build(0);
  // Every definition has its instance; two lookups give the same one.
  for (const Row& row : ExpectedDefinitions(0)) {
    SCOPED_TRACE(row.name);
    std::shared_ptr<void> first = registry->FindType(row.key);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(registry->FindType(row.key), first);
  }
  // The task runner was made with the registry's one frame state: its lock shows there.
  std::shared_ptr<FrameState> frame_state = registry->Get<FrameState>();
  registry->Get<ITaskRunner>()->PushTask(std::make_shared<SequencePointTask>(7, frame_state));
  // The frame state of an unused registry reports 0, so the 30 comes from pushing this task.
  EXPECT_EQ(frame_state->GetMinFramerate(), 30u);
}

TEST_F(DefaultRegistryTest, PredictorWallClockAndSpatialIndexFactory) {
  {
    std::unique_ptr<service::Registry> registry = Build(0);
    // The temporary shared pointer may die at once: the registry still owns the object the raw
    // pointer refers to.
    EXPECT_NE(dynamic_cast<input::RepeatPredictor*>(registry->Get<input::InputPredictor>().get()),
              nullptr);
    EXPECT_NE(dynamic_cast<input::PhysicsInputModeler*>(registry->Get<input::InputModeler>().get()),
              nullptr);
    // The clock counts from 2^32 seconds.
    EXPECT_NEAR(registry->Get<WallClockInterface>()->CurrentTime(), 4294967296.0, 5.0);
    // The factory's tasks refer to it weakly: its weak self-reference is set.
    auto factory = std::dynamic_pointer_cast<spatial::SpatialIndexFactory>(
        registry->Get<spatial::SpatialIndexFactoryInterface>());
    ASSERT_NE(factory, nullptr);
    // lock() gives null for an object that no shared pointer owns, so a factory held in any other
    // way would fail here.
    EXPECT_EQ(factory->weak_from_this().lock(), factory);
    // The particles hold nothing and ask for no frames.
    EXPECT_TRUE(registry->Get<ParticleManager>()->live_meshes().empty());
    EXPECT_EQ(registry->Get<FrameState>()->GetMinFramerate(), 0u);
  }
  {
    std::unique_ptr<service::Registry> registry = Build(0, /*swappable_predictor=*/true);
    // Held in a named pointer because the count below includes it; the raw pointer used for the
    // cast adds nothing to that count.
    std::shared_ptr<input::InputPredictor> predictor = registry->Get<input::InputPredictor>();
    EXPECT_NE(dynamic_cast<input::SwappablePredictor*>(predictor.get()), nullptr);
    // Held by the registry, the modeller made from it, and here: no other predictor.
    EXPECT_EQ(predictor.use_count(), 3);
  }
}

// The rows cannot name the class behind the interface, so this test settles it. Each pass has its
// own registry, destroyed before the next kind is built.
TEST_F(DefaultRegistryTest, RendererKindChoosesTheSceneGraphRenderer) {
  for (int kind : {1, 0, 2, -1}) {
    SCOPED_TRACE(kind);
    std::unique_ptr<service::Registry> registry = Build(kind);
    SceneGraphRenderer* renderer = registry->Get<SceneGraphRenderer>().get();
    if (kind == kDirectRendererKind) {
      EXPECT_NE(dynamic_cast<DirectRenderer*>(renderer), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<TripleBufferedRenderer*>(renderer), nullptr);
    }
  }
}

}  // namespace
}  // namespace corvane
